/*
 * Keeps the row and column occupancy masks in step and answers from the row masks whether tiles
 * remain.
 */
#include "play/board/Board.h"

namespace board {

// For column 3, row 2 this changes bit 3 of rows_[2] and bit 2 of columns_[3]; `c` must be on the
// grid.
void Board::setTile(Cell c, bool tile) {
    const std::uint32_t columnBit = 1u << c.column;
    const std::uint32_t rowBit = 1u << c.row;
    auto& row = rows_[static_cast<std::size_t>(c.row)];
    auto& column = columns_[static_cast<std::size_t>(c.column)];
    if (tile) {
        row |= columnBit;
        column |= rowBit;
    } else {
        row &= ~columnBit;
        column &= ~rowBit;
    }
}

bool Board::isCleared() const {
    for (std::uint32_t row : rows_) {
        if (row != 0) return false;
    }
    return true;
}

bool bottomRowsClear(const Board& board) { return board.rowTiles(0) == 0 && board.rowTiles(1) == 0; }

} // namespace board
