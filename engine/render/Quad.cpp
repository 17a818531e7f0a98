/*
 * Maps a rectangle of a node to a textured or solid quad and queues it in the renderer. Each
 * corner gets a world position and a texture coordinate, with turned atlas images handled in
 * imageToUv().
 */
#include "engine/render/Quad.h"

#include "engine/core/Node.h"
#include "engine/render/Texture.h"

namespace eng {

Vec2 imageToUv(const Texture& texture, Rect rect, bool rotated, float fx, float fy) {
    const Size t = texture.contentSize();
    // Avoids dividing by a zero texture size.
    if (t.width <= 0 || t.height <= 0) return {};
    float x = 0, y = 0;
    if (!rotated) {
        x = rect.origin.x + fx * rect.size.width;
        // Texture y grows downward while fy grows upward, hence 1 - fy.
        y = rect.origin.y + (1 - fy) * rect.size.height;
    } else {
        // Turned clockwise: the image's left edge became the region's top,
        // its bottom edge the region's left.
        x = rect.origin.x + fy * rect.size.height;
        // `rect` keeps the upright size, so a 40 x 30 image occupies 30 across and 40 down in the
        // texture.
        y = rect.origin.y + fx * rect.size.width;
    }
    return {x / t.width, y / t.height};
}

Color4B vertexColor(const Node& node) {
    const Color3B c = node.displayedColor();
    return {c.r, c.g, c.b, node.displayedOpacity()};
}

void drawImageQuad(Renderer& renderer, const AffineTransform& toWorld, Texture* texture, Rect rect, bool rotated,
                   Rect local, float fx0, float fy0, float fx1, float fy1, Color4B color) {
    // Corners go round the edge from the bottom left, matching fx and fy below; the renderer's
    // triangles 0-1-2 and 0-2-3 rely on that order.
    const Vec2 corners[4] = {{local.minX(), local.minY()},
                             {local.maxX(), local.minY()},
                             {local.maxX(), local.maxY()},
                             {local.minX(), local.maxY()}};
    const float fx[4] = {fx0, fx1, fx1, fx0};
    const float fy[4] = {fy0, fy0, fy1, fy1};
    Vertex v[4];
    for (int i = 0; i < 4; ++i) {
        v[i].position = toWorld.apply(corners[i]);
        v[i].uv = texture ? imageToUv(*texture, rect, rotated, fx[i], fy[i]) : Vec2{};
        v[i].color = color;
    }
    renderer.drawQuad(texture, v);
}

} // namespace eng
