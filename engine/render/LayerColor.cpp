/*
 * Draws the node's content rectangle as one untextured quad in its displayed colour and opacity.
 */
#include "engine/render/LayerColor.h"

#include "engine/core/NodeServices.h"
#include "engine/render/Quad.h"

namespace eng {

LayerColor* LayerColor::create(Color4B color) { return create(color, screenSize()); }

LayerColor* LayerColor::create(Color4B color, Size size) {
    LayerColor* layer = makeAutoreleased<LayerColor>();
    if (!layer) return nullptr;
    layer->setContentSize(size);
    layer->setColor({color.r, color.g, color.b});
    // Alpha becomes the node's opacity, so fading the node changes the fill as well; setColor
    // takes only the three colour channels.
    layer->setOpacity(color.a);
    return layer;
}

void LayerColor::draw(Renderer& renderer, const AffineTransform& toWorld) {
    const Size s = contentSize();
    drawImageQuad(renderer, toWorld, nullptr, {}, false, Rect{0, 0, s.width, s.height}, 0, 0, 1, 1,
                  vertexColor(*this));
}

} // namespace eng
