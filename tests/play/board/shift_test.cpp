// The board shift after a match, by mode, and the settle step after it.

#include "play/BoardFixture.h"

namespace boardtest {
namespace {

class ShiftTest : public BoardTest {};

// Lines are written in cell order: a column from row 0 up, a row from
// column 0 rightward. Other lines stay empty.
struct LineCase {
    // As the table below shows, 0 and 1 move nothing, 2 packs columns toward the top and 3 toward
    // row 0, 4 packs rows toward the last column and 5 toward column 0, and 6 and 7 split columns
    // and rows between both ends. The split goes by cell, not by number of tiles: in mode 6,
    // "AB.C..D." becomes "ABC....D" because C is in row 3, still in the lower half.
    int mode;
    bool column; // the line is a column (else a row)
    int index;   // which column or row
    const char* before;
    const char* after;
};

TEST_F(ShiftTest, EachModeClosesGapsTowardItsEndsKeepingTheOrder) {
    ASSERT_TRUE(startLevel(1));
    const LineCase cases[] = {
        {2, true, 4, "A.B.....", "......AB"},
        {3, true, 4, "A.B.....", "AB......"},
        {2, true, 0, "AB.C..D.", "....ABCD"},
        {3, true, 15, ".A..B.CD", "ABCD...."},
        {6, true, 9, "...A.B..", "A......B"},
        {6, true, 9, "AB.C..D.", "ABC....D"},
        {6, true, 2, ".A.BC.D.", "AB....CD"},
        {4, false, 0, "A.B.............", "..............AB"},
        {5, false, 7, "...A......B...C.", "ABC............."},
        {7, false, 3, ".......AB.......", "A..............B"},
        {7, false, 5, "A.B.C.D.E.F.G.H.", "ABCD........EFGH"},
        {4, false, 2, "ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNOP"},
        {1, true, 6, "A.B.....", "A.B....."},
        {0, true, 6, "A.B.....", "A.B....."},
        {2, false, 7, "A.B.............", "A.B............."}, // already at the top of their columns
        {3, false, 4, "A.B.............", "................"}, // each falls to row 0 of its column
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(std::string("mode ") + std::to_string(c.mode) + " " + c.before);
        const int length = c.column ? kRows : kColumns;
        const auto cellOf = [&](int i) { return c.column ? cell(c.index, i) : cell(i, c.index); };
        std::vector<std::string> board(kRows, std::string(kColumns, '.'));
        for (int i = 0; i < length; ++i) {
            const Cell p = cellOf(i);
            // Board strings run from the top row down while the case's characters run from row 0
            // up, hence the flipped row.
            board[static_cast<std::size_t>(kRows - 1 - p.row)][static_cast<std::size_t>(p.column)] = c.before[i];
        }
        setBoard(board);
        DataHolder::moveType = c.mode;
        ScenePlayProbe::startShift(*play);
        // Settling begins for modes 0 and 1 as well, where no tile moves.
        EXPECT_EQ(play->flow().status, ScenePlay::Status::Settling);
        EXPECT_EQ(play->flow().settleClock, 0.0f);

        std::string line;
        for (int i = 0; i < length; ++i) line.push_back(charOf(play->board(), cellOf(i)));
        EXPECT_EQ(line, c.after);
        // Counting over the whole board covers tiles that leave the line: in the last case the row
        // ends up empty, yet both tiles must still exist in row 0.
        int tiles = 0;
        for (const auto& [kind, count] : kindCounts()) tiles += count;
        int expectedTiles = 0;
        for (int i = 0; i < length; ++i) expectedTiles += c.before[i] != '.' ? 1 : 0;
        EXPECT_EQ(tiles, expectedTiles);
    }
}

TEST_F(ShiftTest, ATileSlidesFromItsOldCellShowingItsKind) {
    ASSERT_TRUE(startLevel(1));
    setBoard({"................", "................", "................", "................", "................",
              "................", "................", ".....C.........."});
    DataHolder::moveType = 5; // left
    ScenePlayProbe::startShift(*play);
    // The sprite belongs to the destination cell. It is shown there at once but placed over the
    // old cell, and slides home from that spot.
    eng::Sprite* moved = at(0, 0);
    EXPECT_TRUE(moved->isVisible());
    EXPECT_FALSE(at(5, 0)->isVisible());
    EXPECT_EQ(board().kind(cell(0, 0)), 2);
    EXPECT_EQ(board().kind(cell(5, 0)), 2) << "the emptied cell keeps its kind";
    EXPECT_EQ(faceOf(moved), "item-3") << "the face is the new kind's at once";
    EXPECT_EQ(moved->position(), play->centreOf(cell(5, 0)));
    runSeconds(0.25f); // still waiting
    EXPECT_EQ(moved->position(), play->centreOf(cell(5, 0)));
    // That makes 0.55 seconds in all, so the slide is over before the settle step can act.
    runSeconds(0.3f);
    EXPECT_EQ(moved->position(), play->centreOf(cell(0, 0)));
}

TEST_F(ShiftTest, SettleStepRunsOnceMoreThanPointSixSecondsHavePassed) {
    ASSERT_TRUE(startLevel(1));
    struct Case {
        const char* name;
        std::vector<std::string> board;
        ScenePlay::Status status; // after the settle step
        bool winDialog;
        bool reshuffled;
    };
    const Case cases[] = {
        {"a move is left",
         {"................", "................", "................", "................", "................",
          "................", "................", "AA.............."},
         ScenePlay::Status::ChooseFirst,
         false,
         false},
        {"the board is empty",
         {"................", "................", "................", "................", "................",
          "................", "................", "................"},
         ScenePlay::Status::Settling,
         true,
         false},
        {"no move is left",
         {"................", "................", "................", "................", "................",
          "................", "................", "................"},
         ScenePlay::Status::ChooseFirst,
         false,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh scene for each case, because the win case ends with its dialog open and the
        // status still Settling.
        eng::Director::shared().reset();
        ASSERT_TRUE(startLevel(1));
        if (c.reshuffled) {
            fillBoard(noMoveKind);
        } else {
            setBoard(c.board);
        }
        const std::string occupied = occupancy();
        const std::map<int, int> kinds = kindCounts();
        // With a mode that moves nothing, any change to the board could come only from the settle
        // step. Even a reshuffle must keep the occupied cells and the kinds, so the same checks
        // serve all three cases.
        DataHolder::moveType = 1;
        ScenePlayProbe::startShift(*play);
        // 36 frames of 1/60 s leave the clock at 0.6 or just below it; the
        // settle step needs more than 0.6.
        runFrames(36);
        EXPECT_EQ(play->flow().status, ScenePlay::Status::Settling);
        EXPECT_NE(play->flow().settleClock, -1.0f);
        // The 37th frame brings the clock to about 0.617 seconds. The step then runs and sets the
        // clock to -1, which marks that none is pending.
        runFrames(1);
        EXPECT_EQ(play->flow().settleClock, -1.0f);
        EXPECT_EQ(play->flow().status, c.status);
        EXPECT_EQ(play->screen().dialog != nullptr, c.winDialog);
        if (c.winDialog) {
            EXPECT_EQ(play->screen().dialog->type(), DialogGame::Type::Won);
        }
        EXPECT_EQ(play->toastText() == "NOT MOVE", c.reshuffled);
        EXPECT_EQ(occupancy(), occupied);
        EXPECT_EQ(kindCounts(), kinds);
        // Whether a move was left or the tiles were reshuffled, play must be able to go on. An
        // empty board has no pair to find.
        if (!c.winDialog) {
            EXPECT_TRUE(ScenePlayProbe::searchMove(*play));
        }
    }
}

TEST_F(ShiftTest, TouchesWaitForTheSettleStepEvenWithoutAShift) {
    ASSERT_TRUE(startLevel(1));
    setBoard({"................", "................", "................", "................", "................",
              "................", "....BB..........", "AA.............."});
    DataHolder::moveType = 1;
    tapCell(0, 0);
    tapCell(1, 0);
    ASSERT_EQ(play->flow().status, ScenePlay::Status::Settling);
    // The B pair keeps a move on the board, so settling leads back to ChooseFirst and not to a
    // win. Until then a tap on it must change nothing; the same tap afterwards counts as the first
    // choice.
    tapCell(4, 1);
    EXPECT_EQ(play->flow().status, ScenePlay::Status::Settling);
    EXPECT_TRUE(at(4, 1)->isVisible());
    runSeconds(0.6f);
    EXPECT_EQ(play->flow().status, ScenePlay::Status::ChooseFirst);
    tapCell(4, 1);
    EXPECT_EQ(play->flow().status, ScenePlay::Status::ChooseSecond);
}

} // namespace
} // namespace boardtest
