// The per-frame step: what runs in which state, in order.

#include "play/BoardFixture.h"

namespace boardtest {
namespace {

// Needs nothing beyond the board fixture: the test forces a state onto a freshly started level,
// runs a single frame and looks at which clocks moved.
class FrameStepTest : public BoardTest {};

TEST_F(FrameStepTest, EachStateRunsOnlyItsClocks) {
    struct Case {
        const char* what;
        ScenePlay::Status status;
        bool dialogOpen;
        bool lose;
        // Expected after one frame: whether the combo, timer and settle clocks moved, and whether
        // the loss dialog is up.
        bool comboRuns, timerRuns, settleRuns, lossDialog;
    };
    const ScenePlay::Status S = ScenePlay::Status::Intro, C1 = ScenePlay::Status::ChooseFirst,
                            C2 = ScenePlay::Status::ChooseSecond, MV = ScenePlay::Status::Settling;
    // An open dialog outranks settling, and the intro outranks a lost timer: the last row sets
    // lose and still expects no dialog. When time runs out while settling, the three clocks
    // advance even in the frame that opens the loss dialog.
    const Case cases[] = {
        {"level intro", S, false, false, false, false, false, false},
        {"dialog open", C1, true, false, false, false, false, false},
        {"dialog open while settling", MV, true, false, false, false, false, false},
        {"waiting for a first tile", C1, false, false, true, true, false, false},
        {"waiting for a second tile", C2, false, false, true, true, false, false},
        {"settling", MV, false, false, true, true, true, false},
        {"time ran out while settling", MV, false, true, true, true, true, true},
        {"time ran out in the intro", S, false, true, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        eng::Director::shared().reset();
        ASSERT_TRUE(startLevel(1));
        ScenePlayProbe::flow(*play).status = c.status;
        ScenePlayProbe::flow(*play).dialogOpen = c.dialogOpen;
        play->screen().timer->lose = c.lose;
        // 1.0 serves as a mark: the check below asks only whether the frame changed it.
        ScenePlayProbe::flow(*play).sinceLastMatch = 1.0f;
        // Settling starts at 0.1, so one step lifts the clock past the bound checked below; in the
        // other states it starts at -1, well under that bound.
        ScenePlayProbe::flow(*play).settleClock = c.status == MV ? 0.1f : -1.0f;
        const float tick = play->screen().timer->tickElapsed;
        // A lead of five points gives the shown score something to count towards; one frame closes
        // a single point of it.
        DataHolder::score = play->flow().shownScore + 5;
        const int shown = play->flow().shownScore;

        runFrames(1);
        if (!c.lossDialog) { // the loss starts the game over and shows 0 at once
            EXPECT_EQ(play->flow().shownScore, shown + 1) << "the shown score always counts up";
        }
        EXPECT_EQ(play->flow().sinceLastMatch != 1.0f, c.comboRuns);
        EXPECT_EQ(play->screen().timer->tickElapsed != tick, c.timerRuns);
        EXPECT_EQ(play->flow().settleClock > 0.1f, c.settleRuns);
        EXPECT_EQ(play->screen().dialog != nullptr && play->screen().dialog->type() == DialogGame::Type::Lost,
                  c.lossDialog);
        if (c.lossDialog) {
            // From the next frame on the open dialog stops every clock.
            const float combo = play->flow().sinceLastMatch, timer = play->screen().timer->tickElapsed,
                        move = play->flow().settleClock;
            runFrames(1);
            EXPECT_EQ(play->flow().sinceLastMatch, combo);
            EXPECT_EQ(play->screen().timer->tickElapsed, timer);
            EXPECT_EQ(play->flow().settleClock, move);
        }
        play->screen().timer->lose = false;
    }
}

} // namespace
} // namespace boardtest
