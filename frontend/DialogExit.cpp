#include "frontend/DialogExit.h"

#include "engine/input/Menu.h"
#include "services/Buttons.h"

DialogExit* DialogExit::create() { return eng::makeAutoreleased<DialogExit>(); }

bool DialogExit::init() {
    if (!Dialog::init()) return false;
    const eng::Size size = contentSize();
    if (eng::Sprite* text = ui::sprite("lb-exit")) {
        text->setPosition(size.width / 2, size.height / 2);
        addChild(text);
    }
    // Read at press time, so an action handed over after building is the one that runs.
    if (eng::MenuItemSprite* ok = ui::tintedButton("bt-ok", [this] {
            if (acceptAction) acceptAction();
        })) {
        ok->setPosition(size.width / 2, 30);
        menu->addItem(ok);
    }
    ui::makeFocusable(menu, "bt-ok");
    return true;
}
