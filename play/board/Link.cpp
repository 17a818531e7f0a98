#include "play/board/Link.h"

#include <algorithm>

namespace board {

namespace {

// The ring just outside the grid.
constexpr int kRingLeft = -1;
constexpr int kRingRight = kColumns;
constexpr int kRingBottom = -1;
constexpr int kRingTop = kRows;

// Bits lo..hi of a line of `length` cells; 0 when the range holds none.
std::uint32_t span(int lo, int hi, int length) {
    lo = std::max(lo, 0);
    hi = std::min(hi, length - 1);
    if (lo > hi) return 0;
    return ((2u << hi) - 1u) & ~((1u << lo) - 1u);
}

// The search for one pair: its two ends count as passable corners.
class Search {
public:
    Search(const Board& board, Cell from, Cell to) : board_(board), from_(from), to_(to) {}

    [[nodiscard]] bool passable(Cell c) const { return !board_.hasTile(c) || c == from_ || c == to_; }

    // The five tests of a route from, c1, c2, to, in the game's order.
    [[nodiscard]] bool open(Cell c1, Cell c2) const {
        return passable(c1) && passable(c2) && clearBetween(board_, c1, from_) && clearBetween(board_, c1, c2) &&
               clearBetween(board_, c2, to_);
    }

    // Routes beyond the pair (left, right, below, above) run their outer
    // segments along the rows (columns) of the two tiles. Once a corner on
    // one of those lines is a tile, every route farther out crosses it, so
    // the scan in that direction can stop: no later route there is open.
    [[nodiscard]] bool shutBeyond(Cell c1, Cell c2) const { return !passable(c1) || !passable(c2); }

private:
    const Board& board_;
    Cell from_, to_;
};

} // namespace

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
    if (clearBetween(board, from, to)) {
        LinkPath path;
        path.points[0] = from;
        path.points[1] = to;
        path.count = from == to ? 1 : 2;
        return path;
    }

    const Search s(board, from, to);
    const int minX = std::min(from.column, to.column), maxX = std::max(from.column, to.column);
    const int minY = std::min(from.row, to.row), maxY = std::max(from.row, to.row);
    Cell c1, c2;
    const auto column = [&](int c) {
        c1 = {c, from.row};
        c2 = {c, to.row};
        return s.open(c1, c2);
    };
    const auto row = [&](int r) {
        c1 = {from.column, r};
        c2 = {to.column, r};
        return s.open(c1, c2);
    };

    const bool found = [&] {
        for (int c = minX; c < maxX; ++c) {
            if (column(c)) return true;
        }
        for (int r = minY; r < maxY; ++r) {
            if (row(r)) return true;
        }
        for (int c = minX; c >= kRingLeft; --c) {
            if (column(c)) return true;
            if (s.shutBeyond(c1, c2)) break;
        }
        for (int c = maxX; c <= kRingRight; ++c) {
            if (column(c)) return true;
            if (s.shutBeyond(c1, c2)) break;
        }
        for (int r = minY; r >= kRingBottom; --r) {
            if (row(r)) return true;
            if (s.shutBeyond(c1, c2)) break;
        }
        for (int r = maxY; r <= kRingTop; ++r) {
            if (row(r)) return true;
            if (s.shutBeyond(c1, c2)) break;
        }
        return false;
    }();
    if (!found) return std::nullopt;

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
