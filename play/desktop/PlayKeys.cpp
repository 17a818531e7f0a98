// The play scene on a desktop: its keys, the keyboard cursor, the hand over
// tiles, the pause when the window loses the focus and the save when the
// window closes.

#include "play/DialogGame.h"
#include "play/ScenePlay.h"
#include "play/desktop/KeyboardCursor.h"

#include "engine/director/Director.h"
#include "engine/input/EventDispatcher.h"
#include "services/Buttons.h"

namespace {
// Dialog types of the play scene.
constexpr int kPause = 0;
constexpr int kWon = 1;
constexpr int kLost = 2;
} // namespace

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
    keyCursor = KeyboardCursor::create(*this);
    if (keyCursor) addChild(keyCursor, 2);
}

void ScenePlay::onKeyPressed(eng::KeyCode key) {
    // Arrows act as they go down, so a held one walks on.
    if (dialog || !keyCursor) return;
    switch (key) {
    case eng::KeyCode::Left: keyCursor->step(-1, 0); break;
    case eng::KeyCode::Right: keyCursor->step(1, 0); break;
    case eng::KeyCode::Up: keyCursor->step(0, 1); break;
    case eng::KeyCode::Down: keyCursor->step(0, -1); break;
    default: break;
    }
}

void ScenePlay::onKeyReleased(eng::KeyCode key) {
    if (dialog) {
        // Escape is a touch outside the dialog: only the pause dialog goes
        // away (continue). Enter is its first button.
        const int type = dialog->type();
        if (type == kPause && (key == eng::KeyCode::Escape || key == eng::KeyCode::Enter)) {
            ui::pressButton(dialog->menu, "bt-conti");
        } else if (type == kWon && key == eng::KeyCode::Enter) {
            ui::pressButton(dialog->menu, "bt-next");
        } else if (type == kLost && key == eng::KeyCode::Enter) {
            ui::pressButton(dialog->menu, "bt-replay");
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
            // Exactly a tap on the cell's centre.
            const eng::Vec2 at = convertToPointGame(keyCursor->cell());
            const eng::Touch touch{0, at, at};
            onTouchBegan(touch);
            onTouchEnded(touch);
        }
        break;
    default: break;
    }
}

bool ScenePlay::onHover(const eng::Pointer& pointer) {
    if (pointer.moved && keyCursor) keyCursor->hide();
    if (!pointer.inside || dialogOpen) return false;
    if (status != STATUS_CHOOSE_1 && status != STATUS_CHOOSE_2) return false;
    const Point2 cell = referenceToMatrixPoint(pointer.location);
    return isInMatrix(cell) && cellSprite(cell) && cellSprite(cell)->isVisible();
}

void ScenePlay::pauseWhenAway() {
    // Not over a dialog (a finish dialog has stopped the clock already) and
    // not in the intro, whose clock does not run.
    if (dialog || dialogOpen || status == STATUS_START) return;
    createDialog(kPause);
}

void ScenePlay::storeOnClose() {
    // A finish dialog stored the level's end when it opened.
    if (dialog && dialog->type() != kPause) return;
    if (!matrix[0][0]) return; // no board was built
    // In the intro, during a shift or under the pause dialog the board as
    // it stands is what the pause dialog's home button stores now: the
    // model moves at once, only the sprites glide after it.
    // No toast: the game is going away. The store settles a group still
    // waiting for the lock when it closes.
    storeSaveGroup(nullptr);
}
