#include "play/board/Link.h"

#include <algorithm>
#include <bit>
#include <cassert>

namespace board {

namespace {

// Bits lo..hi of a line of `length` cells; 0 when the range holds none.
std::uint32_t span(int lo, int hi, int length) {
    lo = std::max(lo, 0);
    hi = std::min(hi, length - 1);
    if (lo > hi) return 0;
    return ((2u << hi) - 1u) & ~((1u << lo) - 1u);
}

// Lines with their ring are kept as masks shifted up by one: bit 0 is the
// ring cell before the line (column or row -1), bit n + 1 is cell n of the
// line and bit length + 1 the ring cell after it.

// The cells that `at` (0..length-1) reaches along a line whose tiles are
// `tiles`: the empty cells on either side up to the first tile or through
// the ring, and `at` itself.
std::uint32_t reach(std::uint32_t tiles, int at, int length) {
    const std::uint32_t line = tiles << 1;
    const int p = at + 1;
    const std::uint32_t below = (1u << p) - 1u;
    const std::uint32_t upTo = (2u << p) - 1u;
    const std::uint32_t after = line & ~upTo;
    // One past the first tile after `at`, or past the ring cell at length + 1.
    const std::uint32_t stopAfter = after != 0 ? (after & (~after + 1u)) : (1u << (length + 2));
    const std::uint32_t before = line & below;
    const std::uint32_t startBefore = before != 0 ? (2u << (31 - std::countl_zero(before))) : 1u;
    return ((stopAfter - 1u) & ~upTo) | (below & ~(startBefore - 1u)) | (1u << p);
}

// Bits lo + 1 .. hi + 1 of a shifted line: its cells lo..hi.
std::uint32_t shiftedSpan(int lo, int hi) { return ((2u << (hi + 1)) - 1u) & ~((1u << (lo + 1)) - 1u); }

// The routes from `a` to `b` turning twice (or once, at an end's own
// column or row): bit c + 1 of `columns` when the route through column c is
// open, bit r + 1 of `rows` when the route through row r is. A route is open
// when both corners are in reach of their ends and the middle segment
// between them is clear.
struct Routes {
    std::uint32_t columns = 0;
    std::uint32_t rows = 0;
};

Routes routes(const Board& board, const LinkEnd& a, const LinkEnd& b) {
    const Cell from = a.cell, to = b.cell;
    // Columns whose segment between the two rows holds a tile (the ring's
    // never do), and rows whose segment between the two columns does.
    std::uint32_t blockedColumns = 0;
    for (int r = std::min(from.row, to.row) + 1; r < std::max(from.row, to.row); ++r)
        blockedColumns |= board.rowTiles(r);
    std::uint32_t blockedRows = 0;
    for (int c = std::min(from.column, to.column) + 1; c < std::max(from.column, to.column); ++c)
        blockedRows |= board.columnTiles(c);
    return {a.across & b.across & ~(blockedColumns << 1), a.along & b.along & ~(blockedRows << 1)};
}

} // namespace

LinkEnd linkEnd(const Board& board, Cell c) {
    return {c, reach(board.rowTiles(c.row), c.column, kColumns), reach(board.columnTiles(c.column), c.row, kRows)};
}

bool linked(const Board& board, const LinkEnd& a, const LinkEnd& b) {
    if (clearBetween(board, a.cell, b.cell)) return true;
    const Routes open = routes(board, a, b);
    return (open.columns | open.rows) != 0;
}

bool operator==(const LinkPath& a, const LinkPath& b) {
    return a.count == b.count && std::equal(a.begin(), a.end(), b.begin());
}

bool clearBetween(const Board& board, Cell a, Cell b) {
    if (a.column == b.column) {
        if (a.column < 0 || a.column >= kColumns) return true; // the ring never blocks
        const int lo = std::min(a.row, b.row);
        const int hi = std::max(a.row, b.row);
        return (board.columnTiles(a.column) & span(lo + 1, hi - 1, kRows)) == 0;
    }
    if (a.row == b.row) {
        if (a.row < 0 || a.row >= kRows) return true;
        const int lo = std::min(a.column, b.column);
        const int hi = std::max(a.column, b.column);
        return (board.rowTiles(a.row) & span(lo + 1, hi - 1, kColumns)) == 0;
    }
    return false;
}

std::optional<LinkPath> findLink(const Board& board, Cell from, Cell to) {
    assert(onGrid(from) && onGrid(to));
    if (clearBetween(board, from, to)) {
        LinkPath path;
        path.points[0] = from;
        path.points[1] = to;
        path.count = from == to ? 1 : 2;
        return path;
    }

    const Routes open = routes(board, linkEnd(board, from), linkEnd(board, to));
    if ((open.columns | open.rows) == 0) return std::nullopt;

    // The game's order of routes, as ranges of the shifted masks: between
    // the two (lowest first), then outward from them (nearest first).
    const int minX = std::min(from.column, to.column), maxX = std::max(from.column, to.column);
    const int minY = std::min(from.row, to.row), maxY = std::max(from.row, to.row);
    const auto lowest = [](std::uint32_t m) { return std::countr_zero(m) - 1; };
    const auto highest = [](std::uint32_t m) { return 30 - std::countl_zero(m); };
    Cell c1, c2;
    const auto column = [&](int c) {
        c1 = {c, from.row};
        c2 = {c, to.row};
    };
    const auto row = [&](int r) {
        c1 = {from.column, r};
        c2 = {to.column, r};
    };
    const std::uint32_t betweenColumns = minX < maxX ? open.columns & shiftedSpan(minX, maxX - 1) : 0;
    const std::uint32_t betweenRows = minY < maxY ? open.rows & shiftedSpan(minY, maxY - 1) : 0;
    const std::uint32_t left = open.columns & shiftedSpan(-1, minX);
    const std::uint32_t right = open.columns & shiftedSpan(maxX, kColumns);
    const std::uint32_t below = open.rows & shiftedSpan(-1, minY);
    if (betweenColumns != 0) {
        column(lowest(betweenColumns));
    } else if (betweenRows != 0) {
        row(lowest(betweenRows));
    } else if (left != 0) {
        column(highest(left));
    } else if (right != 0) {
        column(lowest(right));
    } else if (below != 0) {
        row(highest(below));
    } else {
        row(lowest(open.rows & shiftedSpan(maxY, kRows)));
    }

    // A turn in the column or row of one end repeats that end: each point
    // appears once.
    LinkPath path;
    for (Cell p : {from, c1, c2, to}) {
        if (std::find(path.begin(), path.end(), p) == path.end())
            path.points[static_cast<std::size_t>(path.count++)] = p;
    }
    return path;
}

} // namespace board
