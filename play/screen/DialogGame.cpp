#include "play/screen/DialogGame.h"

#include "engine/actions/Actions.h"
#include "engine/director/Director.h"
#include "engine/input/Menu.h"
#include "engine/render/Label.h"
#include "services/AssetCatalogue.h"
#include "services/AudioManager.h"
#include "services/Buttons.h"
#include "state/DataHolder.h"

#include <algorithm>
#include <string>

namespace {

constexpr float kSlideSeconds = 0.5f;

/// A score plate on `dialog` at `at`, showing `value`. The number starts at
/// the plate's middle and is centred on it vertically.
void addScorePlate(eng::Node* dialog, const std::string& name, eng::Vec2 at, int value) {
    eng::Sprite* plate = ui::sprite(name);
    if (!plate) return;
    plate->setPosition(at);
    dialog->addChild(plate);
    eng::Label* label = eng::Label::createTTF(std::to_string(value), std::string(catalogue::kFont4), 50);
    if (!label) return;
    label->enableShadow(eng::Color4B{0, 0, 0, 255}, eng::Size(2, -2));
    label->setAnchorPoint({0, 0});
    const eng::Size plateSize = plate->contentSize();
    label->setPosition(plateSize.width / 2, plateSize.height / 2 - label->contentSize().height / 2);
    plate->addChild(label);
}

} // namespace

DialogGame::DialogGame(Type type) : type_(type) {}

DialogGame* DialogGame::create(Type type) { return eng::makeAutoreleased<DialogGame>(type); }

bool DialogGame::init() {
    if (!Sprite::init()) return false;
    setSpriteFrame(ui::frame("dg-final"));
    menu = eng::Menu::create();
    if (!menu) return false;
    menu->setPosition(0, 0);
    addChild(menu);

    if (type_ == Type::Won) {
        createUIFinish(true);
    } else if (type_ == Type::Lost) {
        createUIFinish(false);
    } else {
        createUIPause();
    }
    // Enter keeps pressing the button it always pressed until the focus shows.
    ui::makeFocusable(menu, type_ == Type::Won ? "bt-next" : type_ == Type::Lost ? "bt-replay" : "bt-conti");

    const eng::Size win = eng::Director::shared().winSize();
    setPosition(win.width / 2, win.height * 2);
    runAction(eng::act::easeQuarticOut(eng::act::moveTo(kSlideSeconds, {win.width / 2, win.height / 2})));
    return true;
}

DialogGame::Slot DialogGame::runSlot(Slot DialogGame::*slot) {
    // The slot is read when the button is pressed, so the scene may fill it
    // after the buttons exist. An empty slot makes the press do nothing.
    return [this, slot] {
        if (this->*slot) (this->*slot)();
    };
}

void DialogGame::addButton(const std::string& name, Slot DialogGame::*slot, eng::Vec2 at) {
    eng::MenuItemSprite* item = ui::tintedButton(name, runSlot(slot));
    if (!item) return;
    item->setPosition(at);
    menu->addItem(item);
}

void DialogGame::addSwitch(const std::string& on, const std::string& off, Slot DialogGame::*slot, bool enabled,
                           eng::Vec2 at) {
    eng::MenuItemSprite* stateOn = ui::switchState(on);
    eng::MenuItemSprite* stateOff = ui::switchState(off);
    if (!stateOn || !stateOff) return;
    eng::MenuItemToggle* toggle =
        eng::MenuItemToggle::create({stateOn, stateOff}, [run = runSlot(slot)](eng::MenuItem*) { run(); });
    if (!toggle) return;
    // State 0 shows "on"; a switched-off channel starts on state 1.
    toggle->setSelectedIndex(enabled ? 0 : 1);
    toggle->setAnchorPoint({0, 0});
    toggle->setPosition(at);
    menu->addItem(toggle);
}

void DialogGame::disable() {
    if (menu) menu->setEnabled(false);
}

void DialogGame::createUIPause() {
    AudioManager::loadSwitches();

    const eng::Size size = contentSize();
    if (eng::Sprite* title = ui::sprite("text-pause")) {
        title->setPosition(size.width / 2, size.height - 40);
        addChild(title);
    }

    addSwitch("bt-sound-o", "bt-sound-f", &DialogGame::onSound, AudioManager::SOUND_ENABLE, {140, 260});
    addSwitch("bt-music-o", "bt-music-f", &DialogGame::onMusic, AudioManager::MUSIC_ENABLE, {455, 260});

    addScorePlate(this, "lb-best", {size.width / 2, size.height / 2 - 80}, DataHolder::highscore);

    addButton("bt-back", &DialogGame::onHomePause, {90, 40});
    addButton("bt-replay", &DialogGame::onRetry, {size.width / 2, 40});
    addButton("bt-conti", &DialogGame::onResume, {size.width - 110, 40});
}

void DialogGame::createUIFinish(bool win) {
    // The best and last score are stored with the level's end (storeWin,
    // storeLoss) once this dialog shows the score that ended the level.
    const eng::Size size = contentSize();
    addScorePlate(this, "lb-score", {size.width / 2, size.height / 2 + 50}, DataHolder::score);
    addScorePlate(this, "lb-best", {size.width / 2, size.height / 2 - 50},
                  std::max(DataHolder::highscore, DataHolder::score));

    addButton("bt-back", &DialogGame::onHomeFinish, {90, 40});
    addButton("bt-submit", &DialogGame::onHscore, {size.width / 2, 40});

    eng::Sprite* title = ui::sprite("text-win");
    if (title) {
        title->setPosition(size.width / 2, size.height - 40);
        addChild(title);
    }
    if (win) {
        addButton("bt-next", &DialogGame::onNext, {size.width - 110, 40});
    } else {
        if (title) title->setSpriteFrame(ui::frame("text-lose"));
        addButton("bt-replay", &DialogGame::onReplay, {size.width - 110, 40});
    }
}
