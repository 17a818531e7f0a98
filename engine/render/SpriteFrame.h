#pragma once
// A named rectangle of a texture, as registered from an atlas.

#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/render/Texture.h"

#include <string>

namespace eng {

class SpriteFrame : public Ref {
public:
    /// `rect` in logical units inside the texture, origin at the texture's
    /// top-left (rows downward), size as shown on screen; `rotated` means
    /// stored turned 90 degrees clockwise in the atlas (it then covers
    /// rect.size.height x rect.size.width of the texture); `offset` (y up)
    /// and `originalSize` describe trimming (zero offset and the rect's size
    /// when untrimmed).
    static SpriteFrame* create(Texture* texture, Rect rect, bool rotated, Vec2 offset, Size originalSize,
                               std::string name);
    bool init() { return texture_ != nullptr; }

    [[nodiscard]] Texture* texture() const { return texture_.get(); }
    [[nodiscard]] Rect rect() const { return rect_; }
    [[nodiscard]] bool isRotated() const { return rotated_; }
    [[nodiscard]] Vec2 offset() const { return offset_; }
    [[nodiscard]] Size originalSize() const { return originalSize_; }
    /// The key it was registered under, e.g. "bt-play.png".
    [[nodiscard]] const std::string& name() const { return name_; }

private:
    friend class Ref;
    template <class T, class... A> friend T* makeAutoreleased(A&&...);
    SpriteFrame(Texture* texture, Rect rect, bool rotated, Vec2 offset, Size originalSize, std::string name);
    RefPtr<Texture> texture_;
    Rect rect_;
    bool rotated_;
    Vec2 offset_;
    Size originalSize_;
    std::string name_;
};

} // namespace eng
