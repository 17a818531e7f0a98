// What each button of the pause and finish dialogs does, and the header's
// pause button. Every press first plays the click.

#include "play/screen/PlayScreen.h"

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
void PlayScreen::onSound() { AudioManager::toggleSound(); }

void PlayScreen::onMusic() { AudioManager::toggleMusic(); }

void PlayScreen::onHomePause() {
    ui::playClick();
    play_.saveData();
    if (halfOfTheTime()) TradeHelper::showIntertitial();
    toMenu();
}

void PlayScreen::onHomeFinish() {
    ui::playClick();
    if (halfOfTheTime()) TradeHelper::showIntertitial();
    toMenu();
}

void PlayScreen::onRetry() {
    ui::playClick();
    // In memory only: the level starts again from the score it began with.
    DataHolder::score = DataHolder::lastscore;
    DataHolder::conti = false;
    toNewPlay();
    if (halfOfTheTime()) TradeHelper::showIntertitial();
}

void PlayScreen::onResume() {
    ui::playClick();
    if (play_.flow_.bannerShown) TradeHelper::showAdmob(true);
    closeDialog();
    // A tile always holds a kind of 0..47; anything else keeps its back.
    play_.view_.showFaces(play_.board_);
}

void PlayScreen::onHscore() {
    ui::playClick();
    postHighscoreSubmit();
}

void PlayScreen::onReplay() {
    ui::playClick();
    DataHolder::conti = false;
    toNewPlay();
    if (halfOfTheTime()) TradeHelper::showIntertitial();
}

void PlayScreen::onNext() {
    ui::playClick();
    DataHolder::conti = false;
    toNewPlay();
    if (DataHolder::level % 2 != 0) TradeHelper::showIntertitial();
}

void PlayScreen::onPauseButton() {
    ui::playClick();
    play_.createDialog(DialogGame::Type::Pause);
    if (halfOfTheTime()) TradeHelper::showIntertitial();
}
