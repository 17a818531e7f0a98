// The link path search: which path is reported, in which order of routes,
// and agreement with an independent breadth-first search.

#include "BoardFixture.h"
#include "ReferenceSearch.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <random>
#include <sstream>

namespace boardtest {
namespace {

const std::vector<std::string> kFull(kRows, std::string(kColumns, '#'));
const std::vector<std::string> kEmpty(kRows, std::string(kColumns, '.'));

std::string pathText(const ScenePlay& p) {
    std::ostringstream out;
    for (int i = 0; i < p.pointLinkCount; ++i) {
        const Point2 q = p.pointLink[static_cast<std::size_t>(i)];
        out << "(" << q.x << "," << q.y << ")";
    }
    return out.str();
}

std::string pathText(const std::vector<Point2>& path) {
    std::ostringstream out;
    for (const Point2& q : path) out << "(" << q.x << "," << q.y << ")";
    return out.str();
}

class LinkSearchTest : public BoardTest {};

TEST_F(LinkSearchTest, ReportsTheFirstOpenRouteInTheGamesOrder) {
    ASSERT_TRUE(startLevel(1));
    struct Case {
        const char* name;
        std::vector<std::string> board;
        Point2 a, b;
        std::vector<Point2> path; // empty: no link
    };
    const Case cases[] = {
        {"neighbours are straight", kFull, cell(3, 2), cell(4, 2), {cell(3, 2), cell(4, 2)}},
        {"left column route (step c) when the column is blocked",
         {"...#############", "...#############", "...#############", "...#############",
          ".#.#############", "...#############", "...#############", "...#############"},
         cell(1, 1), cell(1, 5), {cell(1, 1), cell(0, 1), cell(0, 5), cell(1, 5)}},
        {"first column between the tiles has one turn",
         {"................", "................", "................", ".....#..........",
          "................", "..#.............", "................", "................"},
         cell(2, 2), cell(5, 4), {cell(2, 2), cell(2, 4), cell(5, 4)}},
        {"the same pair the other way round",
         {"................", "................", "................", ".....#..........",
          "................", "..#.............", "................", "................"},
         cell(5, 4), cell(2, 2), {cell(5, 4), cell(2, 4), cell(2, 2)}},
        {"full board: through row -1", kFull, cell(3, 0), cell(9, 0),
         {cell(3, 0), cell(3, -1), cell(9, -1), cell(9, 0)}},
        {"full board: through column -1", kFull, cell(0, 4), cell(0, 6),
         {cell(0, 4), cell(-1, 4), cell(-1, 6), cell(0, 6)}},
        {"full board: round the corner takes three turns", kFull, cell(3, 0), cell(0, 5), {}},
        {"full board: through column 16", kFull, cell(15, 1), cell(15, 6),
         {cell(15, 1), cell(16, 1), cell(16, 6), cell(15, 6)}},
        {"full board: through row 8", kFull, cell(2, 7), cell(12, 7),
         {cell(2, 7), cell(2, 8), cell(12, 8), cell(12, 7)}},
        {"row between the tiles (step b) when every column between is shut",
         {"................", "................", "..#.............", "................",
          "................", "...#............", "................", "................"},
         cell(2, 2), cell(5, 5), {cell(2, 2), cell(2, 3), cell(5, 3), cell(5, 5)}},
        {"right column route (step d) when the left is shut",
         {"................", "................", ".#..............", "................",
          ".#..............", "................", "##..............", "................"},
         cell(1, 1), cell(1, 5), {cell(1, 1), cell(2, 1), cell(2, 5), cell(1, 5)}},
        {"row route below (step e) for a blocked row",
         {"................", "................", "................", "................",
          ".....#.#.#......", "................", "................", "................"},
         cell(5, 3), cell(9, 3), {cell(5, 3), cell(5, 2), cell(9, 2), cell(9, 3)}},
        {"row route above (step f) when below is shut",
         {"................", "................", "................", "................",
          ".....#.#.#......", ".....#..........", "................", "................"},
         cell(5, 3), cell(9, 3), {cell(5, 3), cell(5, 4), cell(9, 4), cell(9, 3)}},
        {"straight through empty cells", kEmpty, cell(4, 6), cell(4, 0), {cell(4, 6), cell(4, 0)}},
        {"boxed in", {"................", "................", "................", "....###.........",
                      "....#A#.........", "....###.........", "................", "..A............."},
         cell(5, 3), cell(2, 0), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> board = c.board;
        // The two ends are tiles whatever the picture says.
        board[static_cast<std::size_t>(kRows - 1 - static_cast<int>(c.a.y))][static_cast<std::size_t>(c.a.x)] = 'A';
        board[static_cast<std::size_t>(kRows - 1 - static_cast<int>(c.b.y))][static_cast<std::size_t>(c.b.x)] = 'A';
        setBoard(board);
        const bool linked = play->isExitsLines(c.a, c.b);
        EXPECT_EQ(linked, !c.path.empty());
        EXPECT_EQ(pathText(*play), pathText(c.path));
    }
}

TEST_F(LinkSearchTest, EndsBecomePassableOnlyAfterTheStraightTest) {
    ASSERT_TRUE(startLevel(1));
    setBoard(kFull);
    play->linkFrom = cell(9, 9);
    play->linkTo = cell(9, 9);
    ASSERT_TRUE(play->isExitsLines(cell(3, 2), cell(4, 2)));
    EXPECT_EQ(play->linkFrom, cell(9, 9)) << "a straight link leaves the ends as they were";
    EXPECT_EQ(play->linkTo, cell(9, 9));
    EXPECT_FALSE(play->isExitsLines(cell(3, 3), cell(5, 3)));
    EXPECT_EQ(play->linkFrom, cell(3, 3));
    EXPECT_EQ(play->linkTo, cell(5, 3));
    EXPECT_EQ(play->pointLinkCount, 0);
}

TEST_F(LinkSearchTest, StraightSegmentsIgnoreTheirEndsAndTheRing) {
    ASSERT_TRUE(startLevel(1));
    setBoard(kFull);
    struct Case {
        Point2 a, b;
        bool open;
    };
    const Case cases[] = {
        {cell(3, 2), cell(3, 2), true},    // a point is open
        {cell(3, 2), cell(3, 3), true},    // neighbours: nothing between
        {cell(3, 2), cell(3, 4), false},   // (3,3) between
        {cell(3, 4), cell(3, 2), false},
        {cell(-1, -1), cell(-1, 8), true}, // the ring never blocks
        {cell(-1, 3), cell(16, 3), false}, // across the grid through row 3
        {cell(4, -1), cell(4, 0), true},
        {cell(2, 2), cell(3, 3), false},   // not on one line
    };
    for (const Case& c : cases) {
        EXPECT_EQ(play->isExitsLine(c.a, c.b), c.open) << c.a.x << "," << c.a.y << " " << c.b.x << "," << c.b.y;
    }
}

// The board's occupancy as the reference search reads it.
reference::Occupancy occupancyOf(const ScenePlay& p) {
    reference::Occupancy occ{};
    for (int c = 0; c < kColumns; ++c) {
        for (int r = 0; r < kRows; ++r) occ[static_cast<std::size_t>(c * kRows + r)] = p.matrix[c][r]->isVisible();
    }
    return occ;
}

// A reported path must start at a, end at b, have at most two turns, make
// a real turn at every corner and run only through empty cells or the ring.
::testing::AssertionResult pathIsSound(const ScenePlay& p, Point2 a, Point2 b) {
    const int n = p.pointLinkCount;
    if (n < 2 || n > 4) return ::testing::AssertionFailure() << n << " points";
    const auto pt = [&](int i) { return p.pointLink[static_cast<std::size_t>(i)]; };
    if (pt(0) != a || pt(n - 1) != b) return ::testing::AssertionFailure() << "ends " << pathText(p);
    const auto passable = [&](Point2 q) {
        if (q.x < -1 || q.x > kColumns || q.y < -1 || q.y > kRows) return false;
        return !ScenePlay::isInMatrix(q) || !p.cellSprite(q)->isVisible();
    };
    for (int i = 1; i < n - 1; ++i) {
        if (!passable(pt(i))) return ::testing::AssertionFailure() << "corner on a tile " << pathText(p);
    }
    for (int i = 0; i + 1 < n; ++i) {
        const Point2 from = pt(i), to = pt(i + 1);
        if (from.x != to.x && from.y != to.y) return ::testing::AssertionFailure() << "diagonal " << pathText(p);
        if (from == to) return ::testing::AssertionFailure() << "repeated point " << pathText(p);
        const float dx = to.x > from.x ? 1.0f : (to.x < from.x ? -1.0f : 0.0f);
        const float dy = to.y > from.y ? 1.0f : (to.y < from.y ? -1.0f : 0.0f);
        for (Point2 q{from.x + dx, from.y + dy}; q != to; q = Point2{q.x + dx, q.y + dy}) {
            if (!passable(q)) return ::testing::AssertionFailure() << "runs over a tile " << pathText(p);
        }
        if (i > 0) {
            const Point2 before = pt(i - 1);
            const bool wasHorizontal = before.y == from.y;
            const bool isHorizontal = from.y == to.y;
            if (wasHorizontal == isHorizontal) return ::testing::AssertionFailure() << "no turn " << pathText(p);
        }
    }
    return ::testing::AssertionSuccess();
}

// The route table written out literally over the scene's own segment and
// corner tests: the path the game must report, or none.
std::vector<Point2> literalRoute(ScenePlay& p, Point2 a, Point2 b) {
    if (p.isExitsLine(a, b)) return {a, b};
    p.linkFrom = a;
    p.linkTo = b;
    const auto open = [&](Point2 c1, Point2 c2) {
        return p.isExitsLineFromPoint(c1) && p.isExitsLineFromPoint(c2) && p.isExitsLine(c1, a) &&
               p.isExitsLine(c1, c2) && p.isExitsLine(c2, b);
    };
    const auto path = [&](Point2 c1, Point2 c2) {
        std::vector<Point2> out;
        for (Point2 q : {a, c1, c2, b}) {
            if (std::find(out.begin(), out.end(), q) == out.end()) out.push_back(q);
        }
        return out;
    };
    const int minX = static_cast<int>(std::min(a.x, b.x)), maxX = static_cast<int>(std::max(a.x, b.x));
    const int minY = static_cast<int>(std::min(a.y, b.y)), maxY = static_cast<int>(std::max(a.y, b.y));
    std::vector<std::pair<Point2, Point2>> routes;
    const auto column = [&](int c) { routes.emplace_back(cell(c, static_cast<int>(a.y)), cell(c, static_cast<int>(b.y))); };
    const auto row = [&](int r) { routes.emplace_back(cell(static_cast<int>(a.x), r), cell(static_cast<int>(b.x), r)); };
    for (int c = minX; c < maxX; ++c) column(c);
    for (int r = minY; r < maxY; ++r) row(r);
    for (int c = minX; c >= -1; --c) column(c);
    for (int c = maxX; c <= 16; ++c) column(c);
    for (int r = minY; r >= -1; --r) row(r);
    for (int r = maxY; r <= 8; ++r) row(r);
    for (const auto& [c1, c2] : routes) {
        if (open(c1, c2)) return path(c1, c2);
    }
    return {};
}

TEST_F(LinkSearchTest, AgreesWithABreadthFirstSearchOnRandomBoards) {
    ASSERT_TRUE(startLevel(1));
    std::mt19937 rng(20240611);
    auto flood = std::make_unique<reference::TurnFlood>();
    int linkedPairs = 0, unlinkedPairs = 0;
    for (int board = 0; board < 400; ++board) {
        // Densities from nearly empty to full, so both answers occur often.
        const int density = static_cast<int>(rng() % 101);
        std::vector<std::string> picture(kRows, std::string(kColumns, '.'));
        for (auto& line : picture) {
            for (char& ch : line) ch = static_cast<int>(rng() % 100) < density ? '#' : '.';
        }
        setBoard(picture);
        const reference::Occupancy occ = occupancyOf(*play);
        std::vector<Point2> tiles;
        for (int c = 0; c < kColumns; ++c) {
            for (int r = 0; r < kRows; ++r) {
                if (occ[static_cast<std::size_t>(c * kRows + r)]) tiles.push_back(cell(c, r));
            }
        }
        if (tiles.size() < 2) continue;
        for (int pair = 0; pair < 40; ++pair) {
            const Point2 a = tiles[rng() % tiles.size()];
            const Point2 b = tiles[rng() % tiles.size()];
            if (a == b) continue;
            const bool expected = reference::linked(*flood, occ, {static_cast<int>(a.x), static_cast<int>(a.y)},
                                                    {static_cast<int>(b.x), static_cast<int>(b.y)});
            const std::vector<Point2> literal = literalRoute(*play, a, b);
            const bool got = play->isExitsLines(a, b);
            ASSERT_EQ(pathText(*play), pathText(literal)) << "board " << board << ": the route of the table";
            ASSERT_EQ(got, expected) << "board " << board << " pair (" << a.x << "," << a.y << ")-(" << b.x
                                     << "," << b.y << ")";
            if (got) {
                ++linkedPairs;
                ASSERT_TRUE(pathIsSound(*play, a, b)) << "board " << board;
            } else {
                ++unlinkedPairs;
                ASSERT_EQ(play->pointLinkCount, 0);
            }
        }
    }
    // Both answers must have been exercised for the comparison to mean anything.
    EXPECT_GT(linkedPairs, 1000);
    EXPECT_GT(unlinkedPairs, 1000);
}

} // namespace
} // namespace boardtest
