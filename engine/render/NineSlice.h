#pragma once
// A sprite stretched to any size with its corners kept: the frame is cut in
// a 3 x 3 grid (by default into thirds) and the middle bands stretch.

#include "engine/render/Sprite.h"

namespace eng {

class NineSliceSprite : public Sprite {
public:
    /// `size` in logical units. Null frame: an empty node and a log line.
    static NineSliceSprite* create(SpriteFrame* frame, Size size);
    /// Insets in logical units from each edge of the frame. Corners keep
    /// their size unless the node is smaller than two insets (they shrink).
    void setInsets(float left, float right, float top, float bottom);
    void setContentSize(Size s) override;
    void draw(Renderer& renderer, const AffineTransform& toWorld) override;

protected:
    NineSliceSprite() = default;
    template <class T, class... A> friend T* makeAutoreleased(A&&...);
    float left_ = -1, right_ = -1, top_ = -1, bottom_ = -1; // -1: thirds
};

} // namespace eng
