// Score, combo chain and the toast panel.

#include "play/ScenePlay.h"

#include "engine/actions/Actions.h"
#include "services/AssetCatalogue.h"
#include "services/AudioManager.h"
#include "services/ResourceManager.h"
#include "state/DataHolder.h"

#include <string>
#include <string_view>

namespace {
constexpr float kComboWindow = 3; // seconds between matches that keep a chain
constexpr float kComboPictureX = 830;
constexpr float kComboPictureTop = 58; // below the window's top edge

// What a pair adds once the chain has reached `count` pairs; the last row
// also covers every longer chain. The first pair of a chain adds nothing.
struct ComboStep {
    int count;
    std::string_view picture;
    std::string_view sound;
    int bonus;
};
constexpr ComboStep kComboTable[] = {
    {2, "text-combo", catalogue::kSoundCombo1, 10},      {3, "text-cool", catalogue::kSoundCombo2, 20},
    {4, "text-good", catalogue::kSoundCombo3, 30},       {5, "text-excellent", catalogue::kSoundCombo4, 40},
    {6, "text-incredible", catalogue::kSoundCombo4, 50},
};

const ComboStep* comboStep(int count) {
    const ComboStep* found = nullptr;
    for (const ComboStep& step : kComboTable) {
        if (count >= step.count) found = &step;
    }
    return found;
}
} // namespace

void ScenePlay::addCombo() {
    flow_.sinceLastMatch = 0;
    ++flow_.comboLength;
    const ComboStep* step = comboStep(flow_.comboLength);
    if (!step) return;
    AudioManager::playSound(std::string(step->sound), 1.0f, false);
    DataHolder::addScore(step->bonus);

    eng::Sprite* picture = eng::Sprite::createWithSpriteFrame(
        ResourceManager::getInstance()->getFrame(std::string(step->picture), "png"));
    if (!picture) return;
    addChild(picture, 2);
    picture->setPosition(kComboPictureX, winSize_.height - kComboPictureTop);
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
    if (flow_.sinceLastMatch == -1) return;
    if (flow_.sinceLastMatch > kComboWindow) {
        flow_.comboLength = 0;
        flow_.sinceLastMatch = -1;
        return;
    }
    flow_.sinceLastMatch += dt;
}

void ScenePlay::updateScore(float /*dt*/) {
    if (flow_.shownScore >= DataHolder::score) return;
    ++flow_.shownScore;
    if (screen_.scoreLabel) screen_.scoreLabel->setString(std::to_string(flow_.shownScore));
}

void ScenePlay::showToast(Toast toast) {
    if (!screen_.toast) return;
    screen_.toast->setVisible(true);
    screen_.toast->removeAllChildren(true);
    screen_.toast->setScale(1, 0);

    toastText_ = toast == Toast::NotMove ? "NOT MOVE" : "LEVEL : " + std::to_string(DataHolder::level);
    if (eng::Label* label = eng::Label::createTTF(toastText_, std::string(catalogue::kFont4), 90)) {
        label->setAlignment(eng::TextAlign::Center);
        const eng::Size panel = screen_.toast->contentSize();
        label->setPosition(panel.width / 2, panel.height / 2);
        screen_.toast->addChild(label);
    }

    screen_.toast->runAction(eng::act::sequence({
        eng::act::delay(0.5f),
        eng::act::easeBackOut(eng::act::scaleTo(0.5f, 1, 1)),
        eng::act::delay(1.0f),
        eng::act::easeBackIn(eng::act::scaleTo(0.5f, 1, 0.1f)),
        eng::act::callFunc([this] {
            screen_.toast->setVisible(false);
            // A toast ends the level intro only. A "NOT MOVE" toast shows
            // while play goes on: a tile chosen meanwhile stays chosen, and a
            // running shift still reaches its win check and move search.
            if (flow_.status == Status::Intro) waitForFirstTile();
        }),
    }));
}
