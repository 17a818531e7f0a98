#pragma once
// The replay file: what a game's inputs were, step by step, and what it
// claims to have reached. Plain data with no engine in it, so that anything
// that checks a replay (the game's --verify, a server's worker) reads it the
// same way. The layout is documented in docs/replay-format.md.
//
// Reading one is parsing hostile input. The reader states its rule and
// refuses the rest: every count is checked against the bytes that are left
// before anything is allocated for it, every value against its range, the
// checksum before any of it is believed, and nothing is read past the end.
// What it accepts is bounded by kMaxFileBytes, so reading takes bounded time
// and memory whatever the bytes are.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace replay {

/// The layout this build writes and reads.
inline constexpr std::uint8_t kFormatVersion = 1;
/// A replay larger than this is refused unread. A level cleared costs about
/// half a KiB, so this holds hundreds of levels.
inline constexpr std::size_t kMaxFileBytes = 1u << 20;
/// Texts in the header (game version, device identifier) are at most this long.
inline constexpr std::size_t kMaxTextBytes = 64;
/// Touch coordinates are whole logical units in [kMinCoordinate, kMaxCoordinate]:
/// the screen is 1280 x 768, the rest is room for a pointer over the bars.
inline constexpr int kMinCoordinate = -1024;
inline constexpr int kMaxCoordinate = 3071;

/// One input as the game's input seam delivered it, at a step of a run.
enum class EventKind : std::uint8_t {
    TouchBegan = 1, ///< at (x, y)
    TouchMoved,     ///< to (x, y)
    TouchEnded,     ///< at (x, y)
    KeyDown,        ///< key
    KeyUp,          ///< key
    PointerMoved,   ///< the pointer (no button held) moved during `count` steps in a row
    PointerEntered, ///< the pointer is over the window again, where it was
    PointerLeft,    ///< the pointer left the window
    FocusLost,      ///< the window lost the keyboard focus
    Background,     ///< the application went to the background
    Foreground,     ///< and came back
    Close,          ///< the platform ends the application (window closed, SIGTERM)
};

struct Event {
    std::uint32_t step = 0; ///< steps since the run began; events come in step order. Delivered
                            ///< before that step runs; only a Close may come at the run's
                            ///< step count (the platform ended the game after its last step)
    EventKind kind = EventKind::TouchBegan;
    std::int16_t x = 0, y = 0; ///< touches, in whole logical units
    std::uint8_t key = 0;      ///< keys: the engine's key code as one byte (see keyByte)
    std::uint32_t count = 1;   ///< PointerMoved: how many steps in a row, from `step`
    friend bool operator==(const Event&, const Event&) = default;
};

/// A stretch of play without a break: from the set-up of a play scene that
/// the menu (or a new process) started to the moment play left for the menu,
/// the process ended, or the record was taken. Play scenes the game starts
/// itself (next, retry, replay) stay in the same run, one seed each.
/// How a run's first play scene was made.
enum class RunBegin : std::uint8_t {
    Menu = 0,         ///< the menu's play button (or a new process's menu)
    DialogButton = 1, ///< a new game from the loss or pause dialog (replay, retry),
                      ///< whose handler then draws one random number
};

struct Run {
    RunBegin begin = RunBegin::Menu;
    std::vector<std::uint32_t> seeds; ///< one per play scene set up, in order
    std::uint32_t steps = 0;          ///< simulation steps of 1/60 s the run lasted
    std::vector<Event> events;
    friend bool operator==(const Run&, const Run&) = default;
};

/// What the game said it reached at the end of the replay.
struct Claim {
    std::uint32_t score = 0;
    std::uint32_t level = 1;
    std::uint32_t matches = 0;
    std::uint64_t frames = 0; ///< every step of every run
    std::uint64_t hash = 0;   ///< the final state's hash (replay/StateHash.h)
    friend bool operator==(const Claim&, const Claim&) = default;
};

struct Replay {
    std::string gameVersion; ///< the rules it was played under
    std::string deviceId;
    Claim claim;
    std::vector<Run> runs;
    friend bool operator==(const Replay&, const Replay&) = default;
};

/// The engine's key codes as one byte of the file: the device's back key 6,
/// the desktop keys 100 to 113 as 100 to 113, the game controller's buttons
/// 200 to 209 as 200 to 209, any other key 255.
[[nodiscard]] std::uint8_t keyByte(int engineKeyCode);
/// The engine's key code for a byte of the file; nullopt for a byte that
/// names no key.
[[nodiscard]] std::optional<int> engineKeyCode(std::uint8_t byte);

/// The file's bytes; the checksum is computed here.
[[nodiscard]] std::vector<std::uint8_t> encode(const Replay& replay);

/// Why bytes are not a replay this build can read.
enum class ReadError {
    TooLarge,      ///< more than kMaxFileBytes
    Truncated,     ///< it ends inside the header, a run, an event or the checksum
    NotAReplay,    ///< the magic is wrong
    FormatVersion, ///< another layout version
    Checksum,      ///< the bytes are not the ones written
    BadValue,      ///< a value outside its range, a count that does not fit
    TrailingBytes, ///< bytes after the checksummed end
};
[[nodiscard]] const char* toString(ReadError error);

struct ReadResult {
    std::optional<Replay> replay;
    ReadError error = ReadError::Truncated; ///< when there is no replay
    std::string detail;                     ///< one line saying where
};

/// Reads a whole file's bytes. Never throws; never reads past `size`.
[[nodiscard]] ReadResult decode(const std::uint8_t* data, std::size_t size);
[[nodiscard]] inline ReadResult decode(const std::vector<std::uint8_t>& bytes) {
    return decode(bytes.data(), bytes.size());
}

/// CRC-32 (the polynomial of zip and PNG) of the bytes.
[[nodiscard]] std::uint32_t crc32(const std::uint8_t* data, std::size_t size);

} // namespace replay
