#include "frontend/Cloud.h"

#include "engine/actions/Actions.h"
#include "services/ResourceManager.h"

#include <cstdlib>

Cloud* Cloud::create() { return eng::makeAutoreleased<Cloud>(); }

bool Cloud::init() {
    if (!Sprite::init()) return false;
    // The construction picks a look of its own; the first drift picks again.
    if (eng::SpriteFrame* frame = getFrame()) setSpriteFrame(frame);
    setAnchorPoint({0.0f, 0.5f});
    fly();
    return true;
}

eng::SpriteFrame* Cloud::getFrame() {
    const int r = std::rand() % 100;
    return ResourceManager::getInstance()->getFrame(r > 50 ? "menu-cloud-2" : "menu-cloud-1", "png");
}

void Cloud::fly() {
    if (eng::SpriteFrame* frame = getFrame()) setSpriteFrame(frame);
    // Each draw into its own value: argument evaluation order is unspecified.
    const int startX = -400 - std::rand() % 200;
    const int y = std::rand() % 300 + 300;
    setPosition(static_cast<float>(startX), static_cast<float>(y));
    const int seconds = std::rand() % 50 + 15;
    const int endX = std::rand() % 100 + 1500;
    runAction(eng::act::sequence({
        eng::act::moveTo(static_cast<float>(seconds), {static_cast<float>(endX), position().y}),
        eng::act::callFunc([this] { fly(); }),
    }));
}
