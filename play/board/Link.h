#pragma once
// The link search: can two cells be joined by at most three straight
// segments through empty cells or the ring around the grid, and by which
// corners.

#include "play/board/Board.h"

#include <array>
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

/// The first link from `from` to `to` in the game's order of routes, or none.
/// Looks only at which cells hold tiles (the two ends count as passable),
/// never at kinds. The order decides which path is drawn, so it is the
/// game's: straight; then turning in a column between the two, in a row
/// between the two; then in a column to the left, to the right, in a row
/// below, above, each scanned outward to the ring.
[[nodiscard]] std::optional<LinkPath> findLink(const Board& board, Cell from, Cell to);

/// True when `a` and `b` share a column or row with no tile strictly
/// between them; cells off the grid never block.
[[nodiscard]] bool clearBetween(const Board& board, Cell a, Cell b);

} // namespace board
