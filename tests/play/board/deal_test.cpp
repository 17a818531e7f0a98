// A new board: the level's parameters, the deal and its guarantees.

#include "BoardFixture.h"

namespace boardtest {
namespace {

class DealTest : public BoardTest {};

TEST_F(DealTest, LevelSetsKindsAndShiftMode) {
    struct Case {
        int level, kinds, mode;
    };
    const Case cases[] = {
        {1, 30, 1},  {2, 30, 2},  {6, 30, 6},  {7, 30, 7},  {8, 32, 1},  {14, 32, 7}, {15, 34, 1},
        {21, 34, 7}, {22, 35, 1}, {28, 35, 7}, {29, 36, 1}, {36, 37, 1}, {43, 38, 1}, {50, 39, 1},
        {57, 40, 1}, {63, 40, 7}, {64, 42, 1}, {70, 42, 7}, {71, 43, 1}, {200, 43, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        eng::Director::shared().reset();
        ASSERT_TRUE(startLevel(c.level));
        EXPECT_EQ(play->kindCount, c.kinds);
        EXPECT_EQ(DataHolder::moveType, c.mode);
        EXPECT_EQ(play->timer->getTimePresent(), 600);
        EXPECT_EQ(play->timer->getTimeMax(), 600);
    }
}

TEST_F(DealTest, EveryDealIsFullPairedAndHasAMove) {
    const int levels[] = {1, 8, 15, 22, 29, 36, 43, 50, 57, 64, 71};
    for (unsigned seed = 1; seed <= 33; ++seed) {
        const int level = levels[seed % std::size(levels)];
        SCOPED_TRACE("seed " + std::to_string(seed) + " level " + std::to_string(level));
        eng::Director::shared().reset();
        ASSERT_TRUE(startLevel(level, seed));
        const int kinds = play->kindCount;

        EXPECT_EQ(occupancy(), std::string(128, '1'));
        const std::map<int, int> counts = kindCounts();
        int tiles = 0;
        for (const auto& [kind, count] : counts) {
            tiles += count;
            EXPECT_GE(kind, 0);
            EXPECT_LT(kind, kinds);
            // Pairs go to the kinds in turn: the first 64 mod kinds get one more.
            const int pairs = 64 / kinds + (kind < 64 % kinds ? 1 : 0);
            EXPECT_EQ(count, 2 * pairs) << "kind " << kind;
        }
        EXPECT_EQ(tiles, 128);
        EXPECT_EQ(static_cast<int>(counts.size()), kinds);

        // The hint pair is a real move on the dealt board.
        const Point2 h1 = play->hintPoint1, h2 = play->hintPoint2;
        EXPECT_NE(h1, h2);
        EXPECT_EQ(play->cellSprite(h1)->tag(), play->cellSprite(h2)->tag());
        EXPECT_TRUE(play->isExitsLines(h1, h2));

        // Every face matches its kind once the flips are over.
        for (int c = 0; c < kColumns; ++c) {
            for (int r = 0; r < kRows; ++r) {
                EXPECT_EQ(faceOf(at(c, r)), play->itemNames[static_cast<std::size_t>(at(c, r)->tag())]);
                EXPECT_EQ(at(c, r)->scaleX(), 1.0f);
                EXPECT_EQ(at(c, r)->color(), eng::Color3B::WHITE);
            }
        }
    }
}

TEST_F(DealTest, TheSameSeedDealsTheSameBoard) {
    ASSERT_TRUE(startLevel(3, 99));
    const std::vector<std::string> first = picture();
    eng::Director::shared().reset();
    ASSERT_TRUE(startLevel(3, 99));
    EXPECT_EQ(picture(), first);
    eng::Director::shared().reset();
    ASSERT_TRUE(startLevel(3, 100));
    EXPECT_NE(picture(), first);
}

TEST_F(DealTest, CreateItemCountsFreeCellsColumnByColumn) {
    ASSERT_TRUE(startLevel(1));
    const auto freeAll = [&] {
        for (int c = 0; c < kColumns; ++c) {
            for (int r = 0; r < kRows; ++r) {
                at(c, r)->stopAllActions();
                at(c, r)->setVisible(true);
                at(c, r)->setTag(-1);
            }
        }
    };
    struct Case {
        const char* name;
        std::vector<Point2> taken; // cells given kind 0 before the call
        std::vector<Point2> hidden; // empty cells, never free
        int n;
        Point2 expected; // (-1,-1): nothing changes
    };
    const Case cases[] = {
        {"first free cell", {}, {}, 0, cell(0, 0)},
        {"last free cell", {}, {}, 127, cell(15, 7)},
        {"within a column upward", {}, {}, 5, cell(0, 5)},
        {"into the next column", {}, {}, 8, cell(1, 0)},
        {"taken cells are skipped", {cell(0, 0), cell(0, 1)}, {}, 0, cell(0, 2)},
        {"empty cells are not free", {}, {cell(0, 0), cell(1, 0)}, 7, cell(1, 1)},
        {"no such free cell", {}, {cell(3, 3)}, 127, cell(-1, -1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freeAll();
        for (Point2 p : c.taken) play->cellSprite(p)->setTag(0);
        for (Point2 p : c.hidden) play->cellSprite(p)->setVisible(false);
        const std::string before = occupancy();
        play->createItem(9, c.n);
        int changed = 0;
        for (int col = 0; col < kColumns; ++col) {
            for (int r = 0; r < kRows; ++r) {
                if (at(col, r)->tag() == 9) {
                    ++changed;
                    EXPECT_EQ(cell(col, r), c.expected);
                    EXPECT_GT(at(col, r)->numberOfRunningActions(), 0u) << "the tile flips over";
                }
            }
        }
        EXPECT_EQ(changed, c.expected == cell(-1, -1) ? 0 : 1);
        EXPECT_EQ(occupancy(), before) << "a deal never shows or hides a cell";
    }
    // The flip shows the kind's face at its end.
    freeAll();
    play->createItem(9, 0);
    runSeconds(0.6f);
    EXPECT_EQ(faceOf(at(0, 0)), "item-10");
    EXPECT_EQ(at(0, 0)->scaleX(), 1.0f);
}

TEST_F(DealTest, TheLevelIsReportedToTheHost) {
    struct Case {
        int level;
        const char* text;
    };
    const Case cases[] = {{7, "[\"07\"]"}, {10, "[\"10\"]"}, {1, "[\"01\"]"}, {123, "[\"123\"]"}};
    for (const Case& c : cases) {
        eng::Director::shared().reset();
        host::takeCalls();
        DataHolder::level = c.level;
        startPlay();
        const std::vector<std::string> calls = hostCalls("traceScene");
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.front(), c.text);
    }
}

} // namespace
} // namespace boardtest
