/*
 * Keeps the state of one textured quad and draws it. Each setter rewrites the source rectangle,
 * the destination quad and the node's content size together; draw() only reads them, so they must
 * stay in step. The createWith factories make an empty sprite first and then go through the same
 * setters.
 */
#include "engine/render/Sprite.h"

#include "engine/render/TextureSource.h"
#include "engine/core/Log.h"
#include "engine/render/Quad.h"

namespace eng {

Sprite::Sprite() { setAnchorPoint({0.5f, 0.5f}); }
Sprite::~Sprite() = default;

Sprite* Sprite::create() { return makeAutoreleased<Sprite>(); }

Sprite* Sprite::createWithSpriteFrame(SpriteFrame* frame) {
    Sprite* sprite = makeAutoreleased<Sprite>();
    if (!sprite) return nullptr;
    if (frame) sprite->setSpriteFrame(frame);
    else log::error("sprite", "created without a frame (missing atlas frame?)");
    return sprite;
}

Sprite* Sprite::createWithTexture(Texture* texture) {
    Sprite* sprite = makeAutoreleased<Sprite>();
    if (sprite && texture) sprite->setTexture(texture);
    return sprite;
}

Sprite* Sprite::createWithTexture(Texture* texture, Rect rect) {
    Sprite* sprite = makeAutoreleased<Sprite>();
    if (sprite && texture) {
        sprite->setTexture(texture);
        // Has to follow setTexture, which resets the rectangle to the whole texture.
        sprite->setTextureRect(rect);
    }
    return sprite;
}

Sprite* Sprite::createFromFile(const std::string& path) {
    // The cache writes the line naming the file when it cannot be read.
    Texture* texture = textureForPath(path);
    if (!texture) return nullptr;
    return createWithTexture(texture);
}

void Sprite::setSpriteFrame(SpriteFrame* frame) {
    if (!frame) {
        log::error("sprite", "asked to show a missing frame");
        return;
    }
    frame_ = frame;
    texture_ = frame->texture();
    rect_ = frame->rect();
    rotated_ = frame->isRotated();
    Size box = frame->originalSize();
    // Without a usable original size the rectangle itself is the box, so only the offset shifts
    // the quad. With a 100x80 box, a 60x40 rectangle and offset (5, -10), the quad starts at (20 +
    // 5, 20 - 10) = (25, 10).
    if (box.width <= 0 || box.height <= 0) box = rect_.size;
    // Trimming keeps the untrimmed box; the offset (y up) moves the trimmed
    // image from the box's centre.
    quad_ = Rect{(box.width - rect_.size.width) / 2 + frame->offset().x,
                 (box.height - rect_.size.height) / 2 + frame->offset().y, rect_.size.width, rect_.size.height};
    Node::setContentSize(box);
}

void Sprite::setTexture(Texture* texture) {
    // Drops the old frame and its rotation, which describe another image; a null texture leaves
    // zero sizes.
    frame_ = nullptr;
    texture_ = texture;
    rotated_ = false;
    const Size whole = texture ? texture->contentSize() : Size{};
    rect_ = Rect{0, 0, whole.width, whole.height};
    quad_ = rect_;
    Node::setContentSize(whole);
}

// Keeps the texture, frame and rotation flag, but discards any trim inset: the quad fills the new
// box.
void Sprite::setTextureRect(Rect rect) {
    rect_ = rect;
    quad_ = Rect{0, 0, rect.size.width, rect.size.height};
    Node::setContentSize(rect.size);
}

void Sprite::draw(Renderer& renderer, const AffineTransform& toWorld) {
    if (!texture_ || quad_.size.width <= 0 || quad_.size.height <= 0) return;
    drawImageQuad(renderer, toWorld, texture_.get(), rect_, rotated_, quad_, 0, 0, 1, 1, vertexColor(*this));
}

} // namespace eng
