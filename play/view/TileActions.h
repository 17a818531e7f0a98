#pragma once
// What the tiles on screen share: the atlas lookup, the tile flip and the
// tag that marks the hint blink.

#include "engine/actions/Actions.h"

#include <string>

namespace eng {
class Sprite;
class SpriteFrame;
} // namespace eng

namespace tiles {

/// Tag of the hint blink actions. Choosing a tile stops the blink by this tag
/// alone, so a flip still running on the same tile (right after a reshuffle)
/// finishes and leaves the tile full width with its new face.
inline constexpr int kHintBlinkTag = 0x4B1;

/// The atlas frame `name`.png, or null when the atlas lacks it.
[[nodiscard]] eng::SpriteFrame* frame(const std::string& name);

/// The flip that turns a tile over: narrows to a vertical line over 0.25 s
/// (quartic ease-in), shows `frameName`, widens again over 0.25 s (quartic
/// ease-out). Autoreleased; run it on `tile`.
[[nodiscard]] eng::ActionInterval* tileFlip(eng::Sprite* tile, const std::string& frameName);

} // namespace tiles
