/*
 * Holds an atlas rectangle with its rotation and trimming data unchanged; Sprite::setSpriteFrame
 * later turns the offset and original size into the quad's place in the content box.
 */
#include "engine/render/SpriteFrame.h"

namespace eng {

SpriteFrame::SpriteFrame(Texture* texture, Rect rect, bool rotated, Vec2 offset, Size originalSize, std::string name)
    : texture_(texture), rect_(rect), rotated_(rotated), offset_(offset), originalSize_(originalSize),
      name_(std::move(name)) {}

SpriteFrame* SpriteFrame::create(Texture* texture, Rect rect, bool rotated, Vec2 offset, Size originalSize,
                                 std::string name) {
    return makeAutoreleased<SpriteFrame>(texture, rect, rotated, offset, originalSize, std::move(name));
}

} // namespace eng
