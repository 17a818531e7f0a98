/*
 * Fills the dialog panel with a caption and three buttons, each bound to one of the dialog's
 * stored actions.
 */
#include "frontend/DialogRate.h"

#include "engine/input/Menu.h"
#include "services/Buttons.h"

DialogRate* DialogRate::create() { return eng::makeAutoreleased<DialogRate>(); }

bool DialogRate::init() {
    if (!Dialog::init()) return false;
    const eng::Size size = contentSize();
    if (eng::Sprite* text = ui::sprite("lb-rate")) {
        text->setPosition(size.width / 2, size.height / 2 + 20);
        addChild(text);
    }
    struct Button {
        const char* frame;
        float x;
        std::function<void()>* action;
    };
    const Button buttons[] = {
        {"bt-exit", size.width / 2, &exitAction},
        {"bt-rate", size.width / 2 - 200, &rateAction},
        {"bt-share", size.width / 2 + 200, &shareAction},
    };
    for (const Button& b : buttons) {
        // The handler keeps the address of the member, not a copy of the function, so an action
        // set after building still runs. Capturing `b` by reference would dangle once init()
        // returns.
        std::function<void()>* slot = b.action;
        if (eng::MenuItemSprite* item = ui::tintedButton(b.frame, [slot] {
                if (*slot) (*slot)();
            })) {
            item->setPosition(b.x, 30);
            menu->addItem(item);
        }
    }
    ui::makeFocusable(menu, "bt-exit");
    return true;
}
