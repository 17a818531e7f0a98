/*
 * Holds one board cell and draws a frame over it: a step clamps the cell to the board, then
 * place() asks the scene for that cell's centre.
 */
#include "play/screen/KeyboardCursor.h"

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
    place();
    return true;
}

void KeyboardCursor::step(int dx, int dy) {
    if (!isVisible()) {
        setVisible(true);
        return;
    }
    // A step left from column 0 gives -1, which is clamped back to 0.
    cell_.column = std::clamp(cell_.column + dx, 0, board::kColumns - 1);
    cell_.row = std::clamp(cell_.row + dy, 0, board::kRows - 1);
    place();
}

void KeyboardCursor::place() { setPosition(board_.centreOf(cell_)); }
