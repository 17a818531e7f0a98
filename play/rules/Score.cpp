// Score, combo chain and the toast panel.

#include "play/ScenePlay.h"
#include "play/rules/Combo.h"

#include "engine/actions/Actions.h"
#include "services/AssetCatalogue.h"
#include "services/AudioManager.h"
#include "services/ResourceManager.h"
#include "state/DataHolder.h"

#include <string>

namespace {
constexpr float kComboWindow = 3;       // seconds between matches that keep a chain
constexpr float kComboPictureX = 830;
constexpr float kComboPictureTop = 58;  // below the window's top edge
} // namespace

namespace combo {

Step forCount(int count) {
    switch (count) {
    case 0:
    case 1: return {-1, {}, 0};
    case 2: return {0, catalogue::kSoundCombo1, 10};
    case 3: return {1, catalogue::kSoundCombo2, 20};
    case 4: return {2, catalogue::kSoundCombo3, 30};
    case 5: return {3, catalogue::kSoundCombo4, 40};
    default: return count < 0 ? Step{-1, {}, 0} : Step{4, catalogue::kSoundCombo4, 50};
    }
}

} // namespace combo

void ScenePlay::addCombo() {
    comboTime = 0;
    ++comboCount;
    const combo::Step step = combo::forCount(comboCount);
    if (step.picture < 0) return;
    AudioManager::playSound(std::string(step.sound), 1.0f, false);
    DataHolder::score += step.bonus;

    eng::Sprite* picture = eng::Sprite::createWithSpriteFrame(
        ResourceManager::getInstance()->getFrame(comboNames[static_cast<std::size_t>(step.picture)],
                                                 "png"));
    if (!picture) return;
    addChild(picture, 2);
    picture->setPosition(kComboPictureX, winSize.height - kComboPictureTop);
    picture->setScale(0);
    // Pops up, rests, then fades while it floats away; 1.7 s in all.
    picture->runAction(eng::act::sequence({
        eng::act::easeElasticOut(eng::act::scaleTo(0.5f, 1), 0.3f),
        eng::act::delay(0.5f),
        eng::act::spawn({eng::act::fadeOut(0.5f), eng::act::moveBy(0.7f, {0, 50})}),
        eng::act::removeSelf(),
    }));
}

void ScenePlay::updateCombo(float dt) {
    if (comboTime == -1) return;
    if (comboTime > kComboWindow) {
        comboCount = 0;
        comboTime = -1;
        return;
    }
    comboTime += dt;
}

void ScenePlay::updateScore(float /*dt*/) {
    if (displayedScore >= DataHolder::score) return;
    ++displayedScore;
    if (scoreLabel) scoreLabel->setString(std::to_string(displayedScore));
}

void ScenePlay::showToast(int notMove) {
    if (!toastNode) return;
    toastNode->setVisible(true);
    toastNode->removeAllChildren(true);
    toastNode->setScale(1, 0);

    toastText = notMove != 0 ? "NOT MOVE" : "LEVEL : " + std::to_string(DataHolder::level);
    if (eng::Label* label = eng::Label::createTTF(toastText, std::string(catalogue::kFont4), 90)) {
        label->setAlignment(eng::TextAlign::Center);
        const eng::Size panel = toastNode->contentSize();
        label->setPosition(panel.width / 2, panel.height / 2);
        toastNode->addChild(label);
    }

    toastNode->runAction(eng::act::sequence({
        eng::act::delay(0.5f),
        eng::act::easeBackOut(eng::act::scaleTo(0.5f, 1, 1)),
        eng::act::delay(1.0f),
        eng::act::easeBackIn(eng::act::scaleTo(0.5f, 1, 0.1f)),
        eng::act::callFunc([this] {
            toastNode->setVisible(false);
            // A toast ends the level intro only. A "NOT MOVE" toast shows
            // while play goes on: a tile chosen meanwhile stays chosen, and a
            // running shift still reaches its win check and move search.
            if (status == STATUS_START) sendChoosePoint1();
        }),
    }));
}
