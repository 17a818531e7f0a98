// The play scene on a desktop: its keys, the keyboard cursor, the hand over
// tiles, the pause when the window loses the focus and the save when the
// window closes.

#include "play/DialogGame.h"
#include "play/ScenePlay.h"
#include "play/desktop/KeyboardCursor.h"

#include "engine/director/Director.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/Menu.h"
#include "services/Buttons.h"

void ScenePlay::listenToDesktop() {
    eng::Director& director = eng::Director::shared();
    eng::KeyListener keys;
    keys.onPressed = [this](eng::KeyCode key) { onKeyPressed(key); };
    keys.onReleased = [this](eng::KeyCode key) { onKeyReleased(key); };
    director.eventDispatcher().addKeyListener(this, std::move(keys));
    eng::HoverListener hover;
    hover.onHover = [this](const eng::Pointer& pointer) { return onHover(pointer); };
    director.eventDispatcher().addHoverListener(this, std::move(hover));
}

void ScenePlay::createKeyCursor() {
    screen_.keyCursor = KeyboardCursor::create(*this);
    if (screen_.keyCursor) addChild(screen_.keyCursor, 2);
}

void ScenePlay::onKeyPressed(eng::KeyCode key) {
    // Arrows act as they go down, so a held one walks on: over the dialog's
    // buttons, else over the board.
    if (DialogGame* dialog = screen_.dialog) {
        if (dialog->menu) dialog->menu->handleKeyPressed(key);
        return;
    }
    KeyboardCursor* cursor = screen_.keyCursor;
    if (!cursor) return;
    switch (key) {
    case eng::KeyCode::Left: cursor->step(-1, 0); break;
    case eng::KeyCode::Right: cursor->step(1, 0); break;
    case eng::KeyCode::Up: cursor->step(0, 1); break;
    case eng::KeyCode::Down: cursor->step(0, -1); break;
    default: break;
    }
}

void ScenePlay::onKeyReleased(eng::KeyCode key) {
    if (DialogGame* dialog = screen_.dialog) {
        // Escape is a touch outside the dialog: only the pause dialog goes
        // away (continue). Enter and Space press the focused button, the
        // first one (continue, next, replay) until the focus shows.
        if (dialog->type() == DialogType::Pause && key == eng::KeyCode::Escape) {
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
    case eng::KeyCode::Question: ui::pressButton(screen_.headerMenu, "bt-pause"); break;
    case eng::KeyCode::H: ui::pressButton(screen_.headerMenu, "bt-change"); break;
    case eng::KeyCode::Enter:
    case eng::KeyCode::Space:
        if (screen_.keyCursor && screen_.keyCursor->isVisible()) {
            // Exactly a tap on the cell's centre (its end does nothing).
            const eng::Vec2 at = centreOf(screen_.keyCursor->cell());
            onTouchBegan(eng::Touch{0, at, at});
        }
        break;
    default: break;
    }
}

bool ScenePlay::onHover(const eng::Pointer& pointer) {
    if (pointer.moved && screen_.keyCursor) screen_.keyCursor->hide();
    if (!pointer.inside || flow_.dialogOpen) return false;
    if (flow_.status != Status::ChooseFirst && flow_.status != Status::ChooseSecond) return false;
    return board_.hasTile(view_.cellUnder(pointer.location));
}

void ScenePlay::pauseWhenAway() {
    // Not over a dialog (a finish dialog has stopped the clock already) and
    // not in the intro, whose clock does not run.
    if (screen_.dialog || flow_.dialogOpen || flow_.status == Status::Intro) return;
    createDialog(DialogType::Pause);
}

void ScenePlay::storeOnClose() {
    // A finish dialog stored the level's end when it opened.
    if (screen_.dialog && screen_.dialog->type() != DialogType::Pause) return;
    if (!view_.built()) return; // no board was built
    // In the intro, during a shift or under the pause dialog the board as
    // it stands is what the pause dialog's home button stores now: the
    // model moves at once, only the sprites glide after it.
    // No toast: the game is going away. The store settles a group still
    // waiting for the lock when it closes.
    storeSaveGroup(nullptr);
}
