// The link path search: can two cells be joined by at most three straight
// segments through empty cells or the ring around the grid, and by which
// corners. The order in which routes are tried decides which path is drawn,
// so it is the game's and must not change.

#include "play/ScenePlay.h"

#include <cassert>
#include <utility>

namespace {
// The ring just outside the grid.
constexpr int kRingLeft = -1;
constexpr int kRingRight = ScenePlay::kColumns;
constexpr int kRingBottom = -1;
constexpr int kRingTop = ScenePlay::kRows;
} // namespace

bool ScenePlay::isExitsLine(Point2 a, Point2 b) const {
    if (a.x > b.x) std::swap(a, b);
    if (a.y > b.y) std::swap(a, b);
    if (a.x == b.x) {
        const int x = static_cast<int>(a.x);
        if (x < 0 || x >= kColumns) return true; // the ring never blocks
        for (int y = static_cast<int>(a.y) + 1; y < static_cast<int>(b.y); ++y) {
            if (y >= 0 && y < kRows && matrix[x][y]->isVisible()) return false;
        }
        return true;
    }
    if (a.y == b.y) {
        const int y = static_cast<int>(a.y);
        if (y < 0 || y >= kRows) return true;
        for (int x = static_cast<int>(a.x) + 1; x < static_cast<int>(b.x); ++x) {
            if (x >= 0 && x < kColumns && matrix[x][y]->isVisible()) return false;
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

bool ScenePlay::tryRoute(Point2 a, Point2 b, Point2 c1, Point2 c2) {
    // Cheapest tests first: most routes fail on a blocked corner.
    if (!isExitsLineFromPoint(c1) || !isExitsLineFromPoint(c2) || !isExitsLine(c1, a) ||
        !isExitsLine(c1, c2) || !isExitsLine(c2, b)) {
        return false;
    }
    addToPointLink(a);
    addToPointLink(c1);
    addToPointLink(c2);
    addToPointLink(b);
    return true;
}

bool ScenePlay::isExitsLines(Point2 a, Point2 b) {
    pointLinkCount = 0;
    if (isExitsLine(a, b)) {
        addToPointLink(a);
        addToPointLink(b);
        return true;
    }
    // Only routes with a turn need the end tiles to count as passable.
    linkFrom = a;
    linkTo = b;

    const int minX = static_cast<int>(a.x < b.x ? a.x : b.x);
    const int maxX = static_cast<int>(a.x < b.x ? b.x : a.x);
    const int minY = static_cast<int>(a.y < b.y ? a.y : b.y);
    const int maxY = static_cast<int>(a.y < b.y ? b.y : a.y);
    const auto column = [&](int c) {
        const auto x = static_cast<float>(c);
        return tryRoute(a, b, {x, a.y}, {x, b.y});
    };
    const auto row = [&](int r) {
        const auto y = static_cast<float>(r);
        return tryRoute(a, b, {a.x, y}, {b.x, y});
    };

    // Between the tiles first, then outward: left, right, below, above.
    for (int c = minX; c < maxX; ++c) {
        if (column(c)) return true;
    }
    for (int r = minY; r < maxY; ++r) {
        if (row(r)) return true;
    }
    for (int c = minX; c >= kRingLeft; --c) {
        if (column(c)) return true;
    }
    for (int c = maxX; c <= kRingRight; ++c) {
        if (column(c)) return true;
    }
    for (int r = minY; r >= kRingBottom; --r) {
        if (row(r)) return true;
    }
    for (int r = maxY; r <= kRingTop; ++r) {
        if (row(r)) return true;
    }
    return false;
}
