// The end of a level and the pause: the dialogs and what each end stores.

#include "play/DialogGame.h"
#include "play/ScenePlay.h"

#include "engine/core/Log.h"
#include "engine/input/Menu.h"
#include "engine/platform/Settings.h"
#include "services/AssetCatalogue.h"
#include "services/AudioManager.h"
#include "services/TradeHelper.h"
#include "state/DataHolder.h"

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

    // A level's end is one group in the store: the best and last score the
    // finish dialog records together with the bookkeeping of the win or the
    // loss. A crash in between leaves the old group whole.
    eng::Settings::Transaction levelEnd(eng::Settings::shared());
    screen_.dialog = DialogGame::create(static_cast<int>(type));
    if (!screen_.dialog) {
        eng::log::error("play", "the dialog could not be built");
        if (screen_.dialogShade) screen_.dialogShade->removeFromParent(true);
        screen_.dialogShade = nullptr;
        if (screen_.headerMenu) screen_.headerMenu->setEnabled(true);
        flow_.dialogOpen = false;
        return;
    }
    addChild(screen_.dialog, kDialogOrder);

    switch (screen_.dialog->type()) {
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
    levelEnd.commit();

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

void ScenePlay::saveWin() {
    const int won = DataHolder::level;
    DataHolder::level = won + 1;
    if (won % 2 != 0) {
        TradeHelper::showToast("Auto-saved", false);
    } else {
        DataHolder::change += 1;
        if (screen_.changeLabel) screen_.changeLabel->setString(std::to_string(DataHolder::change));
        TradeHelper::showToast("Bonus find-item", false);
    }

    eng::Settings& store = eng::Settings::shared();
    eng::Settings::Transaction group(store);
    DataHolder::win = true;
    store.setBool(keys::kWin, true);
    store.setInteger(keys::kChange, DataHolder::change);
    store.setInteger(keys::kLevel, DataHolder::level);
    store.setInteger(keys::kScore, DataHolder::score);
    DataHolder::conti = false;
    store.setBool(keys::kConti, false);
    group.commit();
}

void ScenePlay::resetData() {
    eng::Settings& store = eng::Settings::shared();
    eng::Settings::Transaction group(store);
    DataHolder::conti = false;
    store.setBool(keys::kConti, false);
    DataHolder::win = false;
    store.setBool(keys::kWin, false);
    DataHolder::level = keys::kDefaultLevel;
    store.setInteger(keys::kLevel, DataHolder::level);
    DataHolder::moveType = 0;
    store.setInteger(keys::kMoveType, 0);
    DataHolder::change = keys::kDefaultChange;
    store.setInteger(keys::kChange, DataHolder::change);
    DataHolder::score = 0;
    store.setInteger(keys::kScore, 0);
    DataHolder::lastscore = 0;
    store.setInteger(keys::kLastscore, 0);
    DataHolder::time = 0;
    store.setInteger(keys::kTime, 0);
    DataHolder::save_bool.clear();
    store.setString(keys::kSaveBool, "");
    DataHolder::save_str.clear();
    store.setString(keys::kSaveStr, "");
    group.commit();

    // The header shows the new score at once; the run-up only ever counts up.
    flow_.shownScore = DataHolder::score;
    if (screen_.scoreLabel) screen_.scoreLabel->setString(std::to_string(flow_.shownScore));
}
