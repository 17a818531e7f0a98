/*
 * Keeps a board's row masks, column masks and per-kind tile sets in agreement whenever a cell's
 * kind or occupancy changes.
 */
#include "play/board/Board.h"

namespace board {

void Board::setKind(Cell c, int kind) {
    auto& slot = kinds_[static_cast<std::size_t>(indexOf(c))];
    // An empty cell is in no set; for a tile, `slot` must still hold the old kind when the erase
    // runs.
    if (hasTile(c)) {
        setOfKind(slot).erase(indexOf(c));
        setOfKind(kind).insert(indexOf(c));
    }
    slot = kind;
}

void Board::setTile(Cell c, bool tile) {
    // Cell (3, 2) is bit 3 of rows_[2] and bit 2 of columns_[3].
    const std::uint32_t columnBit = 1u << c.column;
    const std::uint32_t rowBit = 1u << c.row;
    auto& row = rows_[static_cast<std::size_t>(c.row)];
    auto& column = columns_[static_cast<std::size_t>(c.column)];
    if (tile) {
        row |= columnBit;
        column |= rowBit;
        setOfKind(kind(c)).insert(indexOf(c));
    } else {
        row &= ~columnBit;
        column &= ~rowBit;
        setOfKind(kind(c)).erase(indexOf(c));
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
