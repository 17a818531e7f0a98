// The link path search: can two cells be joined by at most three straight
// segments through empty cells or the ring around the grid, and by which
// corners. The order in which routes are tried decides which path is drawn,
// so it is the game's and must not change.

#include "play/board/LinkGrid.h"

#include <cassert>
#include <utility>

namespace {
constexpr int kColumns = ScenePlay::kColumns;
constexpr int kRows = ScenePlay::kRows;
// The ring just outside the grid.
constexpr int kRingLeft = -1;
constexpr int kRingRight = kColumns;
constexpr int kRingBottom = -1;
constexpr int kRingTop = kRows;

// Bits lo..hi of a line of `length` cells; 0 when the range holds none.
std::uint32_t span(int lo, int hi, int length) {
    if (lo < 0) lo = 0;
    if (hi > length - 1) hi = length - 1;
    if (lo > hi) return 0;
    return ((2u << hi) - 1u) & ~((1u << lo) - 1u);
}

// The search for one pair on a fixed grid, in whole cells.
class Search {
public:
    Search(const board::Grid& grid, int ax, int ay, int bx, int by)
        : g_(grid), ax_(ax), ay_(ay), bx_(bx), by_(by) {}

    // isExitsLine: no tile strictly between two points of one line.
    [[nodiscard]] bool clear(int x1, int y1, int x2, int y2) const {
        if (x1 == x2) {
            if (x1 < 0 || x1 >= kColumns) return true; // the ring never blocks
            const int lo = y1 < y2 ? y1 : y2;
            const int hi = y1 < y2 ? y2 : y1;
            return (g_.columns[static_cast<std::size_t>(x1)] & span(lo + 1, hi - 1, kRows)) == 0;
        }
        if (y1 == y2) {
            if (y1 < 0 || y1 >= kRows) return true;
            const int lo = x1 < x2 ? x1 : x2;
            const int hi = x1 < x2 ? x2 : x1;
            return (g_.rows[static_cast<std::size_t>(y1)] & span(lo + 1, hi - 1, kColumns)) == 0;
        }
        return false;
    }

    // isExitsLineFromPoint with linkFrom = a and linkTo = b.
    [[nodiscard]] bool passable(int x, int y) const {
        return !g_.occupied(x, y) || (x == ax_ && y == ay_) || (x == bx_ && y == by_);
    }

    // The five tests of a route a, (x1, y1), (x2, y2), b, in the game's order.
    [[nodiscard]] bool open(int x1, int y1, int x2, int y2) const {
        return passable(x1, y1) && passable(x2, y2) && clear(x1, y1, ax_, ay_) && clear(x1, y1, x2, y2) &&
               clear(x2, y2, bx_, by_);
    }

    // Routes beyond the pair (left, right, below, above) run their outer
    // segments along the rows (columns) of the two tiles. Once a corner on
    // one of those lines is a tile, every route farther out crosses it, so
    // the scan in that direction can stop: no later route there is open.
    [[nodiscard]] bool shutBeyond(int x1, int y1, int x2, int y2) const {
        return !passable(x1, y1) || !passable(x2, y2);
    }

private:
    const board::Grid& g_;
    int ax_, ay_, bx_, by_;
};

Point2 at(int x, int y) { return {static_cast<float>(x), static_cast<float>(y)}; }
} // namespace

namespace board {

Grid Grid::of(const ScenePlay& scene) {
    Grid g;
    for (int c = 0; c < kColumns; ++c) {
        for (int r = 0; r < kRows; ++r) {
            if (!scene.matrix[c][r]->isVisible()) continue;
            g.rows[static_cast<std::size_t>(r)] |= 1u << c;
            g.columns[static_cast<std::size_t>(c)] |= 1u << r;
        }
    }
    return g;
}

bool findLink(ScenePlay& scene, const Grid& grid, Point2 a, Point2 b) {
    const int ax = static_cast<int>(a.x), ay = static_cast<int>(a.y);
    const int bx = static_cast<int>(b.x), by = static_cast<int>(b.y);
    const Search s(grid, ax, ay, bx, by);

    scene.pointLinkCount = 0;
    if (s.clear(ax, ay, bx, by)) {
        scene.addToPointLink(a);
        scene.addToPointLink(b);
        return true;
    }
    // Only routes with a turn need the end tiles to count as passable.
    scene.linkFrom = a;
    scene.linkTo = b;

    const int minX = ax < bx ? ax : bx, maxX = ax < bx ? bx : ax;
    const int minY = ay < by ? ay : by, maxY = ay < by ? by : ay;
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    const auto column = [&](int c) {
        x1 = c, y1 = ay, x2 = c, y2 = by;
        return s.open(x1, y1, x2, y2);
    };
    const auto row = [&](int r) {
        x1 = ax, y1 = r, x2 = bx, y2 = r;
        return s.open(x1, y1, x2, y2);
    };

    // Between the tiles first, then outward: left, right, below, above.
    const bool found = [&] {
        for (int c = minX; c < maxX; ++c) {
            if (column(c)) return true;
        }
        for (int r = minY; r < maxY; ++r) {
            if (row(r)) return true;
        }
        for (int c = minX; c >= kRingLeft; --c) {
            if (column(c)) return true;
            if (s.shutBeyond(x1, y1, x2, y2)) break;
        }
        for (int c = maxX; c <= kRingRight; ++c) {
            if (column(c)) return true;
            if (s.shutBeyond(x1, y1, x2, y2)) break;
        }
        for (int r = minY; r >= kRingBottom; --r) {
            if (row(r)) return true;
            if (s.shutBeyond(x1, y1, x2, y2)) break;
        }
        for (int r = maxY; r <= kRingTop; ++r) {
            if (row(r)) return true;
            if (s.shutBeyond(x1, y1, x2, y2)) break;
        }
        return false;
    }();
    if (!found) return false;
    scene.addToPointLink(a);
    scene.addToPointLink(at(x1, y1));
    scene.addToPointLink(at(x2, y2));
    scene.addToPointLink(b);
    return true;
}

} // namespace board

bool ScenePlay::isExitsLine(Point2 a, Point2 b) const {
    if (a.x > b.x) std::swap(a, b);
    if (a.y > b.y) std::swap(a, b);
    if (a.x == b.x) {
        for (float y = a.y + 1; y < b.y; ++y) {
            const Point2 p{a.x, y};
            if (isInMatrix(p) && cellSprite(p)->isVisible()) return false;
        }
        return true;
    }
    if (a.y == b.y) {
        for (float x = a.x + 1; x < b.x; ++x) {
            const Point2 p{x, a.y};
            if (isInMatrix(p) && cellSprite(p)->isVisible()) return false;
        }
        return true;
    }
    return false;
}

bool ScenePlay::isExitsLineFromPoint(Point2 p) const {
    if (!isInMatrix(p)) return true;
    if (!cellSprite(p)->isVisible()) return true;
    return p == linkFrom || p == linkTo;
}

void ScenePlay::addToPointLink(Point2 p) {
    for (int i = 0; i < pointLinkCount; ++i) {
        if (pointLink[static_cast<std::size_t>(i)] == p) return;
    }
    assert(pointLinkCount < static_cast<int>(pointLink.size()));
    pointLink[static_cast<std::size_t>(pointLinkCount)] = p;
    ++pointLinkCount;
}

bool ScenePlay::isExitsLines(Point2 a, Point2 b) { return board::findLink(*this, board::Grid::of(*this), a, b); }
