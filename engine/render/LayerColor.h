#pragma once
// A solid colour rectangle, by default the whole logical screen.

#include "engine/core/Scene.h"

namespace eng {

class LayerColor : public Layer {
public:
    /// Fills the screen with `color` (its alpha is the node's opacity).
    static LayerColor* create(Color4B color);
    static LayerColor* create(Color4B color, Size size);
    void draw(Renderer& renderer, const AffineTransform& toWorld) override;

protected:
    LayerColor() = default;
    template <class T, class... A> friend T* makeAutoreleased(A&&...);
};

} // namespace eng
