#pragma once
// Helpers shared by the textured nodes: where a point of a sprite's image
// lies in its texture, and the vertex colour of a node.

#include "engine/core/Math.h"
#include "engine/render/Renderer.h"

namespace eng {

class Node;
class Texture;

/// The texture coordinate (0..1) of the point (fx, fy) of an image shown from
/// `rect` (logical units, texture top-left origin), where fx runs 0..1 left to
/// right and fy 0..1 bottom to top of the image as shown. `rotated`: the image
/// is stored turned 90 degrees clockwise.
[[nodiscard]] Vec2 imageToUv(const Texture& texture, Rect rect, bool rotated, float fx, float fy);

/// The node's displayed colour and opacity as a vertex colour.
[[nodiscard]] Color4B vertexColor(const Node& node);

/// Queues the axis-aligned quad `local` of a node (its own units) showing the
/// image part (fx0, fy0)..(fx1, fy1) of `rect`. `texture` null: a solid quad.
void drawImageQuad(Renderer& renderer, const AffineTransform& toWorld, Texture* texture, Rect rect, bool rotated,
                   Rect local, float fx0, float fy0, float fx1, float fy1, Color4B color);

} // namespace eng
