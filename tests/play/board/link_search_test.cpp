// The link path search: which path is reported, in which order of routes,
// and agreement with an independent breadth-first search.

#include "play/BoardFixture.h"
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

// Paths are compared as text so that a failure prints both routes in full. No link gives an empty
// string.
std::string pathText(const std::optional<board::LinkPath>& path) {
    std::ostringstream out;
    if (path) {
        for (Cell q : *path) out << "(" << q.column << "," << q.row << ")";
    }
    return out.str();
}

// Uses the same format as the overload above, so an expected list can be compared with a search
// result; an empty list reads like no link.
std::string pathText(const std::vector<Cell>& path) {
    std::ostringstream out;
    for (Cell q : path) out << "(" << q.column << "," << q.row << ")";
    return out.str();
}

// Each board leaves the wanted route open while the routes tried earlier are shut, so the result
// shows the order as well as the path. In the left column case both tiles are in column 1 with
// (1,3) between them. Rows 1 to 4 all fail on that tile, column 1 itself fails too, and the walk
// to the left then finds column 0 clear.
TEST(LinkSearch, ReportsTheFirstOpenRouteInTheGamesOrder) {
    struct Case {
        const char* name;
        std::vector<std::string> board;
        Cell a, b;
        std::vector<Cell> path; // empty: no link
    };
    const Case cases[] = {
        {"neighbours are straight", kFull, cell(3, 2), cell(4, 2), {cell(3, 2), cell(4, 2)}},
        {"left column route (step c) when the column is blocked",
         {"...#############", "...#############", "...#############", "...#############", ".#.#############",
          "...#############", "...#############", "...#############"},
         cell(1, 1),
         cell(1, 5),
         {cell(1, 1), cell(0, 1), cell(0, 5), cell(1, 5)}},
        {"first column between the tiles has one turn",
         {"................", "................", "................", ".....#..........", "................",
          "..#.............", "................", "................"},
         cell(2, 2),
         cell(5, 4),
         {cell(2, 2), cell(2, 4), cell(5, 4)}},
        {"the same pair the other way round",
         {"................", "................", "................", ".....#..........", "................",
          "..#.............", "................", "................"},
         cell(5, 4),
         cell(2, 2),
         {cell(5, 4), cell(2, 4), cell(2, 2)}},
        {"full board: through row -1",
         kFull,
         cell(3, 0),
         cell(9, 0),
         {cell(3, 0), cell(3, -1), cell(9, -1), cell(9, 0)}},
        {"full board: through column -1",
         kFull,
         cell(0, 4),
         cell(0, 6),
         {cell(0, 4), cell(-1, 4), cell(-1, 6), cell(0, 6)}},
        {"full board: round the corner takes three turns", kFull, cell(3, 0), cell(0, 5), {}},
        {"full board: through column 16",
         kFull,
         cell(15, 1),
         cell(15, 6),
         {cell(15, 1), cell(16, 1), cell(16, 6), cell(15, 6)}},
        {"full board: through row 8",
         kFull,
         cell(2, 7),
         cell(12, 7),
         {cell(2, 7), cell(2, 8), cell(12, 8), cell(12, 7)}},
        {"row between the tiles (step b) when every column between is shut",
         {"................", "................", "..#.............", "................", "................",
          "...#............", "................", "................"},
         cell(2, 2),
         cell(5, 5),
         {cell(2, 2), cell(2, 3), cell(5, 3), cell(5, 5)}},
        {"right column route (step d) when the left is shut",
         {"................", "................", ".#..............", "................", ".#..............",
          "................", "##..............", "................"},
         cell(1, 1),
         cell(1, 5),
         {cell(1, 1), cell(2, 1), cell(2, 5), cell(1, 5)}},
        {"row route below (step e) for a blocked row",
         {"................", "................", "................", "................", ".....#.#.#......",
          "................", "................", "................"},
         cell(5, 3),
         cell(9, 3),
         {cell(5, 3), cell(5, 2), cell(9, 2), cell(9, 3)}},
        {"row route above (step f) when below is shut",
         {"................", "................", "................", "................", ".....#.#.#......",
          ".....#..........", "................", "................"},
         cell(5, 3),
         cell(9, 3),
         {cell(5, 3), cell(5, 4), cell(9, 4), cell(9, 3)}},
        {"straight through empty cells", kEmpty, cell(4, 6), cell(4, 0), {cell(4, 6), cell(4, 0)}},
        {"boxed in",
         {"................", "................", "................", "....###.........", "....#A#.........",
          "....###.........", "................", "..A............."},
         cell(5, 3),
         cell(2, 0),
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> board = c.board;
        // The two ends are tiles whatever the picture says.
        board[static_cast<std::size_t>(kRows - 1 - c.a.row)][static_cast<std::size_t>(c.a.column)] = 'A';
        board[static_cast<std::size_t>(kRows - 1 - c.b.row)][static_cast<std::size_t>(c.b.column)] = 'A';
        const std::optional<board::LinkPath> link = board::findLink(boardOf(board), c.a, c.b);
        // Checked apart from the text, because a link without points would print the same empty
        // string as no link.
        EXPECT_EQ(link.has_value(), !c.path.empty());
        EXPECT_EQ(pathText(link), pathText(c.path));
    }
}

// On a full board each grid cell is an obstacle, so a segment reported open proves that its ends
// and the ring were left out of the test.
TEST(LinkSearch, StraightSegmentsIgnoreTheirEndsAndTheRing) {
    const board::Board full = boardOf(kFull);
    struct Case {
        Cell a, b;
        bool open;
    };
    const Case cases[] = {
        {cell(3, 2), cell(3, 2), true},                                       // a point is open
        {cell(3, 2), cell(3, 3), true},                                       // neighbours: nothing between
        {cell(3, 2), cell(3, 4), false},                                      // (3,3) between
        {cell(3, 4), cell(3, 2), false},   {cell(-1, -1), cell(-1, 8), true}, // the ring never blocks
        {cell(-1, 3), cell(16, 3), false},                                    // across the grid through row 3
        {cell(4, -1), cell(4, 0), true},   {cell(2, 2), cell(3, 3), false},   // not on one line
    };
    for (const Case& c : cases) {
        EXPECT_EQ(board::clearBetween(full, c.a, c.b), c.open)
            << c.a.column << "," << c.a.row << " " << c.b.column << "," << c.b.row;
    }
}

// The board's occupancy as the reference search reads it.
reference::Occupancy occupancyOf(const board::Board& b) {
    // The reference search numbers cells as column * 8 + row and the copy goes index by index, so
    // cellAt must use the same order.
    reference::Occupancy occ{};
    for (int n = 0; n < board::kCells; ++n) occ[static_cast<std::size_t>(n)] = b.hasTile(board::cellAt(n));
    return occ;
}

// A reported path must start at a, end at b, have at most two turns, make
// a real turn at every corner and run only through empty cells or the ring.
::testing::AssertionResult pathIsSound(const board::Board& b, const board::LinkPath& path, Cell from, Cell to) {
    // Judges a path by the board's tiles alone, without calling the game's segment test. The two
    // cells must differ, since a path of one point is rejected.
    const int n = path.count;
    if (n < 2 || n > 4) return ::testing::AssertionFailure() << n << " points";
    const auto pt = [&](int i) { return path.points[static_cast<std::size_t>(i)]; };
    if (pt(0) != from || pt(n - 1) != to) return ::testing::AssertionFailure() << "ends " << pathText(path);
    // Unlike the search, this makes no exception for the two ends: they hold tiles, but only
    // corners and the cells between points are asked about. One step outside the grid is allowed,
    // two are not.
    const auto passable = [&](Cell q) {
        if (q.column < -1 || q.column > kColumns || q.row < -1 || q.row > kRows) return false;
        return !b.hasTile(q);
    };
    for (int i = 1; i < n - 1; ++i) {
        if (!passable(pt(i))) return ::testing::AssertionFailure() << "corner on a tile " << pathText(path);
    }
    for (int i = 0; i + 1 < n; ++i) {
        const Cell p = pt(i), q = pt(i + 1);
        // Has to come before the walk below, which steps by signs: from (2,2) towards (5,4) it
        // would go (3,3), (4,4), (5,5) and miss its goal.
        if (p.column != q.column && p.row != q.row)
            return ::testing::AssertionFailure() << "diagonal " << pathText(path);
        if (p == q) return ::testing::AssertionFailure() << "repeated point " << pathText(path);
        const int dx = q.column > p.column ? 1 : (q.column < p.column ? -1 : 0);
        const int dy = q.row > p.row ? 1 : (q.row < p.row ? -1 : 0);
        // Starts one cell after p and stops before q, so neither point is tested here. From (3,-1)
        // to (9,-1) it visits columns 4 to 8; between neighbours it visits nothing.
        for (Cell r{p.column + dx, p.row + dy}; r != q; r = Cell{r.column + dx, r.row + dy}) {
            if (!passable(r)) return ::testing::AssertionFailure() << "runs over a tile " << pathText(path);
        }
        // Points are distinct and segments straight by now, so comparing rows is enough to tell
        // the direction. Two segments of the same direction would mean a corner without a turn, or
        // a path that doubles back.
        if (i > 0) {
            const Cell before = pt(i - 1);
            const bool wasHorizontal = before.row == p.row;
            const bool isHorizontal = p.row == q.row;
            if (wasHorizontal == isHorizontal)
                return ::testing::AssertionFailure() << "no turn " << pathText(path);
        }
    }
    return ::testing::AssertionSuccess();
}

// Every route of the game's order tried in full, without the search's
// shortcuts: the path the game must report, or none.
std::vector<Cell> literalRoute(const board::Board& b, Cell from, Cell to) {
    // Relies on the game's own clearBetween, so a mistake in that function would not show by
    // comparison with this route; the breadth-first search and pathIsSound cover it. The caller
    // must pass two different cells.
    if (board::clearBetween(b, from, to)) return {from, to};
    const auto passable = [&](Cell c) { return !b.hasTile(c) || c == from || c == to; };
    const auto open = [&](Cell c1, Cell c2) {
        return passable(c1) && passable(c2) && board::clearBetween(b, c1, from) &&
               board::clearBetween(b, c1, c2) && board::clearBetween(b, c2, to);
    };
    const int minX = std::min(from.column, to.column), maxX = std::max(from.column, to.column);
    const int minY = std::min(from.row, to.row), maxY = std::max(from.row, to.row);
    std::vector<std::pair<Cell, Cell>> routes;
    const auto column = [&](int c) { routes.emplace_back(cell(c, from.row), cell(c, to.row)); };
    const auto row = [&](int r) { routes.emplace_back(cell(from.column, r), cell(to.column, r)); };
    // The order of these six loops is the expected order of routes. The lowest column and row are
    // listed twice, which changes nothing because the first open entry wins.
    for (int c = minX; c < maxX; ++c) column(c);
    for (int r = minY; r < maxY; ++r) row(r);
    // Runs to the ring without stopping at a tile: routes beyond one fail in open anyway, since
    // their arm would cross it. That makes this a check on the search stopping early.
    for (int c = minX; c >= -1; --c) column(c);
    for (int c = maxX; c <= 16; ++c) column(c);
    for (int r = minY; r >= -1; --r) row(r);
    for (int r = maxY; r <= 8; ++r) row(r);
    for (const auto& [c1, c2] : routes) {
        if (!open(c1, c2)) continue;
        std::vector<Cell> out;
        for (Cell q : {from, c1, c2, to}) {
            // A corner that falls on an end is left out, so a route with one turn has three
            // points, as in the table above.
            if (std::find(out.begin(), out.end(), q) == out.end()) out.push_back(q);
        }
        return out;
    }
    return {};
}

// Compares findLink with two other answers: literalRoute for the exact path, and the turn-counting
// flood for whether a link exists at all. An error in the route table shared with literalRoute
// would still show up against the flood.
TEST(LinkSearch, AgreesWithABreadthFirstSearchOnRandomBoards) {
    // A fixed seed, and plain remainders instead of library distributions, give the same boards on
    // each run, so a reported board number can be found again.
    std::mt19937 rng(20240611);
    // One object serves the whole test; each run refills its tables, so nothing carries over
    // between pairs.
    auto flood = std::make_unique<reference::TurnFlood>();
    int linkedPairs = 0, unlinkedPairs = 0;
    for (int board = 0; board < 400; ++board) {
        // Densities from nearly empty to full, so both answers occur often.
        const int density = static_cast<int>(rng() % 101);
        std::vector<std::string> picture(kRows, std::string(kColumns, '.'));
        // A density of 0 leaves the board empty and 100 fills it, as the draw lies in 0 to 99.
        for (auto& line : picture) {
            for (char& ch : line) ch = static_cast<int>(rng() % 100) < density ? '#' : '.';
        }
        const board::Board b = boardOf(picture);
        const reference::Occupancy occ = occupancyOf(b);
        std::vector<Cell> tiles;
        for (int c = 0; c < kColumns; ++c) {
            for (int r = 0; r < kRows; ++r) {
                if (occ[static_cast<std::size_t>(c * kRows + r)]) tiles.push_back(cell(c, r));
            }
        }
        // Also keeps the remainders below from dividing by zero on an empty list.
        if (tiles.size() < 2) continue;
        for (int pair = 0; pair < 40; ++pair) {
            const Cell from = tiles[rng() % tiles.size()];
            const Cell to = tiles[rng() % tiles.size()];
            // One cell drawn twice is no pair: it has no route with two ends.
            if (from == to) continue;
            const bool expected = reference::linked(*flood, occ, {from.column, from.row}, {to.column, to.row});
            const std::optional<board::LinkPath> got = board::findLink(b, from, to);
            // The route comes first, as the strictest check. It stops the test at the first
            // mismatch, so one broken rule does not print thousands of failures.
            ASSERT_EQ(pathText(got), pathText(literalRoute(b, from, to)))
                << "board " << board << ": the route of the table";
            ASSERT_EQ(got.has_value(), expected) << "board " << board << " pair (" << from.column << ","
                                                 << from.row << ")-(" << to.column << "," << to.row << ")";
            if (got) {
                ++linkedPairs;
                // Reached only with a link, and looks at the path itself: equal text and an
                // agreeing yes or no do not show that it keeps off the tiles.
                ASSERT_TRUE(pathIsSound(b, *got, from, to)) << "board " << board;
            } else {
                ++unlinkedPairs;
            }
        }
    }
    // Both answers must have been exercised for the comparison to mean anything.
    EXPECT_GT(linkedPairs, 1000);
    EXPECT_GT(unlinkedPairs, 1000);
}

} // namespace
} // namespace boardtest
