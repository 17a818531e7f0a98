#include "play/screen/ObjectTime.h"

#include "engine/core/Log.h"
#include "services/AssetCatalogue.h"
#include "services/AudioManager.h"
#include "services/ResourceManager.h"

#include <algorithm>
#include <cmath>
#include <string>

ObjectTime* ObjectTime::create() { return eng::makeAutoreleased<ObjectTime>(); }

bool ObjectTime::init() {
    if (!Sprite::init()) return false;
    ResourceManager* resources = ResourceManager::getInstance();
    eng::SpriteFrame* ground = resources->getFrame("loading-bar-ground", "png");
    if (ground) {
        setSpriteFrame(ground);
    } else {
        eng::log::error("timer", "atlas frame loading-bar-ground.png is missing");
    }
    eng::Texture* texture = resources->getTexture(std::string(catalogue::kLoadingBar));
    if (!texture) {
        // The bar still counts; it only has nothing to draw.
        eng::log::error("timer", std::string(catalogue::kLoadingBar) + " is not loaded");
        bar = eng::Sprite::create();
    } else {
        bar = eng::Sprite::createWithTexture(texture);
    }
    if (!bar) return false;
    bar->setAnchorPoint({0, 0});
    bar->setPosition(0, 0);
    addChild(bar);
    cropBar(0, 0);
    return true;
}

void ObjectTime::cropBar(float present, float max) {
    float width = 0;
    // A bar cannot show less than nothing or more than its picture; a timer
    // without a maximum (before the level sets one) shows an empty bar.
    if (max > 0) width = std::clamp(kBarWidth * present / max, 0.0f, kBarWidth);
    bar->setTextureRect(eng::Rect(0, 0, width, kBarHeight));
}

float ObjectTime::barWidth() const { return bar->textureRect().size.width; }

void ObjectTime::setTime(int present, int max) {
    lose = false;
    timePresent = static_cast<float>(present);
    timeMax = static_cast<float>(max);
    cropBar(timePresent, timeMax);
}

void ObjectTime::setTimeMax(int max) { setTime(max, max); }

void ObjectTime::addTime(float seconds) {
    timePresent += seconds;
    if (timePresent > timeMax) timePresent = timeMax;
}

void ObjectTime::subTime(float seconds) { timePresent -= seconds; }

int ObjectTime::getTimeMax() const { return static_cast<int>(std::trunc(timeMax)); }

int ObjectTime::getTimePresent() const { return static_cast<int>(std::trunc(timePresent)); }

void ObjectTime::updateSchedule(float dt) {
    // A negative time freezes the timer: it never reaches the lose tick.
    if (timePresent < 0) return;
    if (tickElapsed < 1) {
        tickElapsed += dt;
        return;
    }
    // The bar shows the value before this tick's decrement, so it trails the
    // counter by one second.
    cropBar(timePresent, timeMax);
    if (timePresent <= 0) {
        // tickElapsed stays: every later call lands here again.
        lose = true;
        return;
    }
    if (timePresent < 11) {
        AudioManager::playSound(std::string(catalogue::kSoundTiming), 1.0f, false);
    }
    timePresent -= 1;
    // What was gathered beyond the second is dropped; this frame counts
    // toward the next tick.
    tickElapsed = dt;
}
