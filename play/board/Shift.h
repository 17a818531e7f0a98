#pragma once
// The board shift after a match: the tiles slide toward one side (or two
// halves toward their own sides), closing the gaps, in the direction fixed
// for the level.

#include "play/board/Board.h"

#include <vector>

namespace board {

/// The stored board-shift modes ("moveType"); the level picks one.
enum class ShiftMode {
    Still = 1,         ///< nothing moves
    Up = 2,            ///< in every column toward row 7
    Down = 3,          ///< in every column toward row 0
    Right = 4,         ///< in every row toward column 15
    Left = 5,          ///< in every row toward column 0
    ApartVertical = 6, ///< rows 4..7 up, rows 0..3 down; none crosses the middle
    ApartSideways = 7, ///< columns 8..15 right, columns 0..7 left
};

/// The mode of a stored value; anything unknown (0 before the first level
/// is dealt) moves nothing.
[[nodiscard]] ShiftMode shiftModeOf(int stored);
/// The mode of `level`: 1..7 in turn, then 1 again.
[[nodiscard]] ShiftMode shiftModeForLevel(int level);

/// One tile moving from one cell into an empty one.
struct Slide {
    Cell from;
    Cell to;
};

/// Shifts the tiles of `board` by `mode` and lists the slides in the order
/// they were made. A line is closed from its target end outward, each gap
/// taking the nearest tile beyond it; lines keep their order of tiles.
std::vector<Slide> shiftTiles(Board& board, ShiftMode mode);

} // namespace board
