// Save and resume: the one explicit save point (the pause dialog's back
// button) and the parsing of the saved board.

#include "play/ObjectTime.h"
#include "play/ScenePlay.h"
#include "play/rules/SaveText.h"

#include "engine/platform/Settings.h"
#include "services/TradeHelper.h"
#include "state/DataHolder.h"

#include <cassert>
#include <string>

void ScenePlay::saveData() {
    storeSaveGroup();
    TradeHelper::showToast("Auto-saved", false);
}

void ScenePlay::storeSaveGroup() {
    DataHolder::save_bool.clear();
    DataHolder::save_str.clear();
    for (int column = 0; column < kColumns; ++column) {
        for (int row = 0; row < kRows; ++row) {
            const eng::Sprite* cell = matrix[column][row];
            assert(cell && "the board is built before it can be saved");
            DataHolder::save_str += std::to_string(cell->tag());
            DataHolder::save_str += ',';
            DataHolder::save_bool += cell->isVisible() ? '1' : '0';
        }
    }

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
    DataHolder::time = timer ? timer->getTimePresent() : 0;
    store.setInteger(keys::kTime, DataHolder::time);
    store.setString(keys::kSaveBool, DataHolder::save_bool);
    store.setString(keys::kSaveStr, DataHolder::save_str);
    DataHolder::win = false;
    store.setBool(keys::kWin, false);
    group.commit();
}

void ScenePlay::processSaveStr() {
    // Each "," ends a field; text after the last one is no field.
    const std::string& text = DataHolder::save_str;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != ',') continue;
        savedItems.push_back(savetext::toInt(std::string_view(text).substr(start, i - start)));
        start = i + 1;
    }
}

void ScenePlay::processSaveBool() {
    for (char c : DataHolder::save_bool) {
        savedVisible.push_back(savetext::toInt(std::string_view(&c, 1)) == 1);
    }
}
