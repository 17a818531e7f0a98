#include "play/board/Moves.h"

#include <bit>
#include <cassert>
#include <cstdint>

namespace board {

namespace {

Move moveOf(const Board& board, Cell a, Cell b) {
    const std::optional<LinkPath> path = findLink(board, a, b);
    assert(path);
    return Move{a, b, *path};
}

// Kinds outside the board's sets (a deal in progress, a test's board): the
// plain walk over every cell, in the same order.
std::optional<Move> findMoveAnyKinds(const Board& board) {
    for (int row1 = 0; row1 < kRows; ++row1) {
        for (int column1 = 0; column1 < kColumns; ++column1) {
            const Cell c1{column1, row1};
            if (!board.hasTile(c1)) continue;
            const LinkEnd a = linkEnd(board, c1);
            for (int n2 = 0; n2 < kCells; ++n2) {
                const Cell c2 = cellAt(n2);
                if (c2.row < row1 || c2 == c1 || !board.hasTile(c2)) continue;
                if (board.kind(c2) != board.kind(c1)) continue;
                if (linked(board, a, linkEnd(board, c2))) return moveOf(board, c1, c2);
            }
        }
    }
    return std::nullopt;
}

// The cells next to `c` on the grid.
CellSet neighbours(Cell c) {
    CellSet s;
    const int n = indexOf(c);
    if (c.column > 0) s.insert(n - kRows);
    if (c.column < kColumns - 1) s.insert(n + kRows);
    if (c.row > 0) s.insert(n - 1);
    if (c.row < kRows - 1) s.insert(n + 1);
    return s;
}

} // namespace

std::optional<Move> findMove(const Board& board) {
    if (board.hasOtherKinds()) return findMoveAnyKinds(board);
    for (int row1 = 0; row1 < kRows; ++row1) {
        for (std::uint32_t tiles = board.rowTiles(row1); tiles != 0; tiles &= tiles - 1) {
            const Cell c1{std::countr_zero(tiles), row1};
            const int n1 = indexOf(c1);
            // The partners in board order: the tiles of its kind in its row
            // or above.
            CellSet partners = board.tilesOfKind(board.kind(c1)) & CellSet::rowsFrom(row1);
            partners.erase(n1);
            if (partners.empty()) continue;
            const LinkEnd a = linkEnd(board, c1);
            if (a.boxedIn()) {
                // Every route leaves through a neighbour: only a tile there
                // can link, and it links straight.
                partners &= neighbours(c1);
                if (partners.empty()) continue;
                const Cell c2 = cellAt(partners.first());
                return moveOf(board, c1, c2);
            }
            while (!partners.empty()) {
                const Cell c2 = cellAt(partners.takeFirst());
                if (linked(board, a, linkEnd(board, c2))) return moveOf(board, c1, c2);
            }
        }
    }
    return std::nullopt;
}

} // namespace board
