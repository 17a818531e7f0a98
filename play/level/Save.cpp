// The save of a level in play: the pause dialog's back button, and the
// window closing.

#include "play/screen/ObjectTime.h"
#include "play/ScenePlay.h"
#include "play/board/SavedBoard.h"

#include "services/TradeHelper.h"
#include "state/DataHolder.h"

#include <string>
#include <utility>

void ScenePlay::saveData() {
    // "Auto-saved" only for a save that is on disk; the answer may come a
    // few frames later, when another program held the store's lock.
    storeSaveGroup([](eng::WriteResult result) {
        TradeHelper::showToast(result == eng::WriteResult::Stored ? "Auto-saved" : notices::kNotSaved, false);
    });
}

void ScenePlay::storeSaveGroup(DataHolder::Settled settled) {
    board::SavedText text = board::saveText(board_);
    const int secondsLeft = screen_.timer ? screen_.timer->getTimePresent() : 0;
    DataHolder::storeSave(std::move(text.kinds), std::move(text.tiles), secondsLeft, std::move(settled));
}

void ScenePlay::storeOnClose() {
    // A finish dialog stored the level's end when it opened.
    if (screen_.dialog && screen_.dialog->type() != DialogGame::Type::Pause) return;
    if (!view_.built()) return; // no board was built
    // In the intro, during a shift or under the pause dialog the board as
    // it stands is what the pause dialog's home button stores now: the
    // model moves at once, only the sprites glide after it.
    // No toast: the game is going away. The store settles a group still
    // waiting for the lock when it closes.
    storeSaveGroup(nullptr);
}
