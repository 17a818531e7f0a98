// The move search's order, which decides the hint pair, and the reshuffle.

#include "play/BoardFixture.h"
#include "ReferenceSearch.h"

#include "play/board/Moves.h"

#include <algorithm>
#include <memory>
#include <random>

namespace boardtest {
namespace {

// Checks the order in which the move search visits tile pairs, and what a reshuffle leaves behind.
// The first tile is sought row by row from the bottom, its partner column by column, and the first
// pair that can be linked becomes the hint pair, stored in the flow together with its path.
// Hand-drawn boards pin that order down, then random ones compare it with a plain walk over the
// cells. The reshuffle is judged by a separate reference search as well as by the scene's own, so
// one mistake cannot hide in both.
class MoveSearchTest : public BoardTest {};

TEST_F(MoveSearchTest, HintPairFollowsTheSearchOrder) {
    ASSERT_TRUE(startLevel(1));
    struct Case {
        const char* what;
        std::vector<std::string> board;
        bool found;
        Cell hint1, hint2;
    };
    // Pictures are written top row first, so the last string is row 0. In the third case the
    // search starts from the A at (2,2), the lowest and leftmost; (3,6) wins over (5,2) because
    // column 3 is searched before column 5, though its row is higher.
    const Case cases[] = {
        {"neighbours in the bottom row, whatever else links",
         {"................", "................", "................", "................", "......BB........",
          "................", "................", "AA..C.........C."},
         true,
         cell(0, 0),
         cell(1, 0)},
        {"column 0 is searched before column 1",
         {"................", "................", "A...............", "................", "................",
          "................", "................", "AA.............A"},
         true,
         cell(0, 0),
         cell(0, 5)},
        {"partners column by column, not row by row",
         {"................", "...A............", "................", "................", "................",
          "..A..A..........", "................", "................"},
         true,
         cell(2, 2),
         cell(3, 6)},
        {"the lower row's pair comes first",
         {"................", "A...............", "................", "................", "A...............",
          "................", ".....B...B......", "................"},
         true,
         cell(5, 1),
         cell(9, 1)},
        {"a pair in rows 1 and 3 is found from the tile in row 1",
         {"................", "................", "................", "................", "....A...........",
          "................", ".......A........", "................"},
         true,
         cell(7, 1),
         cell(4, 3)},
        {"a pair of one kind that cannot be joined is passed over",
         {"................", "................", "................", "................", ".....J...J......",
          "BCD.............", "EAF.......A.....", "GHI............."},
         true,
         cell(5, 3),
         cell(9, 3)},
        {"no two tiles of one kind",
         {"................", "................", "................", "................", "....A...........",
          "................", ".......B........", "................"},
         false,
         cell(-1, -1),
         cell(-1, -1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setBoard(c.board);
        // The hints start at (-1,-1), which is also what the case without a pair expects, so a
        // failed search must leave them as they were.
        ScenePlayProbe::flow(*play).hintFirst = cell(-1, -1);
        ScenePlayProbe::flow(*play).hintSecond = cell(-1, -1);
        EXPECT_EQ(ScenePlayProbe::searchMove(*play), c.found);
        EXPECT_EQ(play->flow().hintFirst, c.hint1);
        EXPECT_EQ(play->flow().hintSecond, c.hint2);
        if (c.found) {
            // The link shown is the hint pair's path.
            ASSERT_TRUE(play->flow().link);
            // A path holds at least its two ends. Stopping here also keeps count - 1 a valid index
            // below.
            ASSERT_GE(play->flow().link->count, 2);
            EXPECT_EQ(play->flow().link->points[0], c.hint1);
            EXPECT_EQ(play->flow().link->points[static_cast<std::size_t>(play->flow().link->count - 1)], c.hint2);
            // The board's own search must name the same pair in the same order as the scene's, not
            // merely some pair that links.
            const std::optional<board::Move> move = board::findMove(play->board());
            ASSERT_TRUE(move);
            EXPECT_EQ(move->first, c.hint1);
            EXPECT_EQ(move->second, c.hint2);
        } else {
            EXPECT_FALSE(board::findMove(play->board()));
        }
    }
}

// The move search written as the plain walk over every cell pair.
bool literalMoveSearch(const board::Board& b, Cell& h1, Cell& h2) {
    for (int row1 = 0; row1 < kRows; ++row1) {
        for (int column1 = 0; column1 < kColumns; ++column1) {
            const Cell first = cell(column1, row1);
            if (!b.hasTile(first)) continue;
            for (int column2 = 0; column2 < kColumns; ++column2) {
                // Starting at row1 loses nothing: a partner in a lower row was already tried when
                // that tile was the first. Columns stay the outer loop, since swapping the two
                // loops would change which partner is met first and so the expected hint.
                for (int row2 = row1; row2 < kRows; ++row2) {
                    const Cell second = cell(column2, row2);
                    if (second == first || !b.hasTile(second) || b.kind(second) != b.kind(first)) continue;
                    if (board::findLink(b, first, second)) {
                        h1 = cell(column1, row1);
                        h2 = cell(column2, row2);
                        return true;
                    }
                }
            }
        }
    }
    return false;
}

TEST_F(MoveSearchTest, FindsThePairThePlainWalkFinds) {
    ASSERT_TRUE(startLevel(1));
    std::mt19937 rng(31337);
    int found = 0;
    for (int board = 0; board < 300; ++board) {
        // Few kinds on dense boards make many candidate pairs; odd tags (a
        // deal in progress) must keep the order too.
        const int density = 30 + static_cast<int>(rng() % 71);
        const int kinds = 1 + static_cast<int>(rng() % 40);
        const bool oddTags = board % 10 == 0;
        // Boards 3, 10, 17 and so on, 43 of the 300, use the fixture's layout without a move, so
        // the failing search is exercised too and not left to chance.
        if (board % 7 == 3) {
            fillBoard(noMoveKind);
        } else {
            fillBoard([&](int, int) {
                return static_cast<int>(rng() % 100) < density ? static_cast<int>(rng() % kinds) : -1;
            });
        }
        // Both cells get the same tag, so they also count as a candidate pair for the walk.
        if (oddTags) {
            ScenePlayProbe::board(*play).place(cell(3, 3), board::kUndealt);
            ScenePlayProbe::board(*play).place(cell(9, 6), board::kUndealt);
        }
        // Both searches start from the same impossible cell. If neither finds a pair, the
        // comparisons below still hold only when the scene's search left its hints untouched.
        Cell e1{-5, -5}, e2{-5, -5};
        const bool expected = literalMoveSearch(play->board(), e1, e2);
        ScenePlayProbe::flow(*play).hintFirst = ScenePlayProbe::flow(*play).hintSecond = cell(-5, -5);
        ASSERT_EQ(ScenePlayProbe::searchMove(*play), expected) << "board " << board;
        found += expected ? 1 : 0;
        EXPECT_EQ(play->flow().hintFirst, e1) << "board " << board;
        EXPECT_EQ(play->flow().hintSecond, e2) << "board " << board;
        if (expected) {
            // The whole route is compared, from first to second, not just its ends.
            EXPECT_EQ(play->flow().link, board::findLink(play->board(), e1, e2)) << "board " << board;
        } else {
            EXPECT_FALSE(play->flow().link) << "board " << board;
        }
    }
    // These bounds keep the comparison meaningful: with nearly all boards solvable or nearly all
    // stuck, one of the two outcomes would hardly be tested.
    EXPECT_GT(found, 100);
    EXPECT_LT(found, 290) << "some boards must have no move";
}

TEST_F(MoveSearchTest, TwoTilesLeftAlwaysMakeAMove) {
    ASSERT_TRUE(startLevel(1));
    std::mt19937 rng(5);
    for (int i = 0; i < 200; ++i) {
        std::vector<std::string> board(kRows, std::string(kColumns, '.'));
        const int a = static_cast<int>(rng() % 128);
        int b = static_cast<int>(rng() % 127);
        // Skipping over a gives two different cells with equal chances: with a = 5, a drawn 5
        // becomes 6 and a drawn 126 becomes 127. Below, a = 13 stands for column 1, row 5, which
        // is the third string from the top.
        if (b >= a) ++b;
        board[static_cast<std::size_t>(kRows - 1 - a % kRows)][static_cast<std::size_t>(a / kRows)] = 'Q';
        board[static_cast<std::size_t>(kRows - 1 - b % kRows)][static_cast<std::size_t>(b / kRows)] = 'Q';
        setBoard(board);
        ASSERT_TRUE(ScenePlayProbe::searchMove(*play)) << a << " " << b;
        ASSERT_TRUE(play->flow().link);
        // Three points are the two ends and one corner. Nothing else is on the board to force a
        // longer way round.
        EXPECT_LE(play->flow().link->count, 3) << "at most one turn on an empty board";
    }
}

TEST_F(MoveSearchTest, ReshuffleKeepsCellsAndKindsAndEndsWithAMove) {
    ASSERT_TRUE(startLevel(1));
    std::mt19937 rng(77);
    auto flood = std::make_unique<reference::TurnFlood>();
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        if (round == 0) {
            fillBoard(noMoveKind);
        } else {
            // Mid-game boards: a random set of pairs removed from a full board.
            std::vector<int> kinds;
            // The 64 pairs use kinds 0 to 29: kinds 0 to 3 get three pairs each, the others two,
            // so each kind has at least four tiles.
            for (int i = 0; i < 64; ++i) kinds.push_back(i % 30), kinds.push_back(i % 30);
            std::shuffle(kinds.begin(), kinds.end(), rng);
            const int removed = static_cast<int>(rng() % 60);
            std::vector<int> order(128);
            for (int i = 0; i < 128; ++i) order[static_cast<std::size_t>(i)] = i;
            std::shuffle(order.begin(), order.end(), rng);
            // Hide both cells of `removed` pairs: the kinds at the first
            // positions of each kind's list.
            std::vector<bool> hidden(128, false);
            std::map<int, int> toHide;
            // Tiles are hidden in twos per kind, so the kinds left still pair up. At the most, 59
            // pairs, kinds 0 to 28 lose four tiles and kind 29 loses two; no quota exceeds what a
            // kind has, and ten tiles remain.
            for (int p = 0; p < removed; ++p) toHide[p % 30] += 2;
            for (int i : order) {
                int& left = toHide[kinds[static_cast<std::size_t>(i)]];
                if (left > 0) {
                    hidden[static_cast<std::size_t>(i)] = true;
                    --left;
                }
            }
            fillBoard([&](int c, int r) {
                // The index runs up each column in turn, the same numbering the snapshot below
                // uses.
                const auto n = static_cast<std::size_t>(c * kRows + r);
                return hidden[n] ? -1 : kinds[n];
            });
        }
        const std::string occupied = occupancy();
        const std::map<int, int> before = kindCounts();
        reference::Occupancy occ{};
        reference::Kinds kinds{};
        // Copies the live board into the reference search's arrays. It has to run again after the
        // reshuffle, or the reference would judge the old layout.
        const auto snapshot = [&] {
            for (int c = 0; c < kColumns; ++c) {
                for (int r = 0; r < kRows; ++r) {
                    occ[static_cast<std::size_t>(c * kRows + r)] = board().hasTile(cell(c, r));
                    kinds[static_cast<std::size_t>(c * kRows + r)] = board().kind(cell(c, r));
                }
            }
        };
        snapshot();
        if (round == 0) {
            // Only the first round is known to be stuck. The random boards may or may not have a
            // move, and the reshuffle must keep its promises in both cases.
            ASSERT_FALSE(reference::anyMove(*flood, occ, kinds)) << "the fixture board has no move";
            ASSERT_FALSE(ScenePlayProbe::searchMove(*play));
        }

        ScenePlayProbe::reshuffle(*play);
        EXPECT_EQ(occupancy(), occupied);
        EXPECT_EQ(kindCounts(), before);
        snapshot();
        EXPECT_TRUE(reference::anyMove(*flood, occ, kinds));
        ASSERT_TRUE(ScenePlayProbe::searchMove(*play));
        EXPECT_EQ(board().kind(play->flow().hintFirst), board().kind(play->flow().hintSecond));
        for (int c = 0; c < kColumns; ++c) {
            for (int r = 0; r < kRows; ++r) {
                if (at(c, r)->isVisible()) {
                    EXPECT_GT(at(c, r)->numberOfRunningActions(), 0u) << "every tile flips, even to its old kind";
                }
            }
        }
        // Faces are compared once the flips have had time to finish, since the board holds the new
        // kinds before the sprites show them.
        runSeconds(0.6f);
        for (int c = 0; c < kColumns; ++c) {
            for (int r = 0; r < kRows; ++r) {
                if (!at(c, r)->isVisible()) continue;
                EXPECT_EQ(faceOf(at(c, r)), faceName(board().kind(cell(c, r))));
            }
        }
    }
}

} // namespace
} // namespace boardtest
