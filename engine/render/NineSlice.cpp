/*
 * Draws a frame as up to nine quads whose corners keep their size while the bands between them
 * stretch. Insets are worked out anew on each draw, once in frame units for texture fractions and
 * once fitted to the box for positions. All quads share one texture, so the renderer can batch
 * them.
 */
#include "engine/render/NineSlice.h"

#include "engine/core/Log.h"
#include "engine/render/Quad.h"

#include <algorithm>

namespace eng {

NineSliceSprite* NineSliceSprite::create(SpriteFrame* frame, Size size) {
    NineSliceSprite* sprite = makeAutoreleased<NineSliceSprite>();
    if (!sprite) return nullptr;
    if (frame) sprite->setSpriteFrame(frame);
    else log::error("sprite", "nine-slice created without a frame (missing atlas frame?)");
    // Set after the frame so that the requested size is the one that stands.
    sprite->setContentSize(size);
    return sprite;
}

void NineSliceSprite::setInsets(float left, float right, float top, float bottom) {
    left_ = left;
    right_ = right;
    top_ = top;
    bottom_ = bottom;
}

// Names Node's version directly, so no override in Sprite takes part.
void NineSliceSprite::setContentSize(Size s) { Node::setContentSize(s); }

namespace {
// Two insets that do not fit in `length` shrink in proportion, so a node
// smaller than its corners still shows whole (smaller) corners.
void fitInsets(float& a, float& b, float length) {
    const float sum = a + b;
    if (sum > length && sum > 0) {
        a *= length / sum;
        b *= length / sum;
    }
}
} // namespace

void NineSliceSprite::draw(Renderer& renderer, const AffineTransform& toWorld) {
    if (!texture_) return;
    const float fw = rect_.size.width, fh = rect_.size.height;
    const Size box = contentSize();
    if (fw <= 0 || fh <= 0 || box.width <= 0 || box.height <= 0) return;
    // A negative inset means a third of the frame. Explicit ones are capped by the frame, the
    // right and top... at what the opposite side leaves.
    const float l = left_ >= 0 ? std::min(left_, fw) : fw / 3;
    const float r = right_ >= 0 ? std::min(right_, fw - l) : fw / 3;
    const float t = top_ >= 0 ? std::min(top_, fh) : fh / 3;
    const float b = bottom_ >= 0 ? std::min(bottom_, fh - t) : fh / 3;
    // Only these copies shrink; the originals still cut the texture, so a small node shows whole
    // corners scaled down. Default insets of 30 in a box 30 high become 15 each.
    float ls = l, rs = r, ts = t, bs = b;
    fitInsets(ls, rs, box.width);
    fitInsets(bs, ts, box.height);

    // A frame 90 wide in a box 300 wide gives edges 0, 30, 270, 300 and fractions 0, 1/3, 2/3, 1.
    // Rows run from the bottom up, as the fractions of drawImageQuad do.
    const float xs[4] = {0, ls, box.width - rs, box.width};
    const float fxs[4] = {0, l / fw, 1 - r / fw, 1};
    const float ys[4] = {0, bs, box.height - ts, box.height};
    const float fys[4] = {0, b / fh, 1 - t / fh, 1};
    const Color4B color = vertexColor(*this);
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            const Rect local{xs[col], ys[row], xs[col + 1] - xs[col], ys[row + 1] - ys[row]};
            // Middle bands vanish when the insets fill the box, and zero insets leave empty edge
            // cells.
            if (local.size.width <= 0 || local.size.height <= 0) continue;
            drawImageQuad(renderer, toWorld, texture_.get(), rect_, rotated_, local, fxs[col], fys[row],
                          fxs[col + 1], fys[row + 1], color);
        }
    }
}

} // namespace eng
