// The play screen on a desktop: its keys, the keyboard cursor and the hand
// over tiles.

#include "play/screen/PlayScreen.h"

#include "play/ScenePlay.h"
#include "play/screen/DialogGame.h"
#include "play/screen/KeyboardCursor.h"

#include "engine/director/Director.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/Menu.h"
#include "services/Buttons.h"

void PlayScreen::listenToDesktop() {
    eng::Director& director = eng::Director::shared();
    eng::KeyListener keys;
    keys.onPressed = [this](eng::KeyCode key) { onKeyPressed(key); };
    keys.onReleased = [this](eng::KeyCode key) { onKeyReleased(key); };
    director.eventDispatcher().addKeyListener(&play_, std::move(keys));
    eng::HoverListener hover;
    hover.onHover = [this](const eng::Pointer& pointer) { return onHover(pointer); };
    director.eventDispatcher().addHoverListener(&play_, std::move(hover));
}

void PlayScreen::onKeyPressed(eng::KeyCode key) {
    // Arrows act as they go down, so a held one walks on: over the dialog's
    // buttons, else over the board.
    if (dialog) {
        if (dialog->menu) dialog->menu->handleKeyPressed(key);
        return;
    }
    KeyboardCursor* cursor = keyCursor;
    if (!cursor) return;
    switch (key) {
    case eng::KeyCode::Left: cursor->step(-1, 0); break;
    case eng::KeyCode::Right: cursor->step(1, 0); break;
    case eng::KeyCode::Up: cursor->step(0, 1); break;
    case eng::KeyCode::Down: cursor->step(0, -1); break;
    default: break;
    }
}

void PlayScreen::onKeyReleased(eng::KeyCode key) {
    if (dialog) {
        // Escape is a touch outside the dialog: only the pause dialog goes
        // away (continue). Enter and Space press the focused button, the
        // first one (continue, next, replay) until the focus shows.
        if (dialog->type() == DialogGame::Type::Pause && key == eng::KeyCode::Escape) {
            ui::pressButton(dialog->menu, "bt-conti");
        } else if (dialog->menu) {
            dialog->menu->handleKeyReleased(key);
        }
        return;
    }
    switch (key) {
    case eng::KeyCode::Escape:
    case eng::KeyCode::P:
    // The help opens over a paused level, so its clock stands still.
    case eng::KeyCode::F1:
    case eng::KeyCode::Question: ui::pressButton(headerMenu, "bt-pause"); break;
    case eng::KeyCode::H: ui::pressButton(headerMenu, "bt-change"); break;
    case eng::KeyCode::Enter:
    case eng::KeyCode::Space:
        if (keyCursor && keyCursor->isVisible()) {
            // Exactly a tap on the cell's centre (its end does nothing).
            const eng::Vec2 at = play_.centreOf(keyCursor->cell());
            play_.onTouchBegan(eng::Touch{0, at, at});
        }
        break;
    default: break;
    }
}

bool PlayScreen::onHover(const eng::Pointer& pointer) {
    if (pointer.moved && keyCursor) keyCursor->hide();
    const ScenePlay::Flow& flow = play_.flow_;
    if (!pointer.inside || flow.dialogOpen) return false;
    if (flow.status != ScenePlay::Status::ChooseFirst && flow.status != ScenePlay::Status::ChooseSecond)
        return false;
    return play_.board_.hasTile(play_.view_.cellUnder(pointer.location));
}
