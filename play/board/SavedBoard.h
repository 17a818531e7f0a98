#pragma once
// The board's two texts in the store: "save_str", each cell's kind followed
// by ',', and "save_bool", '1' or '0' per cell for a tile or none, both in
// board order.

#include "play/board/Board.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace board {

/// The two texts of a save.
struct SavedText {
    std::string kinds; ///< save_str: "%d," per cell, hidden tiles included
    std::string tiles; ///< save_bool: '1' per tile, '0' per empty cell
};

[[nodiscard]] SavedText saveText(const Board& board);

/// The fields of save_str: each ',' ends one, read by the standard
/// text-to-int rule; text after the last ',' is no field.
[[nodiscard]] std::vector<int> readSavedKinds(std::string_view text);
/// The flags of save_bool: a character reading as 1 is a tile, any other none.
[[nodiscard]] std::vector<bool> readSavedTiles(std::string_view text);

/// A save read back: the board, or why it cannot be resumed.
struct Resumed {
    std::optional<Board> board;
    std::string fault; ///< empty when the board was read
};

/// The board of a save. Refused when either text is short of 128 cells, a
/// kind is no tile face, or a kind lies on an odd number of tiles (never
/// matched, and a reshuffle would search for ever). Entries past the 128th
/// are ignored.
[[nodiscard]] Resumed readSave(std::string_view kinds, std::string_view tiles);

} // namespace board
