// A new board: the level's parameters, the deal and its guarantees.

#include "play/BoardFixture.h"

#include "play/board/Deal.h"
#include "play/board/Link.h"

#include <cstdlib>

namespace boardtest {
namespace {

class DealTest : public BoardTest {};

// The rows sit on both sides of the steps in the kind count, such as levels 7 and 8 or 63 and 64.
// The shift mode repeats every seven levels: level 200 gives 199 mod 7 + 1 = 4.
TEST_F(DealTest, LevelSetsKindsAndShiftMode) {
    struct Case {
        int level, kinds, mode;
    };
    const Case cases[] = {
        {1, 30, 1},  {2, 30, 2},  {6, 30, 6},  {7, 30, 7},  {8, 32, 1},  {14, 32, 7},  {15, 34, 1},
        {21, 34, 7}, {22, 35, 1}, {28, 35, 7}, {29, 36, 1}, {36, 37, 1}, {43, 38, 1},  {50, 39, 1},
        {57, 40, 1}, {63, 40, 7}, {64, 42, 1}, {70, 42, 7}, {71, 43, 1}, {200, 43, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        eng::Director::shared().reset();
        ASSERT_TRUE(startLevel(c.level));
        EXPECT_EQ(play->flow().kindsDealt, c.kinds);
        EXPECT_EQ(board::kindsForLevel(c.level), c.kinds);
        EXPECT_EQ(DataHolder::moveType, c.mode);
        EXPECT_EQ(play->screen().timer->getTimePresent(), 600);
        EXPECT_EQ(play->screen().timer->getTimeMax(), 600);
    }
}

// Seeds 1 to 33 pick from eleven levels by remainder, so each level is dealt with three different
// seeds; seed 11 lands on index 0, level 1.
TEST_F(DealTest, EveryDealIsFullPairedAndHasAMove) {
    const int levels[] = {1, 8, 15, 22, 29, 36, 43, 50, 57, 64, 71};
    for (unsigned seed = 1; seed <= 33; ++seed) {
        const int level = levels[seed % std::size(levels)];
        SCOPED_TRACE("seed " + std::to_string(seed) + " level " + std::to_string(level));
        eng::Director::shared().reset();
        ASSERT_TRUE(startLevel(level, seed));
        const int kinds = play->flow().kindsDealt;

        EXPECT_EQ(occupancy(), std::string(128, '1'));
        const std::map<int, int> counts = kindCounts();
        int tiles = 0;
        for (const auto& [kind, count] : counts) {
            tiles += count;
            EXPECT_GE(kind, 0);
            EXPECT_LT(kind, kinds);
            // Pairs go to the kinds in turn: the first 64 mod kinds get one more.
            const int pairs = 64 / kinds + (kind < 64 % kinds ? 1 : 0);
            // With 30 kinds, 64 / 30 is 2 with 4 left over: kinds 0 to 3 have six tiles and the
            // other 26 have four, 24 + 104 = 128.
            EXPECT_EQ(count, 2 * pairs) << "kind " << kind;
        }
        EXPECT_EQ(tiles, 128);
        // Holds because even the largest kind count here, 43, is below the 64 pairs, so no kind
        // goes without one.
        EXPECT_EQ(static_cast<int>(counts.size()), kinds);

        // The hint pair is a real move on the dealt board.
        const Cell h1 = play->flow().hintFirst, h2 = play->flow().hintSecond;
        // Needed first: one cell named twice would trivially match itself in kind.
        EXPECT_NE(h1, h2);
        EXPECT_EQ(board().kind(h1), board().kind(h2));
        EXPECT_TRUE(board::findLink(board(), h1, h2));

        // Every face matches its kind once the flips are over.
        for (int c = 0; c < kColumns; ++c) {
            for (int r = 0; r < kRows; ++r) {
                EXPECT_EQ(faceOf(at(c, r)), faceName(board().kind(cell(c, r))));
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
    // Equality alone would also hold if the deal ignored its seed, so another seed has to give
    // another board.
    ASSERT_TRUE(startLevel(3, 100));
    EXPECT_NE(picture(), first);
}

// A seed whose first rand() picks place `n` among `count`.
unsigned seedPicking(int n, int count) {
    // Tries seeds until one fits, so n must lie in 0 to count - 1 or the loop does not end. The
    // generator is left one draw on, and the caller has to seed it again with the result.
    for (unsigned seed = 1;; ++seed) {
        std::srand(seed);
        if (std::rand() % count == n) return seed;
    }
}

// Works on a bare board without a scene. Numbers run up a column and then into the next, counting
// undealt cells only: with (0,0) and (1,0) empty, column 0 holds numbers 0 to 6, so number 7 is
// (1,1). With one cell empty there are 127 places, 0 to 126, and a draw of 127 finds none.
TEST(Deal, EachKindGoesToTheNthUndealtCellCountedColumnByColumn) {
    struct Case {
        const char* name;
        std::vector<Cell> taken;  // cells already dealt kind 0
        std::vector<Cell> hidden; // empty cells, never undealt
        int n;
        Cell expected; // kNoCell: nothing changes
    };
    const Case cases[] = {
        {"first undealt cell", {}, {}, 0, cell(0, 0)},
        {"last undealt cell", {}, {}, 127, cell(15, 7)},
        {"within a column upward", {}, {}, 5, cell(0, 5)},
        {"into the next column", {}, {}, 8, cell(1, 0)},
        {"dealt cells are skipped", {cell(0, 0), cell(0, 1)}, {}, 0, cell(0, 2)},
        {"empty cells are not undealt", {}, {cell(0, 0), cell(1, 0)}, 7, cell(1, 1)},
        {"no such undealt cell", {}, {cell(3, 3)}, 127, board::kNoCell},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        board::Board b = board::undealtBoard();
        for (Cell p : c.taken) b.setKind(p, 0);
        for (Cell p : c.hidden) b.clear(p);
        const board::Board before = b;
        // The first of 128 kinds is drawn among 128 places, whatever is
        // left; the rest deal "undealt", which leaves their cells undealt.
        std::vector<int> kinds(128, board::kUndealt);
        // Kind 9 appears nowhere else on the board, where the taken cells hold 0, so wherever it
        // turns up it came from the first draw.
        kinds[0] = 9;
        std::srand(seedPicking(c.n, 128));
        const std::vector<board::Dealt> dealt = board::deal(b, kinds);
        if (c.expected == board::kNoCell) {
            // The later draws may still leave entries in the list, so only the absence of kind 9
            // is required. The emptiness test has to come first, as front() needs an element.
            EXPECT_TRUE(dealt.empty() || dealt.front().kind != 9);
            for (int n = 0; n < board::kCells; ++n) EXPECT_NE(b.kind(board::cellAt(n)), 9);
        } else {
            ASSERT_FALSE(dealt.empty());
            EXPECT_EQ(dealt.front().cell, c.expected);
            EXPECT_EQ(dealt.front().kind, 9);
            EXPECT_EQ(b.kind(c.expected), 9);
        }
        // Compared with the copy made after the case's own cells were emptied, so those cells must
        // stay empty too.
        for (int n = 0; n < board::kCells; ++n) {
            EXPECT_EQ(b.hasTile(board::cellAt(n)), before.hasTile(board::cellAt(n)))
                << "a deal never adds or takes a tile";
        }
    }
}

// A list of one kind leaves one place to draw from, so the tile lands on (0,0) without a chosen
// seed. The board holds the kind at once, while the sprite's face is read only after 0.6 s, when
// the flip has ended. Face names count from one: kind 9 shows item-10.
TEST_F(DealTest, ADealtTileFlipsOverToItsFace) {
    ASSERT_TRUE(startLevel(1));
    board::Board undealt = board::undealtBoard();
    ScenePlayProbe::setBoard(*play, undealt);
    ScenePlayProbe::dealKinds(*play, {9});
    EXPECT_GT(at(0, 0)->numberOfRunningActions(), 0u) << "the tile flips over";
    EXPECT_EQ(board().kind(cell(0, 0)), 9) << "the kind counts at once";
    runSeconds(0.6f);
    EXPECT_EQ(faceOf(at(0, 0)), "item-10");
    EXPECT_EQ(at(0, 0)->scaleX(), 1.0f);
}

// The number is padded to two digits and longer ones are left whole: 7 becomes 07, 123 stays 123.
TEST_F(DealTest, TheLevelIsReportedToTheHost) {
    struct Case {
        int level;
        const char* text;
    };
    const Case cases[] = {{7, "[\"07\"]"}, {10, "[\"10\"]"}, {1, "[\"01\"]"}, {123, "[\"123\"]"}};
    for (const Case& c : cases) {
        eng::Director::shared().reset();
        // Drains what the previous case recorded, so that the first traceScene call read below
        // belongs to this level. The level itself must be set before play starts.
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
