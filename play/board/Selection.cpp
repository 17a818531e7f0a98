// Touches on the board: the first tile, the second tile, the match or the
// refusal.

#include "play/ScenePlay.h"
#include "play/board/BoardActions.h"
#include "services/AssetCatalogue.h"
#include "services/AudioManager.h"
#include "services/TradeHelper.h"
#include "state/DataHolder.h"

#include <cassert>
#include <string>

namespace {
constexpr Point2 kNoChoice{-1, -1};
constexpr int kPointsPerPair = 10;

void play(std::string_view effect) { AudioManager::playSound(std::string(effect), 1.0f, false); }
} // namespace

bool ScenePlay::onTouchBegan(const eng::Touch& touch) {
    if (dialogOpen || status == STATUS_START) return false;

    const Point2 cell = referenceToMatrixPoint(touch.location);
    if (!isInMatrix(cell) || !cellSprite(cell)->isVisible()) return true;

    if (status == STATUS_CHOOSE_1) {
        play(catalogue::kSoundTouch);
        choosePoint1 = cell;
        sendChoosePoint2();
        return true;
    }
    if (status != STATUS_CHOOSE_2) return true; // a shift is settling

    bool match = false;
    if (cell != choosePoint1) {
        chooseMarker->setVisible(false);
        choosePoint2 = cell;
        match = cellSprite(choosePoint1)->tag() == cellSprite(choosePoint2)->tag() &&
                isExitsLines(choosePoint1, choosePoint2);
    }
    if (!match) {
        // The touched tile is not taken as a new first tile: both are dropped.
        comboCount = 0;
        play(catalogue::kSoundLinkFalse);
        sendChoosePoint1();
        return true;
    }

    // Hide the pair before the effect reads it and before the shift moves
    // other tiles into its cells; score before the combo adds its bonus.
    cellSprite(choosePoint1)->setVisible(false);
    cellSprite(choosePoint2)->setVisible(false);
    drawEffectLink();
    sendStatusMove();
    play(catalogue::kSoundLinkTrue);
    DataHolder::score += kPointsPerPair;
    addCombo();
    return false;
}

void ScenePlay::onTouchMoved(const eng::Touch& /*touch*/) {}

void ScenePlay::onTouchEnded(const eng::Touch& /*touch*/) {}

void ScenePlay::sendChoosePoint1() {
    choosePoint1 = kNoChoice;
    status = STATUS_CHOOSE_1;
    chooseMarker->setVisible(false);

    if (bannerShown) return;
    // The banner covers the two bottom rows, so it may show once they are clear.
    for (int column = 0; column < kColumns; ++column) {
        if (matrix[column][0]->isVisible() || matrix[column][1]->isVisible()) return;
    }
    bannerShown = true;
    TradeHelper::showAdmob(true);
}

void ScenePlay::sendChoosePoint2() {
    if (hintShown) stopHintBlink();
    status = STATUS_CHOOSE_2;
    choosePoint2 = kNoChoice;
    chooseMarker->setVisible(true);
    chooseMarker->setPosition(cellSprite(choosePoint1)->position());
}

void ScenePlay::stopHintBlink() {
    for (Point2 p : {hintPoint1, hintPoint2}) {
        eng::Sprite* tile = cellSprite(p);
        tile->stopActionsByTag(board::kHintBlinkTag);
        tile->setColor(eng::Color3B::WHITE);
    }
    hintShown = false;
}

bool ScenePlay::isWin() const {
    for (const auto& column : matrix) {
        for (const eng::Sprite* cell : column) {
            if (cell->isVisible()) return false;
        }
    }
    return true;
}
