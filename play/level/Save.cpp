// The one explicit save point of a level: the pause dialog's back button.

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
