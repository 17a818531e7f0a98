// The end of a level and the pause: which dialog opens and what each end
// stores.

#include "play/ScenePlay.h"
#include "play/rules/LevelEnd.h"

#include "engine/core/Log.h"
#include "services/AssetCatalogue.h"
#include "services/AudioManager.h"
#include "services/TradeHelper.h"
#include "state/DataHolder.h"
#include "state/GameRecord.h"

#include <string>

void ScenePlay::createDialog(DialogType type) {
    // The finish dialog shows the score that ended the level; the level's
    // end (with the best and last score) is stored after it as one group.
    if (!screen_.openDialog(type)) return;
    // Before what the end stores: the record hears the score it ended with.
    if (type != DialogType::Pause) record::levelEnded(DataHolder::score, type == DialogType::Won);
    switch (type) {
    case DialogType::Won:
        AudioManager::pauseMusic(false);
        AudioManager::playSound(std::string(catalogue::kSoundWin), 1.0f, false);
        saveWin();
        break;
    case DialogType::Lost:
        AudioManager::pauseMusic(false);
        AudioManager::playSound(std::string(catalogue::kSoundFail), 1.0f, false);
        resetData();
        break;
    case DialogType::Pause: view_.showBacks(board_); break;
    }
}

void ScenePlay::pauseWhenAway() {
    // Not over a dialog (a finish dialog has stopped the clock already) and
    // not in the intro, whose clock does not run.
    if (screen_.dialog || flow_.dialogOpen || flow_.status == Status::Intro) return;
    createDialog(DialogGame::Type::Pause);
}

// A level's end that the store refuses changes nothing in memory either:
// the next level is not reached, and the player is told.
void ScenePlay::saveWin() {
    const rules::Win won = rules::winOf(DataHolder::level, DataHolder::change);
    eng::WeakPtr<ScenePlay> self(this);
    DataHolder::storeWin(won.nextLevel, won.hints, [self, bonus = won.bonusHint](eng::WriteResult result) {
        if (result != eng::WriteResult::Stored) TradeHelper::showToast(notices::kNotSaved, false);
        else TradeHelper::showToast(bonus ? "Bonus find-item" : "Auto-saved", false);
        if (ScenePlay* scene = self.get()) scene->screen_.showHints();
    });
}

void ScenePlay::resetData() {
    eng::WeakPtr<ScenePlay> self(this);
    DataHolder::storeLoss([self](eng::WriteResult result) {
        if (result != eng::WriteResult::Stored) TradeHelper::showToast(notices::kNotSaved, false);
        // The header shows the new score at once; the run-up only ever counts up.
        if (ScenePlay* scene = self.get()) {
            scene->flow_.shownScore = DataHolder::score;
            scene->screen_.showScore();
        }
    });
}
