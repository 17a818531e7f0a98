// The move search's order, which decides the hint pair, and the reshuffle.

#include "BoardFixture.h"
#include "ReferenceSearch.h"

#include <algorithm>
#include <memory>
#include <random>

namespace boardtest {
namespace {

class MoveSearchTest : public BoardTest {};

TEST_F(MoveSearchTest, HintPairFollowsTheSearchOrder) {
    ASSERT_TRUE(startLevel(1));
    struct Case {
        const char* what;
        std::vector<std::string> board;
        bool found;
        Point2 hint1, hint2;
    };
    const Case cases[] = {
        {"neighbours in the bottom row, whatever else links",
         {"................", "................", "................", "................",
          "......BB........", "................", "................", "AA..C.........C."},
         true, cell(0, 0), cell(1, 0)},
        {"column 0 is searched before column 1",
         {"................", "................", "A...............", "................",
          "................", "................", "................", "AA.............A"},
         true, cell(0, 0), cell(0, 5)},
        {"partners column by column, not row by row",
         {"................", "...A............", "................", "................",
          "................", "..A..A..........", "................", "................"},
         true, cell(2, 2), cell(3, 6)},
        {"the lower row's pair comes first",
         {"................", "A...............", "................", "................",
          "A...............", "................", ".....B...B......", "................"},
         true, cell(5, 1), cell(9, 1)},
        {"a pair in rows 1 and 3 is found from the tile in row 1",
         {"................", "................", "................", "................",
          "....A...........", "................", ".......A........", "................"},
         true, cell(7, 1), cell(4, 3)},
        {"a pair of one kind that cannot be joined is passed over",
         {"................", "................", "................", "................",
          ".....J...J......", "BCD.............", "EAF.......A.....", "GHI............."},
         true, cell(5, 3), cell(9, 3)},
        {"no two tiles of one kind",
         {"................", "................", "................", "................",
          "....A...........", "................", ".......B........", "................"},
         false, cell(-1, -1), cell(-1, -1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setBoard(c.board);
        play->hintPoint1 = cell(-1, -1);
        play->hintPoint2 = cell(-1, -1);
        EXPECT_EQ(play->isExitsLineFromItemSame(), c.found);
        EXPECT_EQ(play->hintPoint1, c.hint1);
        EXPECT_EQ(play->hintPoint2, c.hint2);
        if (c.found) {
            // pointLink is left holding the hint pair's path.
            ASSERT_GE(play->pointLinkCount, 2);
            EXPECT_EQ(play->pointLink[0], c.hint1);
            EXPECT_EQ(play->pointLink[static_cast<std::size_t>(play->pointLinkCount - 1)], c.hint2);
        }
    }
}

// The move search written as the plain walk over every cell pair.
bool literalMoveSearch(ScenePlay& p, Point2& h1, Point2& h2) {
    for (int row1 = 0; row1 < kRows; ++row1) {
        for (int column1 = 0; column1 < kColumns; ++column1) {
            const eng::Sprite* first = p.matrix[column1][row1];
            if (!first->isVisible()) continue;
            for (int column2 = 0; column2 < kColumns; ++column2) {
                for (int row2 = row1; row2 < kRows; ++row2) {
                    const eng::Sprite* second = p.matrix[column2][row2];
                    if (second == first || !second->isVisible() || second->tag() != first->tag()) continue;
                    if (p.isExitsLines(cell(column1, row1), cell(column2, row2))) {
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
        if (board % 7 == 3) {
            fillBoard(noMoveKind);
        } else {
            fillBoard([&](int, int) {
                return static_cast<int>(rng() % 100) < density ? static_cast<int>(rng() % kinds) : -1;
            });
        }
        if (oddTags) {
            at(3, 3)->setVisible(true);
            at(3, 3)->setTag(-1);
            at(9, 6)->setVisible(true);
            at(9, 6)->setTag(-1);
        }
        Point2 e1{-5, -5}, e2{-5, -5};
        const bool expected = literalMoveSearch(*play, e1, e2);
        const int expectedCount = play->pointLinkCount;
        const auto expectedLink = play->pointLink;
        const Point2 expectedFrom = play->linkFrom, expectedTo = play->linkTo;
        play->hintPoint1 = play->hintPoint2 = cell(-5, -5);
        ASSERT_EQ(play->isExitsLineFromItemSame(), expected) << "board " << board;
        found += expected ? 1 : 0;
        EXPECT_EQ(play->hintPoint1, e1) << "board " << board;
        EXPECT_EQ(play->hintPoint2, e2) << "board " << board;
        ASSERT_EQ(play->pointLinkCount, expectedCount) << "board " << board;
        for (int i = 0; i < expectedCount; ++i) {
            EXPECT_EQ(play->pointLink[static_cast<std::size_t>(i)], expectedLink[static_cast<std::size_t>(i)]);
        }
        EXPECT_EQ(play->linkFrom, expectedFrom) << "board " << board;
        EXPECT_EQ(play->linkTo, expectedTo) << "board " << board;
    }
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
        if (b >= a) ++b;
        board[static_cast<std::size_t>(kRows - 1 - a % kRows)][static_cast<std::size_t>(a / kRows)] = 'Q';
        board[static_cast<std::size_t>(kRows - 1 - b % kRows)][static_cast<std::size_t>(b / kRows)] = 'Q';
        setBoard(board);
        ASSERT_TRUE(play->isExitsLineFromItemSame()) << a << " " << b;
        EXPECT_LE(play->pointLinkCount, 3) << "at most one turn on an empty board";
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
            for (int p = 0; p < removed; ++p) toHide[p % 30] += 2;
            for (int i : order) {
                int& left = toHide[kinds[static_cast<std::size_t>(i)]];
                if (left > 0) {
                    hidden[static_cast<std::size_t>(i)] = true;
                    --left;
                }
            }
            fillBoard([&](int c, int r) {
                const auto n = static_cast<std::size_t>(c * kRows + r);
                return hidden[n] ? -1 : kinds[n];
            });
        }
        const std::string occupied = occupancy();
        const std::map<int, int> before = kindCounts();
        reference::Occupancy occ{};
        reference::Kinds kinds{};
        const auto snapshot = [&] {
            for (int c = 0; c < kColumns; ++c) {
                for (int r = 0; r < kRows; ++r) {
                    occ[static_cast<std::size_t>(c * kRows + r)] = at(c, r)->isVisible();
                    kinds[static_cast<std::size_t>(c * kRows + r)] = at(c, r)->tag();
                }
            }
        };
        snapshot();
        if (round == 0) {
            ASSERT_FALSE(reference::anyMove(*flood, occ, kinds)) << "the fixture board has no move";
            ASSERT_FALSE(play->isExitsLineFromItemSame());
        }

        play->fixNoMove();
        EXPECT_EQ(occupancy(), occupied);
        EXPECT_EQ(kindCounts(), before);
        snapshot();
        EXPECT_TRUE(reference::anyMove(*flood, occ, kinds));
        ASSERT_TRUE(play->isExitsLineFromItemSame());
        EXPECT_EQ(play->cellSprite(play->hintPoint1)->tag(), play->cellSprite(play->hintPoint2)->tag());
        for (int c = 0; c < kColumns; ++c) {
            for (int r = 0; r < kRows; ++r) {
                if (at(c, r)->isVisible()) {
                    EXPECT_GT(at(c, r)->numberOfRunningActions(), 0u) << "every tile flips, even to its old kind";
                }
            }
        }
        runSeconds(0.6f);
        for (int c = 0; c < kColumns; ++c) {
            for (int r = 0; r < kRows; ++r) {
                if (!at(c, r)->isVisible()) continue;
                EXPECT_EQ(faceOf(at(c, r)), play->itemNames[static_cast<std::size_t>(at(c, r)->tag())]);
            }
        }
    }
}

} // namespace
} // namespace boardtest
