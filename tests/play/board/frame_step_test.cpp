// The per-frame step: what runs in which state, in order.

#include "BoardFixture.h"

namespace boardtest {
namespace {

class FrameStepTest : public BoardTest {};

// Each row forces a state onto a running level, notes the clocks, runs a single frame and checks
// which of them changed. An expired timer leads to the loss dialog while settling but not in the
// intro, and an open dialog holds the clocks in either state it is paired with.
TEST_F(FrameStepTest, EachStateRunsOnlyItsClocks) {
    struct Case {
        const char* what;
        ScenePlay::StatusGame status;
        bool dialogOpen;
        bool lose;
        bool comboRuns, timerRuns, settleRuns, lossDialog;
    };
    const ScenePlay::StatusGame S = ScenePlay::STATUS_START, C1 = ScenePlay::STATUS_CHOOSE_1,
                                C2 = ScenePlay::STATUS_CHOOSE_2, MV = ScenePlay::STATUS_MOVE;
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
        play->status = c.status;
        play->dialogOpen = c.dialogOpen;
        play->timer->lose = c.lose;
        // Known start values: a combo time other than 1 means that clock ran. The settling clock
        // counts up from 0.1, and outside settling it starts at -1, so it cannot pass the 0.1 test
        // by accident.
        play->comboTime = 1.0f;
        play->moveTime = c.status == MV ? 0.1f : -1.0f;
        const float tick = play->timer->tickElapsed;
        // Five points of lead leave the counter room to move; one frame closes one of them.
        DataHolder::score = play->displayedScore + 5;
        const int shown = play->displayedScore;

        runFrames(1);
        if (!c.lossDialog) { // the loss starts the game over and shows 0 at once
            EXPECT_EQ(play->displayedScore, shown + 1) << "the shown score always counts up";
        }
        EXPECT_EQ(play->comboTime != 1.0f, c.comboRuns);
        EXPECT_EQ(play->timer->tickElapsed != tick, c.timerRuns);
        EXPECT_EQ(play->moveTime > 0.1f, c.settleRuns);
        EXPECT_EQ(play->dialog != nullptr && play->dialog->type() == 2, c.lossDialog);
        if (c.lossDialog) {
            // From the next frame on the open dialog stops every clock.
            const float combo = play->comboTime, timer = play->timer->tickElapsed, move = play->moveTime;
            runFrames(1);
            EXPECT_EQ(play->comboTime, combo);
            EXPECT_EQ(play->timer->tickElapsed, timer);
            EXPECT_EQ(play->moveTime, move);
        }
        play->timer->lose = false;
    }
}

} // namespace
} // namespace boardtest
