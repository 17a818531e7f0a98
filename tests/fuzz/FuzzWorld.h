#pragma once
// The game's world for the fuzz targets and their replay test, without
// GoogleTest: a headless window and renderer, the silent audio device, a
// temporary data folder with the settings store, and a game context with the
// desktop host. It is made once per process (opening a window is slow), with
// one engine context, and closed at exit.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace eng {
class Renderer;
}

namespace fuzzworld {

/// Opens the world on first use; false (with a line on stderr) when there is
/// no headless window.
bool open();
/// open(), and the game's atlases and textures loaded with their frames.
bool openWithAssets();
/// The headless window's renderer; open() must have succeeded.
eng::Renderer& renderer();
/// Puts back what one input changed: scenes, the overlay, queued answers,
/// deferred releases, recorded sounds and opened links, and a fresh game
/// context for the game's holders.
void endInput();

/// The bytes as text.
inline std::string_view text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

} // namespace fuzzworld

/// A fuzz target's own check: a broken expectation aborts with its text, so
/// the fuzzer keeps the input as a crash and the replay test fails on it.
#define FUZZ_CHECK(cond)                                                                                          \
    do {                                                                                                          \
        if (!(cond)) fuzzworld::checkFailed(#cond, __FILE__, __LINE__);                                           \
    } while (false)

namespace fuzzworld {
[[noreturn]] void checkFailed(const char* what, const char* file, int line);
}
