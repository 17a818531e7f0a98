/*
 * Sets up what the dialogs share: background, empty button group and entrance. A derived init()
 * calls this one first, then fills `menu`.
 */
#include "frontend/Dialog.h"

#include "engine/actions/Actions.h"
#include "engine/director/Director.h"
#include "engine/input/Menu.h"
#include "services/Buttons.h"

namespace {
constexpr float kSlideSeconds = 0.5f;
}

bool Dialog::init() {
    if (!Sprite::init()) return false;
    if (eng::SpriteFrame* background = ui::frame(frameName_)) setSpriteFrame(background);
    menu = eng::Menu::create();
    if (!menu) return false;
    menu->setPosition(0, 0);
    addChild(menu);

    const eng::Size win = eng::Director::shared().winSize();
    // At a height of 768 the centre starts at y = 1536 and slides down to 384.
    setPosition(win.width / 2, 2 * win.height);
    runAction(eng::act::easeQuarticOut(eng::act::moveTo(kSlideSeconds, {win.width / 2, win.height / 2})));
    return true;
}

void Dialog::disable() { menu->setEnabled(false); }

bool Dialog::isTouched(eng::Vec2 point) const { return boundingBox().contains(point); }
