#include "frontend/DialogSetting.h"

#include "engine/input/Menu.h"
#include "services/AudioManager.h"
#include "services/Buttons.h"
#include "state/DataHolder.h"

DialogSetting* DialogSetting::create() { return eng::makeAutoreleased<DialogSetting>(); }

namespace {

// The slot is read at press time, so an action handed over after building runs.
eng::MenuItemToggle* makeSwitch(const char* onFrame, const char* offFrame, bool on,
                                const std::function<void()>* slot) {
    eng::MenuItemSprite* onState = ui::switchState(onFrame);
    eng::MenuItemSprite* offState = ui::switchState(offFrame);
    // Without both images there is no toggle: the row keeps its caption, and its switch field
    // stays null.
    if (!onState || !offState) return nullptr;
    eng::MenuItemToggle* toggle = eng::MenuItemToggle::create({onState, offState}, [slot](eng::MenuItem*) {
        if (*slot) (*slot)();
    });
    if (toggle && !on) toggle->setSelectedIndex(1);
    return toggle;
}

} // namespace

bool DialogSetting::init() {
    // The switches must show what is stored, whatever the switches held before.
    AudioManager::loadSwitches();
    if (!Dialog::init()) return false;

    struct Row {
        const char* caption;
        float captionX;
        const char* onFrame;
        const char* offFrame;
        bool on;
        eng::Vec2 switchAt;
        const std::function<void()>* slot;
        eng::MenuItemToggle** field;
    };
    const Row rows[] = {
        {"lb-sound", 140, "bt-sound-o", "bt-sound-f", AudioManager::SOUND_ENABLE, {95, 140}, &soundAction, &soundSwitch},
        {"lb-music", 455, "bt-music-o", "bt-music-f", AudioManager::MUSIC_ENABLE, {405, 140}, &musicAction, &musicSwitch},
    };
    for (const Row& row : rows) {
        if (eng::Sprite* caption = ui::sprite(row.caption)) {
            caption->setAnchorPoint({0.5f, 0.0f});
            caption->setPosition(row.captionX, 260);
            addChild(caption);
        }
        if (eng::MenuItemToggle* toggle = makeSwitch(row.onFrame, row.offFrame, row.on, row.slot)) {
            toggle->setAnchorPoint({0.0f, 0.0f});
            toggle->setPosition(row.switchAt);
            menu->addItem(toggle);
            *row.field = toggle;
        }
    }
    // No button of its own for Enter: the first Enter shows the focus.
    ui::makeFocusable(menu);
    return true;
}
