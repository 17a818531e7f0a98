/*
 * Keeps the pressed state of buttons and switches and shows it through child nodes. The base class
 * holds the flag and runs the call-back; a sprite button swaps two images, and a switch passes the
 * press on to the state index_ points at. The create functions turn away a null normal image, an
 * empty list and null states, because init uses them unchecked.
 */
#include "engine/input/Menu.h"

#include "engine/render/Sprite.h"

#include <cassert>

namespace eng {

// --- MenuItem ------------------------------------------------------------------

void MenuItem::selected() { selected_ = true; }

void MenuItem::unselected() { selected_ = false; }

void MenuItem::activate() {
    if (!callback_) return;
    // The call-back may remove this item (a dialog closing itself).
    RefPtr<MenuItem> keep(this);
    callback_(this);
}

// --- MenuItemSprite ---------------------------------------------------------------

MenuItemSprite::MenuItemSprite(Sprite* normal, Sprite* pressed, Callback cb) : normal_(normal), pressed_(pressed) {
    callback_ = std::move(cb);
}

MenuItemSprite* MenuItemSprite::create(Sprite* normal, Sprite* pressed, Callback cb) {
    if (!normal) return nullptr;
    return makeAutoreleased<MenuItemSprite>(normal, pressed, std::move(cb));
}

bool MenuItemSprite::init() {
    setAnchorPoint({0.5f, 0.5f});
    setContentSize(normal_->contentSize());
    setCascadeOpacity(true);
    setCascadeColor(true);
    // Centred so that a pressed image of another size or scale (a switch
    // shrunk to 0.9) stays on the spot of the normal one.
    const Vec2 centre{contentSize().width / 2, contentSize().height / 2};
    for (Sprite* image : {normal_, pressed_}) {
        if (!image) continue;
        image->setAnchorPoint({0.5f, 0.5f});
        image->setPosition(centre);
        addChild(image);
    }
    if (pressed_) pressed_->setVisible(false);
    return true;
}

void MenuItemSprite::selected() {
    // The flag is set before the check, so isSelected is right for a button without a pressed
    // image too.
    MenuItem::selected();
    if (!pressed_) return;
    normal_->setVisible(false);
    pressed_->setVisible(true);
}

void MenuItemSprite::unselected() {
    MenuItem::unselected();
    if (!pressed_) return;
    normal_->setVisible(true);
    pressed_->setVisible(false);
}

// --- MenuItemToggle -------------------------------------------------------------

MenuItemToggle::MenuItemToggle(std::vector<MenuItem*> states, Callback cb) : states_(std::move(states)) {
    callback_ = std::move(cb);
}

MenuItemToggle* MenuItemToggle::create(std::vector<MenuItem*> states, Callback cb) {
    if (states.empty()) return nullptr;
    for (MenuItem* state : states) {
        if (!state) return nullptr;
    }
    return makeAutoreleased<MenuItemToggle>(std::move(states), std::move(cb));
}

bool MenuItemToggle::init() {
    setAnchorPoint({0.5f, 0.5f});
    setCascadeOpacity(true);
    setCascadeColor(true);
    for (MenuItem* state : states_) addChild(state);
    layoutStates();
    return true;
}

void MenuItemToggle::layoutStates() {
    MenuItem* shown = states_[index_];
    // The size must be set first, as the centre comes from it: a shown state of 80 by 40 puts
    // every state at (40, 20).
    setContentSize(shown->contentSize());
    const Vec2 centre{contentSize().width / 2, contentSize().height / 2};
    for (MenuItem* state : states_) {
        state->setAnchorPoint({0.5f, 0.5f});
        state->setPosition(centre);
        state->setVisible(state == shown);
    }
}

void MenuItemToggle::setSelectedIndex(std::size_t index) {
    assert(index < states_.size());
    // A switch changed while pressed carries the pressed look along. The old state is released
    // before index_ moves, or it would still look pressed when shown again.
    if (selected_) states_[index_]->unselected();
    index_ = index;
    layoutStates();
    if (selected_) states_[index_]->selected();
}

MenuItem* MenuItemToggle::selectedItem() const { return states_[index_]; }

void MenuItemToggle::selected() {
    MenuItem::selected();
    selectedItem()->selected();
}

void MenuItemToggle::unselected() {
    MenuItem::unselected();
    selectedItem()->unselected();
}

void MenuItemToggle::activate() {
    RefPtr<MenuItem> keep(this);
    // Wraps to the first state after the last: with two states, index 1 gives (1 + 1) % 2 = 0.
    // Only the switch's own call-back runs, not those of its states.
    setSelectedIndex((index_ + 1) % states_.size());
    MenuItem::activate();
}

// A switch used as a state answers in turn with the image of its own shown state.
Sprite* MenuItemToggle::displayedImage() const { return selectedItem()->displayedImage(); }

} // namespace eng
