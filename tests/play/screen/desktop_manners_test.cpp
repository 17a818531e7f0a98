// The play scene's desktop manners that a wrong comparison would break
// quietly: the pause when the window loses the focus, in every status of a
// level, and the keyboard cursor at the board's four edges.

#include "play/BoardFixture.h"

#include "engine/director/Director.h"
#include "play/screen/KeyboardCursor.h"

namespace boardtest {
namespace {

class DesktopMannersTest : public BoardTest {};

TEST_F(DesktopMannersTest, FocusLossPausesEveryStatusButTheIntro) {
    struct Case {
        const char* what;
        Status status;
        bool pauses;
    };
    const Case cases[] = {
        {"the level intro, whose clock stands still", Status::Intro, false},
        {"waiting for a first tile", Status::ChooseFirst, true},
        {"a tile chosen", Status::ChooseSecond, true},
        {"the board sliding after a match", Status::Settling, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.status == Status::Intro) {
            DataHolder::level = 2;
            DataHolder::conti = false;
            play = startPlay();
        } else {
            // Level 2 slides its tiles after every match.
            ASSERT_NE(startLevel(2), nullptr);
        }
        ASSERT_NE(play, nullptr);
        if (c.status == Status::ChooseSecond || c.status == Status::Settling) {
            fillBoard([](int column, int row) { return column < 2 && row == 0 ? 3 : noMoveKind(column, row) + 4; });
            ScenePlayProbe::waitForFirstTile(*play);
            tapCell(0, 0);
            if (c.status == Status::Settling) tapCell(1, 0);
        }
        ASSERT_EQ(play->flow().status, c.status);
        ASSERT_EQ(play->screen().dialog, nullptr);

        play->pauseWhenAway();

        if (c.pauses) {
            ASSERT_NE(play->screen().dialog, nullptr);
            EXPECT_EQ(play->screen().dialog->type(), ScenePlay::DialogType::Pause);
        } else {
            EXPECT_EQ(play->screen().dialog, nullptr);
        }
    }
}

TEST_F(DesktopMannersTest, TheKeyboardCursorStopsAtEachEdgeOfTheBoard) {
    ASSERT_NE(startLevel(1), nullptr);
    KeyboardCursor* cursor = play->screen().keyCursor;
    ASSERT_NE(cursor, nullptr);
    eng::Director& director = eng::Director::shared();
    const auto press = [&](eng::KeyCode key, int times) {
        for (int i = 0; i < times; ++i) {
            director.queueKey(key, true);
            director.queueKey(key, false);
            runFrames(1);
        }
    };
    press(eng::KeyCode::Right, 1); // shows it on the top left cell
    ASSERT_TRUE(cursor->isVisible());
    ASSERT_EQ(cursor->cell(), cell(0, kRows - 1));

    struct Walk {
        const char* what;
        eng::KeyCode key;
        Cell stops;
    };
    // Far past each edge: the cursor stays on the last cell, never the ring.
    const Walk walks[] = {
        {"to the right edge", eng::KeyCode::Right, cell(kColumns - 1, kRows - 1)},
        {"to the bottom", eng::KeyCode::Down, cell(kColumns - 1, 0)},
        {"to the left edge", eng::KeyCode::Left, cell(0, 0)},
        {"to the top", eng::KeyCode::Up, cell(0, kRows - 1)},
    };
    for (const Walk& walk : walks) {
        press(walk.key, kColumns + 4);
        EXPECT_EQ(cursor->cell(), walk.stops) << walk.what;
        EXPECT_EQ(cursor->position(), play->centreOf(walk.stops)) << walk.what;
    }
}

} // namespace
} // namespace boardtest
