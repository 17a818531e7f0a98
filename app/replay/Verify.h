#pragma once
// mirrapel --verify FILE: plays a replay with the game's own rules as fast as
// the processor allows, with no display, no sound device and no picture
// decoded, and prints one line of JSON (docs/replay-format.md):
//   {"score":..,"level":..,"matches":..,"frames":..,"hash":"..","verdict":".."}
// Exit status: 0 when the replay ends in the state it claims, 2 when it does
// not (or claims more than the rules allow), 1 when it cannot be read.

#include "replay/ReplayFile.h"

#include <iosfwd>
#include <string>

namespace verify {

inline constexpr int kVerified = 0;
inline constexpr int kUnreadable = 1;
inline constexpr int kRefused = 2;

/// Verifies the replay in the file at `path`, writing the line to `out`.
/// The asset root must be set (the atlases' layouts and fonts are read).
int verifyFile(const std::string& path, std::ostream& out);

/// The same for bytes already read.
int verifyBytes(const std::uint8_t* data, std::size_t size, std::ostream& out);

/// Registers the game's atlases and textures without decoding a picture:
/// every frame with its place and size, nothing to draw.
[[nodiscard]] bool loadLayouts();

} // namespace verify
