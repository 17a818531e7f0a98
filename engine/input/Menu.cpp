/*
 * Turns touches, pointer moves and keys into presses on the menu's direct child items. While the
 * menu is entered, its listeners feed touches and hover in; keys arrive only through the two
 * handleKey methods, as no key listener is registered here. Three separate item pointers carry the
 * state: the pressed item, the hovered one and the focused one. Press and hover share the items'
 * selected look, so each checks the other before clearing it, while focus shows as a frame
 * attached to the item.
 */
#include "engine/input/Menu.h"

#include "engine/core/NodeServices.h"
#include "engine/input/EventDispatcher.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace eng {

namespace {

// The item's box on the screen, whatever its anchor, scale or rotation.
Rect worldBox(const MenuItem& item) {
    // Takes the bounds of all four transformed corners, so a rotated item gets a box larger than
    // itself: a 100 x 100 item turned by 45 degrees answers within about 141 x 141.
    const AffineTransform toWorld = item.nodeToWorldTransform();
    const Size s = item.contentSize();
    const std::array<Vec2, 4> corners{toWorld.apply({0, 0}), toWorld.apply({s.width, 0}),
                                      toWorld.apply({s.width, s.height}), toWorld.apply({0, s.height})};
    float minX = corners[0].x, minY = corners[0].y, maxX = minX, maxY = minY;
    for (const Vec2& c : corners) {
        minX = std::min(minX, c.x);
        minY = std::min(minY, c.y);
        maxX = std::max(maxX, c.x);
        maxY = std::max(maxY, c.y);
    }
    return {{minX, minY}, {maxX - minX, maxY - minY}};
}

Vec2 centreOf(const Rect& box) { return {box.origin.x + box.size.width / 2, box.origin.y + box.size.height / 2}; }

// Above the item's images (and a toggle's states).
constexpr int kFocusFrameZ = 100;

} // namespace

Menu* Menu::create() { return makeAutoreleased<Menu>(); }

bool Menu::init() {
    // The size plays no part in hit testing, which looks only at the items' own boxes.
    setContentSize(screenSize());
    setCascadeOpacity(true);
    setCascadeColor(true);
    return true;
}

// Disabling releases a held item without activating it. focusShown_ stays set meanwhile, which is
// how enabling knows to bring the frame back.
void Menu::setEnabled(bool on) {
    enabled_ = on;
    if (!on) {
        onTouchCancelled();
        dropHover();
        // Not drawn while the menu takes nothing (a dialog over it); shown
        // again with the menu.
        dropFocusFrame();
    } else if (focusShown_) {
        showFocusFrame();
    }
}

// The handlers capture this menu unretained, so onExit has to remove them again. With no current
// dispatcher both ids stay 0 and the menu gets no touch or hover.
void Menu::onEnter() {
    Node::onEnter();
    TouchListener listener;
    listener.onBegan = [this](const Touch& t) { return onTouchBegan(t.location); };
    listener.onMoved = [this](const Touch& t) { onTouchMoved(t.location); };
    listener.onEnded = [this](const Touch& t) { onTouchEnded(t.location); };
    listener.onCancelled = [this](const Touch&) { onTouchCancelled(); };
    // A touch that lands on an item goes no further down; one that misses every item makes onBegan
    // return false and passes on to the listeners below.
    listener.swallow = true;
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
    // Ids start at 1, so 0 stands for not registered.
    listener_ = hoverListener_ = 0;
    // If the hovered item is also the pressed one, dropHover leaves its look alone and the cancel
    // after it clears it.
    dropHover();
    onTouchCancelled();
    Node::onExit();
}

// Later children are drawn above earlier ones, so walking backwards finds the topmost item. Hidden
// and disabled items let the point through to those beneath.
MenuItem* Menu::itemAt(Vec2 world) const {
    const auto& kids = children();
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
        auto* item = dynamic_cast<MenuItem*>(*it);
        if (!item || !item->isVisible() || !item->isEnabled()) continue;
        if (worldBox(*item).contains(world)) return item;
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

// The item is retained because its handler may remove it from the menu. The press is forgotten and
// the look reset before activate, so the handler finds the menu at rest.
void Menu::onTouchEnded(Vec2 world) {
    RefPtr<MenuItem> item(active_.get());
    active_ = nullptr;
    if (!item) return;
    const bool over = itemAt(world) == item.get();
    if (item->isSelected()) item->unselected();
    if (over && enabled_) item->activate();
}

bool Menu::onHover(const Pointer& pointer) {
    // The mouse is in use: the focus steps aside, as the board's cursor does.
    if (pointer.moved && focusShown_) hideFocus();
    // A pointer outside, or a disabled menu, gives null here, which below drops the look of the
    // item hovered before.
    MenuItem* under = pointer.inside && enabled_ ? itemAt(pointer.location) : nullptr;
    // While a press is held its item keeps the look the touch gives it.
    if (active_) return under != nullptr;
    if (under != hovered_.get()) {
        dropHover();
        hovered_ = under;
    }
    // Also needed when the hovered item is unchanged: the end of a touch unselects it while the
    // pointer is still over it.
    if (under && !under->isSelected()) under->selected();
    return under != nullptr;
}

// Clears the look unless a press holds the same item.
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

// --- focus ----------------------------------------------------------------------

std::vector<MenuItem*> Menu::focusableItems() const {
    struct Placed {
        MenuItem* item;
        Rect box;
    };
    std::vector<Placed> placed;
    for (Node* child : children()) {
        auto* item = dynamic_cast<MenuItem*>(child);
        if (item && item->isVisible() && item->isEnabled()) placed.push_back({item, worldBox(*item)});
    }
    // Rows from the top: an item belongs to the row above when its centre
    // lies within that row's first item's height.
    std::stable_sort(placed.begin(), placed.end(),
                     [](const Placed& a, const Placed& b) { return centreOf(a.box).y > centreOf(b.box).y; });
    std::vector<std::vector<Placed>> rows;
    for (const Placed& p : placed) {
        const float y = centreOf(p.box).y;
        if (!rows.empty()) {
            const Rect& head = rows.back().front().box;
            // The row is measured by its first item, not its latest, so a staircase of items
            // cannot merge into one row. With a head spanning 260 to 340, a centre at 270 joins,
            // but one at 240 starts a new row.
            if (y >= head.origin.y && y <= head.origin.y + head.size.height) {
                rows.back().push_back(p);
                continue;
            }
        }
        rows.push_back({p});
    }
    std::vector<MenuItem*> order;
    order.reserve(placed.size());
    for (auto& row : rows) {
        std::stable_sort(row.begin(), row.end(),
                         [](const Placed& a, const Placed& b) { return centreOf(a.box).x < centreOf(b.box).x; });
        for (const Placed& p : row) order.push_back(p.item);
    }
    return order;
}

// Splits the offset to each item into distance along the direction and distance across it. Returns
// null when nothing lies ahead, so arrows don't wrap round as Tab does.
MenuItem* Menu::nearestInDirection(const std::vector<MenuItem*>& items, const MenuItem* from, int dx, int dy) {
    if (!from) return nullptr;
    const Vec2 origin = centreOf(worldBox(*from));
    MenuItem* best = nullptr;
    float bestScore = 0;
    for (MenuItem* item : items) {
        if (item == from) continue;
        const Vec2 c = centreOf(worldBox(*item));
        const float ax = c.x - origin.x, ay = c.y - origin.y;
        const float along = ax * static_cast<float>(dx) + ay * static_cast<float>(dy);
        const float across = std::fabs(ax * static_cast<float>(dy) - ay * static_cast<float>(dx));
        // Beside it is not ahead of it.
        if (along < 1.0f) continue;
        // A button straight ahead beats a nearer one off to the side.
        const float score = along + 2 * across;
        if (!best || score < bestScore) {
            best = item;
            bestScore = score;
        }
    }
    return best;
}

void Menu::setDefaultItem(MenuItem* item) {
    defaultItem_ = item;
    // A focus already on show is not moved; otherwise the next key starts from the new default.
    if (!focusShown_) focused_ = item;
}

// The parent test rules out an item that has since left this menu.
bool Menu::takesFocus(const MenuItem* item) const {
    return item && item->parent() == this && item->isVisible() && item->isEnabled();
}

// Falls back from the remembered item to the default, then to the first in reading order; null
// only when no item can take focus. Changes nothing itself.
MenuItem* Menu::focusedItem() const {
    if (MenuItem* item = focused_.get(); takesFocus(item)) return item;
    if (MenuItem* fallback = defaultItem_.get(); takesFocus(fallback)) return fallback;
    const std::vector<MenuItem*> items = focusableItems();
    return items.empty() ? nullptr : items.front();
}

void Menu::focus(MenuItem* item) {
    assert(item && item->parent() == this);
    focusShown_ = true;
    moveFocus(item);
}

void Menu::hideFocus() {
    focusShown_ = false;
    dropFocusFrame();
}

// While the menu is disabled the focus still moves, but its frame waits for setEnabled.
void Menu::moveFocus(MenuItem* to) {
    if (to != focused_.get()) dropFocusFrame();
    focused_ = to;
    if (focusShown_ && enabled_) showFocusFrame();
}

void Menu::showFocusFrame() {
    MenuItem* item = focusedItem();
    if (!item) return;
    // Stores a fallback as the real focus, so that the next move starts from the item that bears
    // the frame.
    focused_ = item;
    Node* frame = focusFrame_.get();
    // The frame already sits on this item, so repeated calls don't rebuild it.
    if (frame && frame->parent() == item) return;
    dropFocusFrame();
    if (!focusLook_) return;
    frame = focusLook_(item->contentSize());
    if (!frame) return;
    frame->setAnchorPoint({0.5f, 0.5f});
    frame->setPosition(item->contentSize().width / 2, item->contentSize().height / 2);
    // As the item's child, the frame follows its position, scale and rotation.
    item->addChild(frame, kFocusFrameZ);
    focusFrame_ = frame;
}

void Menu::dropFocusFrame() {
    if (Node* frame = focusFrame_.get()) frame->removeFromParent();
    focusFrame_ = nullptr;
}

// Returns true when the key was meant for the menu, even if the focus could not move; false leaves
// it to the caller.
bool Menu::handleKeyPressed(KeyCode key) {
    if (!enabled_ || !isVisibleOnScreen()) return false;
    int dx = 0, dy = 0;
    switch (key) {
    case KeyCode::Left: dx = -1; break;
    case KeyCode::Right: dx = 1; break;
    case KeyCode::Up: dy = 1; break;
    case KeyCode::Down: dy = -1; break;
    case KeyCode::Tab:
    case KeyCode::BackTab: break;
    default: return false;
    }
    MenuItem* current = focusedItem();
    if (!current) return true;
    if (!focusShown_) {
        // The first key shows where the focus is.
        focus(current);
        return true;
    }
    const std::vector<MenuItem*> items = focusableItems();
    if (key == KeyCode::Tab || key == KeyCode::BackTab) {
        const auto at = std::find(items.begin(), items.end(), current);
        const std::size_t n = items.size();
        const std::size_t i = at == items.end() ? 0 : static_cast<std::size_t>(at - items.begin());
        // The list can't be empty, as current passes the same tests as its entries. Adding n
        // before subtracting keeps the unsigned index from wrapping below zero: with three items,
        // BackTab from 0 gives (0 + 3 - 1) % 3 = 2.
        focus(items[key == KeyCode::Tab ? (i + 1) % n : (i + n - 1) % n]);
        return true;
    }
    if (MenuItem* next = nearestInDirection(items, current, dx, dy)) focus(next);
    return true;
}

// Presses on release, not on key down. A usable default item can be pressed before any focus is
// shown; without one, the first press only reveals the focus and the second activates.
bool Menu::handleKeyReleased(KeyCode key) {
    if (key != KeyCode::Enter && key != KeyCode::Space) return false;
    if (!enabled_ || !isVisibleOnScreen()) return false;
    MenuItem* target = nullptr;
    if (focusShown_) {
        target = focusedItem();
    } else if (MenuItem* fallback = defaultItem_.get(); takesFocus(fallback)) {
        target = fallback;
    }
    if (!target) {
        // Nothing to press yet: show what the next press would press.
        if (MenuItem* current = focusedItem()) focus(current);
        return true;
    }
    // Keeps the item alive through its own handler, which may remove it.
    RefPtr<MenuItem> keep(target);
    target->activate();
    return true;
}

} // namespace eng
