// Save and resume: the one explicit save point (the pause dialog's back
// button) and the parsing of the saved board.

#include "play/ObjectTime.h"
#include "play/ScenePlay.h"
#include "play/rules/SaveText.h"

#include "services/TradeHelper.h"
#include "state/DataHolder.h"

#include <cassert>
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
    std::string board;
    std::string occupied;
    for (int column = 0; column < kColumns; ++column) {
        for (int row = 0; row < kRows; ++row) {
            const eng::Sprite* cell = matrix[column][row];
            assert(cell && "the board is built before it can be saved");
            board += std::to_string(cell->tag());
            board += ',';
            occupied += cell->isVisible() ? '1' : '0';
        }
    }
    DataHolder::storeSave(std::move(board), std::move(occupied), timer ? timer->getTimePresent() : 0,
                          std::move(settled));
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
