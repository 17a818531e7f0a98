// The end of a level and the pause: the dialogs and what each end stores.

#include "play/DialogGame.h"
#include "play/ScenePlay.h"

#include "engine/core/Log.h"
#include "engine/input/Menu.h"
#include "services/AssetCatalogue.h"
#include "services/AudioManager.h"
#include "services/TradeHelper.h"
#include "state/DataHolder.h"

#include <string>

namespace {
constexpr eng::Color4B kShade{0, 0, 0, 157};
constexpr int kDialogOrder = 3;
} // namespace

void ScenePlay::createDialog(int type) {
    if (dialog) return;
    if (bannerShown) TradeHelper::showAdmob(false);
    if (headerMenu) headerMenu->setEnabled(false);
    dialogOpen = true;

    dialogShade = eng::LayerColor::create(kShade);
    if (dialogShade) addChild(dialogShade, kDialogOrder);

    // The finish dialog shows the score that ended the level; the level's
    // end (with the best and last score) is stored after it as one group.
    dialog = DialogGame::create(type);
    if (!dialog) {
        eng::log::error("play", "the dialog could not be built");
        if (dialogShade) dialogShade->removeFromParent(true);
        dialogShade = nullptr;
        if (headerMenu) headerMenu->setEnabled(true);
        dialogOpen = false;
        return;
    }
    addChild(dialog, kDialogOrder);

    switch (dialog->type()) {
    case 1:
        AudioManager::pauseMusic(false);
        AudioManager::playSound(std::string(catalogue::kSoundWin), 1.0f, false);
        saveWin();
        break;
    case 2:
        AudioManager::pauseMusic(false);
        AudioManager::playSound(std::string(catalogue::kSoundFail), 1.0f, false);
        resetData();
        break;
    default:
        hideItems();
        break;
    }

    dialog->sound([this] { handleSound(); });
    dialog->music([this] { handleMusic(); });
    dialog->homePause([this] { handleHomePause(); });
    dialog->homeFinish([this] { handleHomeFinish(); });
    dialog->retry([this] { handleRetry(); });
    dialog->resume([this] { handleResume(); });
    dialog->hscore([this] { handleHscore(); });
    dialog->replay([this] { handleReplay(); });
    dialog->next([this] { handleNext(); });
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
        if (scene && scene->changeLabel) scene->changeLabel->setString(std::to_string(DataHolder::change));
    });
}

void ScenePlay::resetData() {
    eng::WeakPtr<ScenePlay> self(this);
    DataHolder::storeLoss([self](eng::WriteResult result) {
        if (result != eng::WriteResult::Stored) TradeHelper::showToast(notices::kNotSaved, false);
        // The header shows the new score at once; the run-up only ever counts up.
        if (ScenePlay* scene = self.get()) {
            scene->displayedScore = DataHolder::score;
            if (scene->scoreLabel) scene->scoreLabel->setString(std::to_string(scene->displayedScore));
        }
    });
}
