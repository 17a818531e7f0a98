#pragma once
// The link search: can two cells be joined by at most three straight
// segments through empty cells or the ring around the grid, and by which
// corners.

#include "play/board/Board.h"

#include <array>
#include <cstdint>
#include <optional>

namespace board {

/// The corners of a link in path order: the first end, the turns, the last
/// end; two points for a straight link, three with one turn, four with two.
struct LinkPath {
    std::array<Cell, 4> points{};
    int count = 0;

    [[nodiscard]] const Cell* begin() const { return points.data(); }
    [[nodiscard]] const Cell* end() const { return points.data() + count; }
    friend bool operator==(const LinkPath& a, const LinkPath& b);
};

/// The first link from `from` to `to` (two cells on the grid) in the game's
/// order of routes, or none. Looks only at which cells hold tiles (the two
/// ends count as passable), never at kinds. The order decides which path is
/// drawn, so it is the game's: straight; then turning in a column between
/// the two, in a row between the two; then in a column to the left, to the
/// right, in a row below, above, each scanned outward to the ring.
[[nodiscard]] std::optional<LinkPath> findLink(const Board& board, Cell from, Cell to);

/// One end of a link: its cell on the grid and how far it sees through
/// empty cells along its row and its column, ring included. A search that
/// tries one tile against many keeps its end.
struct LinkEnd {
    Cell cell;
    /// Bit c + 1 for each column c (-1..16) that the end reaches along its
    /// row, its own column included.
    std::uint32_t across = 0;
    /// Bit r + 1 for each row r (-1..8) that the end reaches along its column,
    /// its own row included.
    std::uint32_t along = 0;

    /// True when every neighbour holds a tile: only a neighbour can link.
    [[nodiscard]] bool boxedIn() const { return across == 2u << cell.column && along == 2u << cell.row; }
};

/// The end at `c`, a cell on the grid, on `board`.
[[nodiscard]] LinkEnd linkEnd(const Board& board, Cell c);

/// Whether findLink(board, a.cell, b.cell) finds a link, without choosing
/// its route: a few mask operations, no walk over cells.
[[nodiscard]] bool linked(const Board& board, const LinkEnd& a, const LinkEnd& b);

/// True when `a` and `b` share a column or row with no tile strictly
/// between them; cells off the grid never block.
[[nodiscard]] bool clearBetween(const Board& board, Cell a, Cell b);

} // namespace board
