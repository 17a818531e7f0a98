// What each button of the pause and finish dialogs does, and the header's
// pause button. Every press first plays the click.

#include "play/ScenePlay.h"

#include "engine/director/Director.h"
#include "frontend/SceneMenu.h"
#include "services/AudioManager.h"
#include "services/Buttons.h"
#include "services/TradeHelper.h"
#include "state/DataHolder.h"

#include <cstdlib>

namespace {

/// Half of the time: a fresh draw, modulo 100, 50 or more.
bool halfOfTheTime() { return std::rand() % 100 >= 50; }

void toMenu() { eng::Director::shared().replaceSceneWithFade(SceneMenu::createScene()); }

void toNewPlay() { eng::Director::shared().replaceSceneWithFade(ScenePlay::createScene()); }

} // namespace

// The switch toggles play the click themselves (gated by the old setting),
// invert the switch and store it; music restarts or pauses with it.
void ScenePlay::handleSound() { AudioManager::toggleSound(); }

void ScenePlay::handleMusic() { AudioManager::toggleMusic(); }

void ScenePlay::handleHomePause() {
    ui::playClick();
    saveData();
    if (halfOfTheTime()) TradeHelper::showIntertitial();
    toMenu();
}

void ScenePlay::handleHomeFinish() {
    ui::playClick();
    if (halfOfTheTime()) TradeHelper::showIntertitial();
    toMenu();
}

void ScenePlay::handleRetry() {
    ui::playClick();
    // In memory only: the level starts again from the score it began with.
    DataHolder::score = DataHolder::lastscore;
    DataHolder::conti = false;
    toNewPlay();
    if (halfOfTheTime()) TradeHelper::showIntertitial();
}

void ScenePlay::handleResume() {
    ui::playClick();
    if (flow_.bannerShown) TradeHelper::showAdmob(true);
    hideDialog();
    showItems();
}

void ScenePlay::handleHscore() {
    ui::playClick();
    postHighscoreSubmit();
}

void ScenePlay::handleReplay() {
    ui::playClick();
    DataHolder::conti = false;
    toNewPlay();
    if (halfOfTheTime()) TradeHelper::showIntertitial();
}

void ScenePlay::handleNext() {
    ui::playClick();
    DataHolder::conti = false;
    toNewPlay();
    if (DataHolder::level % 2 != 0) TradeHelper::showIntertitial();
}

void ScenePlay::handlePauseButton() {
    ui::playClick();
    createDialog(DialogType::Pause);
    if (halfOfTheTime()) TradeHelper::showIntertitial();
}
