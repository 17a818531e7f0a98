/*
 * Marks one board cell with a sprite that moves by whole cells and stays hidden until the first
 * step.
 */
#include "play/desktop/KeyboardCursor.h"

#include "play/ScenePlay.h"
#include "services/Buttons.h"

#include <algorithm>

KeyboardCursor* KeyboardCursor::create(const ScenePlay& board) {
    return eng::makeAutoreleased<KeyboardCursor>(board);
}

bool KeyboardCursor::init() {
    eng::SpriteFrame* frame = ui::frame("key-cursor");
    if (!frame || !Sprite::init()) return false;
    setSpriteFrame(frame);
    setVisible(false);
    // Placed while still hidden, because the step that reveals the cursor returns without calling
    // place().
    place();
    return true;
}

void KeyboardCursor::step(int dx, int dy) {
    // The first step only shows the cursor where it stands; its dx and dy are dropped.
    if (!isVisible()) {
        setVisible(true);
        return;
    }
    // Stops at the edge instead of wrapping: from column 15, dx = 1 gives 16, clamped back to 15.
    cell_.x = static_cast<float>(std::clamp(static_cast<int>(cell_.x) + dx, 0, ScenePlay::kColumns - 1));
    cell_.y = static_cast<float>(std::clamp(static_cast<int>(cell_.y) + dy, 0, ScenePlay::kRows - 1));
    place();
}

void KeyboardCursor::place() { setPosition(board_.convertToPointGame(cell_)); }
