/*
 * Turns touches and pointer reports from the dispatcher into pressed looks and call-backs of the
 * menu's items. Entering registers the listeners and leaving removes them; in between, a touch
 * runs from began through moved to ended or cancelled, with active_ holding its item. Hovering
 * keeps its own item in hovered_ and gives way to a held press. Both paths find their item through
 * itemAt.
 */
#include "engine/input/Menu.h"

#include "engine/core/NodeServices.h"
#include "engine/input/EventDispatcher.h"

#include <array>

namespace eng {

Menu* Menu::create() { return makeAutoreleased<Menu>(); }

bool Menu::init() {
    setContentSize(screenSize());
    setCascadeOpacity(true);
    setCascadeColor(true);
    return true;
}

void Menu::setEnabled(bool on) {
    enabled_ = on;
    // Dropping the held press here means a later release finds active_ empty and runs no
    // call-back.
    if (!on) {
        onTouchCancelled();
        dropHover();
    }
}

void Menu::onEnter() {
    Node::onEnter();
    TouchListener listener;
    listener.onBegan = [this](const Touch& t) { return onTouchBegan(t.location); };
    listener.onMoved = [this](const Touch& t) { onTouchMoved(t.location); };
    listener.onEnded = [this](const Touch& t) { onTouchEnded(t.location); };
    listener.onCancelled = [this](const Touch&) { onTouchCancelled(); };
    listener.swallow = true;
    // Without a dispatcher both ids stay 0, which onExit reads as nothing to remove.
    if (EventDispatcher* events = currentEventDispatcher()) {
        listener_ = events->addTouchListener(this, std::move(listener));
        HoverListener hover;
        hover.onHover = [this](const Pointer& p) { return onHover(p); };
        hoverListener_ = events->addHoverListener(this, std::move(hover));
    }
}

void Menu::onExit() {
    if (EventDispatcher* events = currentEventDispatcher()) {
        if (listener_) events->removeListener(listener_);
        if (hoverListener_) events->removeListener(hoverListener_);
    }
    listener_ = hoverListener_ = 0;
    dropHover();
    onTouchCancelled();
    Node::onExit();
}

MenuItem* Menu::itemAt(Vec2 world) const {
    const auto& kids = children();
    // Children are walked from last to first, so where two items overlap the later one wins.
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
        auto* item = dynamic_cast<MenuItem*>(*it);
        if (!item || !item->isVisible() || !item->isEnabled()) continue;
        const AffineTransform toWorld = item->nodeToWorldTransform();
        const Size s = item->contentSize();
        // A turned item is tested by its upright bounding box: 100 by 40 turned a quarter covers
        // 40 by 100. After a rotation any corner can be the lowest or the rightmost, so all four
        // are compared.
        const std::array<Vec2, 4> corners{toWorld.apply({0, 0}), toWorld.apply({s.width, 0}),
                                          toWorld.apply({s.width, s.height}), toWorld.apply({0, s.height})};
        Rect box{corners[0], {}};
        float maxX = corners[0].x, maxY = corners[0].y;
        for (const Vec2& c : corners) {
            box.origin.x = std::min(box.origin.x, c.x);
            box.origin.y = std::min(box.origin.y, c.y);
            maxX = std::max(maxX, c.x);
            maxY = std::max(maxY, c.y);
        }
        box.size = {maxX - box.origin.x, maxY - box.origin.y};
        if (box.contains(world)) return item;
    }
    return nullptr;
}

bool Menu::onTouchBegan(Vec2 world) {
    if (!enabled_ || !isVisibleOnScreen()) return false;
    MenuItem* item = itemAt(world);
    if (!item) return false;
    active_ = item;
    item->selected();
    return true;
}

void Menu::onTouchMoved(Vec2 world) {
    MenuItem* item = active_.get();
    if (!item) return;
    // Only the item the touch began on follows it: off it looks released,
    // back on it looks pressed again.
    const bool over = itemAt(world) == item;
    if (over && !item->isSelected()) item->selected();
    else if (!over && item->isSelected()) item->unselected();
}

void Menu::onTouchEnded(Vec2 world) {
    // The strong reference keeps the item alive through its call-back; active_ is cleared first,
    // so a call-back that disables the menu finds no press to cancel.
    RefPtr<MenuItem> item(active_.get());
    active_ = nullptr;
    if (!item) return;
    const bool over = itemAt(world) == item.get();
    if (item->isSelected()) item->unselected();
    if (over && enabled_) item->activate();
}

bool Menu::onHover(const Pointer& pointer) {
    MenuItem* under = pointer.inside && enabled_ ? itemAt(pointer.location) : nullptr;
    // While a press is held its item keeps the look the touch gives it.
    if (active_) return under != nullptr;
    if (under != hovered_.get()) {
        dropHover();
        hovered_ = under;
    }
    // Checked even when the item is unchanged: a finished touch leaves it unpressed, and the next
    // report presses it again.
    if (under && !under->isSelected()) under->selected();
    return under != nullptr;
}

void Menu::dropHover() {
    MenuItem* item = hovered_.get();
    hovered_ = nullptr;
    if (item && item != active_.get() && item->isSelected()) item->unselected();
}

void Menu::onTouchCancelled() {
    MenuItem* item = active_.get();
    active_ = nullptr;
    if (item && item->isSelected()) item->unselected();
}

} // namespace eng
