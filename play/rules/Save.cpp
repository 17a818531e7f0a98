// The one explicit save point of a level: the pause dialog's back button.

#include "play/ObjectTime.h"
#include "play/ScenePlay.h"
#include "play/board/SavedBoard.h"

#include "engine/platform/Settings.h"
#include "services/TradeHelper.h"
#include "state/DataHolder.h"

#include <string>

void ScenePlay::saveData() {
    board::SavedText text = board::saveText(board_);
    DataHolder::save_bool = std::move(text.tiles);
    DataHolder::save_str = std::move(text.kinds);

    // "conti" true must never stand beside an older board: the whole save
    // is one group.
    eng::Settings& store = eng::Settings::shared();
    eng::Settings::Transaction group(store);
    DataHolder::conti = true;
    store.setBool(keys::kConti, true);
    store.setInteger(keys::kLevel, DataHolder::level);
    store.setInteger(keys::kMoveType, DataHolder::moveType);
    store.setInteger(keys::kChange, DataHolder::change);
    store.setInteger(keys::kScore, DataHolder::score);
    DataHolder::time = screen_.timer ? screen_.timer->getTimePresent() : 0;
    store.setInteger(keys::kTime, DataHolder::time);
    store.setString(keys::kSaveBool, DataHolder::save_bool);
    store.setString(keys::kSaveStr, DataHolder::save_str);
    DataHolder::win = false;
    store.setBool(keys::kWin, false);
    group.commit();

    TradeHelper::showToast("Auto-saved", false);
}
