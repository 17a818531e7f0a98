#pragma once
// A textured quad: a whole texture, a rectangle of it, or an atlas frame.
// The content size is the frame's (or rectangle's) logical size; the anchor
// defaults to the centre. Colour and displayed opacity tint the image.

#include "engine/core/Node.h"
#include "engine/render/SpriteFrame.h"

#include <string>

namespace eng {

class Sprite : public Node {
public:
    /// An empty sprite (draws nothing until it gets a frame or texture).
    static Sprite* create();
    /// Null frame: an empty sprite and one log line (the game never checks).
    static Sprite* createWithSpriteFrame(SpriteFrame* frame);
    static Sprite* createWithTexture(Texture* texture);
    static Sprite* createWithTexture(Texture* texture, Rect rect);
    /// Loads through the texture cache, synchronously. Null, with a log line
    /// naming the file, when it cannot be read.
    static Sprite* createFromFile(const std::string& path);

    void setSpriteFrame(SpriteFrame* frame);
    [[nodiscard]] SpriteFrame* spriteFrame() const { return frame_.get(); }
    void setTexture(Texture* texture);
    [[nodiscard]] Texture* texture() const { return texture_.get(); }
    /// Shows `rect` (logical units, origin at the texture's top-left) of the
    /// texture and takes its size; a rotated frame's rect stays rotated.
    void setTextureRect(Rect rect);
    [[nodiscard]] Rect textureRect() const { return rect_; }

    void draw(Renderer& renderer, const AffineTransform& toWorld) override;

protected:
    Sprite();
    ~Sprite() override;
    template <class T, class... A> friend T* makeAutoreleased(A&&...);
    RefPtr<SpriteFrame> frame_;
    RefPtr<Texture> texture_;
    Rect rect_;
    bool rotated_ = false;
    /// Where the image sits in the content box (a trimmed frame is inset).
    Rect quad_;
};

} // namespace eng
