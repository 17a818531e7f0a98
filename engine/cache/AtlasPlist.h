#pragma once
// Reading an atlas property list (XML plist, format 2 as the asset packer
// writes it) into plain values, with no texture and no engine state, so the
// parser can be tested and fuzzed on its own.

#include "engine/core/Math.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace eng::atlas {

/// One frame as the file gives it, in texture pixels.
struct FrameDesc {
    std::string name;     ///< the key, e.g. "bt-play.png"
    Rect frame;           ///< where the image sits in the texture (unrotated size)
    bool rotated = false; ///< stored turned 90 degrees clockwise
    Vec2 offset;          ///< centre of the trimmed image relative to the untrimmed one
    Size sourceSize;      ///< size before trimming
};

struct AtlasDesc {
    std::string textureFileName; ///< empty when the metadata does not name one
    std::vector<FrameDesc> frames;
};

/// The atlas, or nothing when the text is not a well-formed atlas plist;
/// `error` (if given) then says what is wrong.
[[nodiscard]] std::optional<AtlasDesc> parse(std::string_view xml, std::string* error = nullptr);

/// "{{x,y},{w,h}}" and "{x,y}" as the format writes them (spaces allowed).
[[nodiscard]] std::optional<Rect> parseRect(std::string_view text);
[[nodiscard]] std::optional<Vec2> parsePoint(std::string_view text);

} // namespace eng::atlas
