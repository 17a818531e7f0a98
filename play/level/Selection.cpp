// Touches on the board: the first tile, the second tile, the match or the
// refusal.

#include "play/ScenePlay.h"
#include "play/rules/Score.h"
#include "play/view/LinkEffect.h"
#include "services/AssetCatalogue.h"
#include "services/AudioManager.h"
#include "services/TradeHelper.h"
#include "state/DataHolder.h"
#include "state/GameRecord.h"

#include <string>

namespace {
void play(std::string_view effect) { AudioManager::playSound(std::string(effect), 1.0f, false); }
} // namespace

bool ScenePlay::onTouchBegan(const eng::Touch& touch) {
    if (flow_.dialogOpen || flow_.status == Status::Intro) return false;

    const board::Cell cell = view_.cellUnder(touch.location);
    if (!board_.hasTile(cell)) return true;

    if (flow_.status == Status::ChooseFirst) {
        play(catalogue::kSoundTouch);
        flow_.firstChoice = cell;
        takeFirstTile();
        return true;
    }
    if (flow_.status != Status::ChooseSecond) return true; // a shift is settling

    bool match = false;
    if (cell != flow_.firstChoice) {
        screen_.chooseMarker->setVisible(false);
        flow_.secondChoice = cell;
        if (board_.kind(flow_.firstChoice) == board_.kind(cell)) {
            const std::optional<board::LinkPath> link = board::findLink(board_, flow_.firstChoice, cell);
            // A failed search leaves no path to show.
            flow_.link = link;
            match = link.has_value();
        }
    }
    if (!match) {
        // The touched tile is not taken as a new first tile: both are dropped.
        flow_.comboLength = 0;
        play(catalogue::kSoundLinkFalse);
        waitForFirstTile();
        return true;
    }

    removePair();
    record::pairRemoved();
    play(catalogue::kSoundLinkTrue);
    // Score before the combo adds its bonus.
    DataHolder::addScore(rules::kPointsPerPair);
    addCombo();
    return false;
}

void ScenePlay::removePair() {
    // Hidden before the effect reads the pair and before the shift moves
    // other tiles into its cells; the cells keep the pair's kind.
    for (board::Cell c : {flow_.firstChoice, flow_.secondChoice}) {
        board_.clear(c);
        view_.hide(c);
    }
    drawLinkEffect();
    startShift();
}

void ScenePlay::drawLinkEffect() {
    ::drawLinkEffect(*this, view_, board_, flow_.firstChoice, flow_.secondChoice, flow_.link, winSize_);
}

void ScenePlay::waitForFirstTile() {
    flow_.firstChoice = board::kNoCell;
    flow_.status = Status::ChooseFirst;
    screen_.chooseMarker->setVisible(false);

    // The banner covers the two bottom rows, so it may show once they are clear.
    if (flow_.bannerShown || !board::bottomRowsClear(board_)) return;
    flow_.bannerShown = true;
    TradeHelper::showAdmob(true);
}

void ScenePlay::takeFirstTile() {
    if (flow_.hintBlinking) stopHintBlink();
    flow_.status = Status::ChooseSecond;
    flow_.secondChoice = board::kNoCell;
    screen_.chooseMarker->setVisible(true);
    screen_.chooseMarker->setPosition(view_.sprite(flow_.firstChoice)->position());
}

void ScenePlay::stopHintBlink() {
    view_.stopBlink(flow_.hintFirst, flow_.hintSecond);
    flow_.hintBlinking = false;
}

void ScenePlay::addCombo() {
    flow_.sinceLastMatch = 0;
    ++flow_.comboLength;
    const rules::ComboStep* step = rules::comboStep(flow_.comboLength);
    if (!step) return;
    play(step->sound);
    DataHolder::addScore(step->bonus);
    screen_.showComboPicture(step->picture);
}

void ScenePlay::updateCombo(float dt) {
    if (flow_.sinceLastMatch == -1) return;
    flow_.sinceLastMatch = rules::comboClockAfter(flow_.sinceLastMatch, dt);
    if (flow_.sinceLastMatch == -1) flow_.comboLength = 0; // the chain lapsed
}
