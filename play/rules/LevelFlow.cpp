// The end of a level and the pause: the dialogs and what each end stores.

#include "play/DialogGame.h"
#include "play/ScenePlay.h"

#include "engine/core/Log.h"
#include "engine/input/Menu.h"
#include "services/AssetCatalogue.h"
#include "services/AudioManager.h"
#include "services/TradeHelper.h"
#include "state/DataHolder.h"
#include "state/GameRecord.h"

#include <string>

namespace {
constexpr eng::Color4B kShade{0, 0, 0, 157};
constexpr int kDialogOrder = 3;
} // namespace

void ScenePlay::createDialog(DialogType type) {
    if (screen_.dialog) return;
    if (flow_.bannerShown) TradeHelper::showAdmob(false);
    if (screen_.headerMenu) screen_.headerMenu->setEnabled(false);
    flow_.dialogOpen = true;

    screen_.dialogShade = eng::LayerColor::create(kShade);
    if (screen_.dialogShade) addChild(screen_.dialogShade, kDialogOrder);

    // The finish dialog shows the score that ended the level; the level's
    // end (with the best and last score) is stored after it as one group.
    screen_.dialog = DialogGame::create(type);
    if (!screen_.dialog) {
        eng::log::error("play", "the dialog could not be built");
        if (screen_.dialogShade) screen_.dialogShade->removeFromParent(true);
        screen_.dialogShade = nullptr;
        if (screen_.headerMenu) screen_.headerMenu->setEnabled(true);
        flow_.dialogOpen = false;
        return;
    }
    addChild(screen_.dialog, kDialogOrder);

    if (screen_.dialog->type() != DialogType::Pause)
        record::levelEnded(DataHolder::score, screen_.dialog->type() == DialogType::Won);
    switch (screen_.dialog->type()) {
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
    case DialogType::Pause: hideItems(); break;
    }

    screen_.dialog->sound([this] { handleSound(); });
    screen_.dialog->music([this] { handleMusic(); });
    screen_.dialog->homePause([this] { handleHomePause(); });
    screen_.dialog->homeFinish([this] { handleHomeFinish(); });
    screen_.dialog->retry([this] { handleRetry(); });
    screen_.dialog->resume([this] { handleResume(); });
    screen_.dialog->hscore([this] { handleHscore(); });
    screen_.dialog->replay([this] { handleReplay(); });
    screen_.dialog->next([this] { handleNext(); });
}

// A level's end that the store refuses changes nothing in memory either:
// the next level is not reached, and the player is told.
void ScenePlay::saveWin() {
    const bool bonus = DataHolder::level % 2 == 0; // one more hint after an even level
    eng::WeakPtr<ScenePlay> self(this);
    DataHolder::storeWin([self, bonus](eng::WriteResult result) {
        if (result != eng::WriteResult::Stored) TradeHelper::showToast(notices::kNotSaved, false);
        else TradeHelper::showToast(bonus ? "Bonus find-item" : "Auto-saved", false);
        ScenePlay* scene = self.get();
        if (scene && scene->screen_.changeLabel) {
            scene->screen_.changeLabel->setString(std::to_string(DataHolder::change));
        }
    });
}

void ScenePlay::resetData() {
    eng::WeakPtr<ScenePlay> self(this);
    DataHolder::storeLoss([self](eng::WriteResult result) {
        if (result != eng::WriteResult::Stored) TradeHelper::showToast(notices::kNotSaved, false);
        // The header shows the new score at once; the run-up only ever counts up.
        if (ScenePlay* scene = self.get()) {
            scene->flow_.shownScore = DataHolder::score;
            if (eng::Label* label = scene->screen_.scoreLabel)
                label->setString(std::to_string(scene->flow_.shownScore));
        }
    });
}
