// Touches on the board walked through the play states, and the hint.

#include "play/BoardFixture.h"

#include "engine/render/Label.h"

namespace boardtest {
namespace {

// The sounds are compared as exact lists, so these must match the names under which the audio
// layer records them.
const char* const kTouch = "raw/so-touch.mp3";
const char* const kLinkTrue = "raw/so-link-true.mp3";
const char* const kLinkFalse = "raw/so-link-false.mp3";
const char* const kButton = "raw/so-button.mp3";

// A, B kinds 0 and 1; C (kind 2) at (7,3) is boxed in and cannot reach the C at (12,6).
const std::vector<std::string> kBoard = {
    "................", "............C...", "................", "......###.......",
    "......#C#.......", "......###.......", ".....B..........", "AA..............",
};

// Drives a hand-made board through real taps where it can, and through the probe where a state has
// to be forced. Boards are written with the top row first, so the last string is row 0.
class SelectionTest : public BoardTest {
protected:
    void SetUp() override {
        BoardTest::SetUp();
        // Switched on after the base set-up, because the tests read the game's answers from the
        // sounds it plays.
        AudioManager::SOUND_ENABLE = true;
    }
    // Taking the list also empties it, so each call returns the sounds since the one before. Tests
    // call it without using the result to discard earlier sounds.
    static std::vector<std::string> played() { return eng::Audio::shared().takePlayed(); }
};

TEST_F(SelectionTest, TouchesWalkTheStatesAsTheTableSays) {
    ASSERT_TRUE(startLevel(1));
    setBoard(kBoard);
    played();
    // What firstChoice holds while no tile is chosen.
    const Cell none{-1, -1};
    struct Step {
        const char* what;
        // For the two points off the grid, column and row carry screen x and y.
        Cell target; // a cell, or a screen point when `screen`
        bool screen;
        ScenePlay::Status status;
        Cell choice1;
        bool marker;
        std::vector<std::string> sounds;
        // Set to a value above 0 before a refused pair, so that the fall to 0 can be seen.
        int comboBefore; // -1: leave as it is
        int comboAfter;  // -1: not checked
    };
    const ScenePlay::Status C1 = ScenePlay::Status::ChooseFirst, C2 = ScenePlay::Status::ChooseSecond,
                            MV = ScenePlay::Status::Settling;
    // The steps form one sequence: each starts from the state the one before left, so rows cannot
    // be moved or removed alone. A refused second tile clears the choice and does not become the
    // first tile itself; the next row has to tap it again. After the match, firstChoice stays at
    // (0,0) while the marker is already hidden.
    const Step steps[] = {
        {"empty cell", cell(10, 4), false, C1, none, false, {}, -1, -1},
        {"outside the grid", {1262, 300}, true, C1, none, false, {}, -1, -1},
        {"below the grid", {300, 2}, true, C1, none, false, {}, -1, -1},
        {"first tile", cell(0, 0), false, C2, cell(0, 0), true, {kTouch}, -1, -1},
        {"empty cell as second", cell(10, 4), false, C2, cell(0, 0), true, {}, -1, -1},
        {"the same tile again", cell(0, 0), false, C1, none, false, {kLinkFalse}, 4, 0},
        {"first tile", cell(0, 0), false, C2, cell(0, 0), true, {kTouch}, -1, -1},
        {"another kind", cell(5, 1), false, C1, none, false, {kLinkFalse}, 3, 0},
        {"that tile is not chosen instead", cell(5, 1), false, C2, cell(5, 1), true, {kTouch}, -1, -1},
        {"another kind again", cell(7, 3), false, C1, none, false, {kLinkFalse}, -1, 0},
        {"boxed-in tile", cell(7, 3), false, C2, cell(7, 3), true, {kTouch}, -1, -1},
        {"same kind without a path", cell(12, 6), false, C1, none, false, {kLinkFalse}, 2, 0},
        {"first of a linkable pair", cell(0, 0), false, C2, cell(0, 0), true, {kTouch}, -1, -1},
        {"its partner: a match", cell(1, 0), false, MV, cell(0, 0), false, {kLinkTrue}, 0, 1},
        {"touches wait while the board settles", cell(5, 1), false, MV, cell(0, 0), false, {}, -1, 1},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.comboBefore >= 0) ScenePlayProbe::flow(*play).comboLength = s.comboBefore;
        const int scoreBefore = DataHolder::score;
        // An off-grid step uses its pair as a point directly; the others aim at the centre of the
        // cell.
        tapAt(s.screen ? eng::Vec2{static_cast<float>(s.target.column), static_cast<float>(s.target.row)}
                       : play->centreOf(s.target));
        EXPECT_EQ(play->flow().status, s.status);
        EXPECT_EQ(play->flow().firstChoice, s.choice1);
        EXPECT_EQ(play->screen().chooseMarker->isVisible(), s.marker);
        if (s.marker) {
            EXPECT_EQ(play->screen().chooseMarker->position(), play->view().sprite(s.choice1)->position());
        }
        EXPECT_EQ(played(), s.sounds);
        if (s.comboAfter >= 0) {
            EXPECT_EQ(play->flow().comboLength, s.comboAfter);
        }
        // Ten points belong to the matching tap only. The last step is in the settling state too,
        // but plays no sound, so 0 is expected there.
        EXPECT_EQ(DataHolder::score - scoreBefore, s.status == MV && !s.sounds.empty() ? 10 : 0);
    }
    // Matched tiles disappear at once, before the board has settled.
    EXPECT_FALSE(at(0, 0)->isVisible());
    EXPECT_FALSE(at(1, 0)->isVisible());
    // Both choices are kept while settling; the first is cleared only when the wait for a new tile
    // begins.
    EXPECT_EQ(play->flow().secondChoice, cell(1, 0));
    runSeconds(0.7f);
    EXPECT_EQ(play->flow().status, ScenePlay::Status::ChooseFirst);
    EXPECT_EQ(play->flow().firstChoice, none);
}

// Checks what onTouchBegan returns, which is not the same as whether the touch had an effect.
TEST_F(SelectionTest, TouchesAreTakenExceptAfterAMatchOrWhenIgnored) {
    ASSERT_TRUE(startLevel(1));
    struct Case {
        const char* what;
        ScenePlay::Status status;
        bool dialogOpen;
        Cell first; // chosen before the touch when status is CHOOSE_2
        Cell touched;
        bool taken;
        ScenePlay::Status after;
    };
    // Taps on an empty cell, off the grid or during settling return true although nothing changes.
    // A match returns false although it changes the most, as do the touches ignored in the intro
    // and under a dialog.
    const Case cases[] = {
        {"dialog open", ScenePlay::Status::ChooseFirst, true, {}, cell(0, 0), false, ScenePlay::Status::ChooseFirst},
        {"level intro", ScenePlay::Status::Intro, false, {}, cell(0, 0), false, ScenePlay::Status::Intro},
        {"empty cell", ScenePlay::Status::ChooseFirst, false, {}, cell(9, 5), true, ScenePlay::Status::ChooseFirst},
        {"outside", ScenePlay::Status::ChooseFirst, false, {}, cell(16, 2), true, ScenePlay::Status::ChooseFirst},
        {"first tile", ScenePlay::Status::ChooseFirst, false, {}, cell(0, 0), true, ScenePlay::Status::ChooseSecond},
        {"refused second", ScenePlay::Status::ChooseSecond, false, cell(0, 0), cell(5, 1), true,
         ScenePlay::Status::ChooseFirst},
        {"match", ScenePlay::Status::ChooseSecond, false, cell(0, 0), cell(1, 0), false, ScenePlay::Status::Settling},
        {"settling", ScenePlay::Status::Settling, false, {}, cell(5, 1), true, ScenePlay::Status::Settling},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Laid out anew for each row, since the matching row removes tiles.
        setBoard(kBoard);
        ScenePlayProbe::flow(*play).dialogOpen = false;
        ScenePlayProbe::waitForFirstTile(*play);
        if (c.status == ScenePlay::Status::ChooseSecond) {
            // The choice must be in place before takeFirstTile runs, since that call is given no
            // cell of its own.
            ScenePlayProbe::flow(*play).firstChoice = c.first;
            ScenePlayProbe::takeFirstTile(*play);
        }
        // The row's state is forced last, because the calls above set a state of their own.
        ScenePlayProbe::flow(*play).status = c.status;
        ScenePlayProbe::flow(*play).dialogOpen = c.dialogOpen;
        eng::Touch touch;
        touch.location = play->centreOf(c.touched);
        // Start and current location are the same, as for a finger that has just come down.
        touch.startLocation = touch.location;
        EXPECT_EQ(play->onTouchBegan(touch), c.taken);
        EXPECT_EQ(play->flow().status, c.after);
    }
    ScenePlayProbe::flow(*play).dialogOpen = false;
}

TEST_F(SelectionTest, NothingIsTakenDuringTheLevelIntro) {
    DataHolder::level = 1;
    // startPlay is used without the wait of the other tests, so the scene is still in its intro.
    play = startPlay();
    ASSERT_TRUE(play);
    ASSERT_EQ(play->flow().status, ScenePlay::Status::Intro);
    // Discards the sounds of the start; the tap below must add none.
    played();
    tapCell(0, 0);
    EXPECT_EQ(play->flow().status, ScenePlay::Status::Intro);
    EXPECT_EQ(play->flow().firstChoice, Cell(0, 0)) << "the constructor's value stays";
    EXPECT_TRUE(played().empty());
}

TEST_F(SelectionTest, TheBannerIsAskedForOnceWhenTheTwoBottomRowsAreClear) {
    ASSERT_TRUE(startLevel(1));
    struct Case {
        const char* what;
        std::vector<std::string> board;
        bool bannerBefore;
        int calls;
    };
    // The pair sits in the top row, so the board is not empty while rows 0 and 1 are.
    const std::vector<std::string> clear = {"AA..............", "................", "................",
                                            "................", "................", "................",
                                            "................", "................"};
    std::vector<std::string> rowOne = clear;
    // Index 6 of the eight strings is row 1, counted from the bottom.
    rowOne[6][15] = 'B';
    // Gives the tile in row 1 a partner, placed high enough not to count for the rule itself.
    rowOne[0][14] = 'B';
    const Case cases[] = {
        {"rows 0 and 1 clear", clear, false, 1},
        {"a tile in row 1", rowOne, false, 0},
        {"already shown", clear, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setBoard(c.board);
        ScenePlayProbe::flow(*play).bannerShown = c.bannerBefore;
        host::takeCalls();
        // Called twice on purpose: the first call may ask for the banner, the second must see
        // bannerShown and stay quiet.
        ScenePlayProbe::waitForFirstTile(*play);
        ScenePlayProbe::waitForFirstTile(*play);
        const std::vector<std::string> calls = hostCalls("showAdmob");
        EXPECT_EQ(static_cast<int>(calls.size()), c.calls);
        if (!calls.empty()) {
            EXPECT_EQ(calls.front(), "[true]");
        }
        // The flag is never taken back: once true, it stays true whatever the board looks like.
        EXPECT_EQ(play->flow().bannerShown, c.bannerBefore || c.calls > 0);
    }
}

TEST_F(SelectionTest, TheHintButtonSpendsAHintOnlyWhenPlayWaitsForATile) {
    ASSERT_TRUE(startLevel(1));
    struct Case {
        const char* what;
        ScenePlay::Status status;
        int change;
        bool hintAlreadyShown;
        bool shows;
    };
    // A hint is given in either choosing state, provided one is left and none is blinking. Every
    // other row must leave the count, the state and the tiles alone.
    const Case cases[] = {
        {"waiting for a first tile", ScenePlay::Status::ChooseFirst, 1, false, true},
        {"a first tile is chosen", ScenePlay::Status::ChooseSecond, 3, false, true},
        {"no hints left", ScenePlay::Status::ChooseFirst, 0, false, false},
        {"during the level intro", ScenePlay::Status::Intro, 5, false, false},
        {"while the board settles", ScenePlay::Status::Settling, 5, false, false},
        {"while a hint blinks", ScenePlay::Status::ChooseFirst, 5, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setBoard(kBoard);
        ScenePlayProbe::flow(*play).hintBlinking = false;
        ScenePlayProbe::waitForFirstTile(*play);
        // The hint shows the pair found by this search, so the pair is pinned down first; the tile
        // checks below rely on it being (0,0) and (1,0).
        ASSERT_TRUE(ScenePlayProbe::searchMove(*play));
        ASSERT_EQ(play->flow().hintFirst, cell(0, 0));
        ASSERT_EQ(play->flow().hintSecond, cell(1, 0));
        // A real tap, so that there is a chosen tile and a visible marker for the hint to drop.
        if (c.status == ScenePlay::Status::ChooseSecond) tapCell(5, 1);
        ScenePlayProbe::flow(*play).status = c.status;
        // Sets only the flag; no action runs on the tiles, which is why the last row can still
        // expect none.
        ScenePlayProbe::flow(*play).hintBlinking = c.hintAlreadyShown;
        DataHolder::change = c.change;
        // The count was written to DataHolder directly, so the label has to be brought in line by
        // hand.
        play->screen().changeLabel->setString(std::to_string(c.change));
        played();

        play->showHint();
        // The button clicks even when no hint is given.
        EXPECT_EQ(played(), std::vector<std::string>{kButton});
        EXPECT_EQ(play->flow().hintBlinking, c.shows || c.hintAlreadyShown);
        EXPECT_EQ(DataHolder::change, c.shows ? c.change - 1 : c.change);
        EXPECT_EQ(play->screen().changeLabel->string(), std::to_string(DataHolder::change));
        EXPECT_EQ(at(0, 0)->numberOfRunningActions() > 0, c.shows);
        EXPECT_EQ(at(1, 0)->numberOfRunningActions() > 0, c.shows);
        if (c.shows) {
            EXPECT_EQ(play->flow().status, ScenePlay::Status::ChooseFirst) << "any first tile is dropped";
            EXPECT_EQ(play->flow().firstChoice, Cell(-1, -1));
            EXPECT_FALSE(play->screen().chooseMarker->isVisible());
            runSeconds(0.75f); // inside the blink's one-second hold on grey
            EXPECT_EQ(at(0, 0)->color(), (eng::Color3B{166, 166, 166}));
            EXPECT_EQ(at(1, 0)->color(), (eng::Color3B{166, 166, 166}));
        } else {
            EXPECT_EQ(play->flow().status, c.status);
        }
        // Stops the blink, so that its actions are not counted in the next row.
        for (int col = 0; col < 2; ++col) at(col, 0)->stopAllActions();
    }
}

TEST_F(SelectionTest, ChoosingATileStopsTheBlinkButLetsAReshuffleFlipFinish) {
    ASSERT_TRUE(startLevel(1));
    // A board without a move makes the reshuffle necessary and gives the tiles new kinds to turn
    // to.
    fillBoard(noMoveKind);
    ScenePlayProbe::reshuffle(*play); // every tile starts to flip to its new kind
    ScenePlayProbe::waitForFirstTile(*play);
    DataHolder::change = 2;
    play->showHint();
    ASSERT_TRUE(play->flow().hintBlinking);
    // Both animations must be under way on the hint tiles at the same time; otherwise the checks
    // below would prove nothing.
    runFrames(6); // the flips are a few frames in, the blink has begun to darken
    const Cell h1 = play->flow().hintFirst, h2 = play->flow().hintSecond;

    // The first tile chosen is neither hint tile.
    Cell other = cell(0, 0);
    while (other == h1 || other == h2) other.column += 1;
    // The cell was moved right from (0,0) past any hint tile, by two columns at most, so the tap
    // ends the blink without touching the hinted pair.
    tapCell(other.column, other.row);
    EXPECT_FALSE(play->flow().hintBlinking);
    for (Cell h : {h1, h2}) {
        eng::Sprite* tile = play->view().sprite(h);
        // The blink has to restore the colour itself, or the tile would stay as dark as it was
        // when stopped.
        EXPECT_EQ(tile->color(), eng::Color3B::WHITE);
        // Only the blink may be stopped. Stopping everything on the tile would freeze the flip
        // halfway and leave the tile narrowed.
        EXPECT_GT(tile->numberOfRunningActions(), 0u) << "the flip runs on";
    }
    runSeconds(0.6f);
    for (Cell h : {h1, h2}) {
        eng::Sprite* tile = play->view().sprite(h);
        EXPECT_EQ(tile->scaleX(), 1.0f) << "the tile is full width again";
        // The flip ended on the face of the kind the reshuffle put there, so picture and board
        // agree again.
        EXPECT_EQ(faceOf(tile), faceName(board().kind(h)));
        EXPECT_EQ(tile->color(), eng::Color3B::WHITE);
        EXPECT_EQ(tile->numberOfRunningActions(), 0u);
    }
}

} // namespace
} // namespace boardtest
