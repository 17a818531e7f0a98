// The pointer over the board: a hand over a tile that a touch would take,
// and the keyboard's cursor stepping aside when the mouse moves.

#include "play/BoardFixture.h"

#include "play/screen/KeyboardCursor.h"

namespace boardtest {
namespace {

// Queues pointer, key and click input on the shared director, runs frames, then checks what the
// play scene made of it. Queued input waits for a frame, so a check comes only after runFrames.
// The first test asks the director whether the pointer wants a hand; the second follows the
// scene's keyCursor as keys and mouse take turns.
class PointerTest : public BoardTest {
protected:
    static bool handAt(Point2 location) {
        eng::Director::shared().queuePointer(location);
        runFrames(1);
        return eng::Director::shared().pointerWantsHand();
    }
};

TEST_F(PointerTest, HandOverATileThatATouchWouldTake) {
    ASSERT_TRUE(startLevel(1));
    setBoard({"................", "................", "................", "................", "................",
              "...DD...........", "................", "................"});
    // The picture lists the top row first, so string 5 of 0 to 7 is row 2, and its first D stands
    // at column 3.
    const Point2 tile = play->centreOf(cell(3, 2));
    EXPECT_TRUE(handAt(tile)) << "a tile";
    EXPECT_FALSE(handAt(play->centreOf(cell(8, 2)))) << "an empty cell";
    EXPECT_FALSE(handAt(play->centreOf(cell(-1, 2)))) << "the ring";
    EXPECT_TRUE(handAt({1220, 710})) << "the pause button";
    play->createDialog(ScenePlay::DialogType::Pause);
    EXPECT_FALSE(handAt(tile)) << "a tile under the pause dialog";
}

TEST_F(PointerTest, TheKeyboardCursorStepsAsideWhenTheMouseMoves) {
    ASSERT_TRUE(startLevel(1));
    // Gives the pointer a known place first, so that 650 further down is a real move.
    eng::Director::shared().queuePointer({640, 300});
    runFrames(1);
    eng::Director::shared().queueKey(eng::KeyCode::Right, true);
    runFrames(1);
    ASSERT_NE(play->screen().keyCursor, nullptr);
    EXPECT_TRUE(play->screen().keyCursor->isVisible());
    runFrames(5);
    EXPECT_TRUE(play->screen().keyCursor->isVisible()) << "a pointer that stays where it was is no mouse use";
    eng::Director::shared().queuePointer({650, 300});
    runFrames(1);
    EXPECT_FALSE(play->screen().keyCursor->isVisible());
    eng::Director::shared().queueKey(eng::KeyCode::Right, true);
    runFrames(1);
    EXPECT_TRUE(play->screen().keyCursor->isVisible());
    tapCell(3, 3);
    EXPECT_FALSE(play->screen().keyCursor->isVisible()) << "a click";
}

} // namespace
} // namespace boardtest
