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
    if (!on) onTouchCancelled();
}

void Menu::onEnter() {
    Node::onEnter();
    TouchListener listener;
    listener.onBegan = [this](const Touch& t) { return onTouchBegan(t.location); };
    listener.onMoved = [this](const Touch& t) { onTouchMoved(t.location); };
    listener.onEnded = [this](const Touch& t) { onTouchEnded(t.location); };
    listener.onCancelled = [this](const Touch&) { onTouchCancelled(); };
    listener.swallow = true;
    if (EventDispatcher* events = currentEventDispatcher()) listener_ = events->addTouchListener(this, std::move(listener));
}

void Menu::onExit() {
    if (EventDispatcher* events = currentEventDispatcher(); events && listener_) events->removeListener(listener_);
    listener_ = 0;
    onTouchCancelled();
    Node::onExit();
}

MenuItem* Menu::itemAt(Vec2 world) const {
    const auto& kids = children();
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
        auto* item = dynamic_cast<MenuItem*>(*it);
        if (!item || !item->isVisible() || !item->isEnabled()) continue;
        const AffineTransform toWorld = item->nodeToWorldTransform();
        const Size s = item->contentSize();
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
    RefPtr<MenuItem> item(active_.get());
    active_ = nullptr;
    if (!item) return;
    const bool over = itemAt(world) == item.get();
    if (item->isSelected()) item->unselected();
    if (over && enabled_) item->activate();
}

void Menu::onTouchCancelled() {
    MenuItem* item = active_.get();
    active_ = nullptr;
    if (item && item->isSelected()) item->unselected();
}

} // namespace eng
