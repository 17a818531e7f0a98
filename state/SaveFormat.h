#pragma once
// The save of a level in play, stated once: its keys, the text form of its
// board, the parse of that text and the group that writes it.
//
// A save is one group of nine keys, written whole or not at all (the pause
// dialog's back button and closing the window, through
// DataHolder::storeSave):
//   conti      1: a saved board exists and the next play resumes it
//   win        0
//   level, moveType, change, score   the counters as play has them
//   time       whole seconds left on the level's timer
//   save_str   each cell's kind, 0..47, followed by ',' ("%d,"), hidden
//              tiles included
//   save_bool  '1' per cell holding a tile, '0' per empty cell
// Both texts list the 128 cells in board order: column by column from the
// left, each column's 8 rows upward.
//
// Reading the texts back is reading what any program may have written: each
// field is read by the standard text-to-int rule, entries past the 128th are
// ignored, and a board that cannot be played is refused with the reason,
// so that play deals a new board instead.

#include "engine/platform/Settings.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// The keys of the save group (the store's other keys: state/DataHolder.h).
namespace keys {
inline constexpr const char* kConti = "conti";
inline constexpr const char* kWin = "win";
inline constexpr const char* kScore = "score";
inline constexpr const char* kChange = "change";
inline constexpr const char* kMoveType = "moveType";
inline constexpr const char* kLevel = "level";
inline constexpr const char* kTime = "time";
inline constexpr const char* kSaveBool = "save_bool";
inline constexpr const char* kSaveStr = "save_str";

inline constexpr int kDefaultChange = 10;
inline constexpr int kDefaultLevel = 1;
} // namespace keys

namespace save {

/// Cells of a saved board, and the kinds a cell may hold (the tile faces).
inline constexpr int kCells = 128;
inline constexpr int kKinds = 48;

/// A board as the save holds it, in board order.
struct Cells {
    std::array<int, kCells> kinds{};  ///< every cell's kind, hidden or not
    std::array<bool, kCells> tiles{}; ///< a tile lies on the cell
};

/// The two texts of a save.
struct Text {
    std::string kinds; ///< save_str
    std::string tiles; ///< save_bool
};
[[nodiscard]] Text textOf(const Cells& cells);

/// The standard text-to-int rule: leading white space skipped, an optional
/// sign, digits up to the first other character; no digits gives 0. A
/// number beyond the range of int saturates at INT_MAX or INT_MIN instead of
/// being undefined.
[[nodiscard]] int toInt(std::string_view text);
/// The fields of save_str: each ',' ends one, read by toInt; text after the
/// last ',' is no field.
[[nodiscard]] std::vector<int> readKinds(std::string_view text);
/// The flags of save_bool: a character reading as 1 is a tile, any other none.
[[nodiscard]] std::vector<bool> readTiles(std::string_view text);

/// A save read back: the cells, or why they cannot be resumed.
struct Read {
    std::optional<Cells> cells;
    std::string fault; ///< empty when the cells were read
};
/// Refused when either text is short of 128 cells, a kind is no tile face,
/// or a kind lies on an odd number of tiles (never matched, and a reshuffle
/// would search for ever).
[[nodiscard]] Read read(std::string_view kinds, std::string_view tiles);

/// What a save stores besides its "conti" and "win".
struct Values {
    int level = 0;
    int moveType = 0;
    int change = 0;
    int score = 0;
    int secondsLeft = 0;
    Text board;
};
/// The save as the one group the store writes.
[[nodiscard]] eng::Settings::Group group(const Values& values);

} // namespace save
