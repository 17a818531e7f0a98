#pragma once
// Menus of buttons and two-state switches. A menu claims a touch that begins
// on one of its enabled, visible items; the item looks pressed while the touch
// stays on it, and its call-back runs when the touch is released on it.
// Releasing elsewhere does nothing. An enabled item under the pointer (the
// mouse with no button held) looks pressed too, and asks for the hand.

#include "engine/core/Node.h"
#include "engine/input/Touch.h"

#include <functional>
#include <vector>

namespace eng {

class Sprite;

class MenuItem : public Node {
public:
    using Callback = std::function<void(MenuItem*)>;
    void setEnabled(bool on) { enabled_ = on; }
    [[nodiscard]] bool isEnabled() const { return enabled_; }
    void setCallback(Callback cb) { callback_ = std::move(cb); }
    /// The touch began on the item.
    virtual void selected();
    /// The touch left the item or ended off it.
    virtual void unselected();
    /// The touch ended on it: runs the call-back.
    virtual void activate();
    [[nodiscard]] bool isSelected() const { return selected_; }
    /// The sprite that shows the item's normal image now (for lookups by frame).
    [[nodiscard]] virtual Sprite* displayedImage() const = 0;

protected:
    bool enabled_ = true;
    bool selected_ = false;
    Callback callback_;
};

/// A button with a normal and a pressed image (both owned as children,
/// centred in the item). The content size is the normal image's; the anchor
/// is (0.5, 0.5). A null pressed image keeps the normal one while pressed.
class MenuItemSprite : public MenuItem {
public:
    static MenuItemSprite* create(Sprite* normal, Sprite* pressed, Callback cb);
    bool init() override;
    void selected() override;
    void unselected() override;
    [[nodiscard]] Sprite* displayedImage() const override { return normal_; }
    [[nodiscard]] Sprite* normalImage() const { return normal_; }
    [[nodiscard]] Sprite* pressedImage() const { return pressed_; }

protected:
    template <class T, class... A> friend T* makeAutoreleased(A&&...);
    MenuItemSprite(Sprite* normal, Sprite* pressed, Callback cb);
    Sprite* normal_;
    Sprite* pressed_;
};

/// A switch over several items (the game uses two states), shown one at a
/// time as children; the content size is the shown item's. A press first
/// advances the selected index, then runs the call-back.
class MenuItemToggle : public MenuItem {
public:
    static MenuItemToggle* create(std::vector<MenuItem*> states, Callback cb);
    bool init() override;
    void setSelectedIndex(std::size_t index);
    [[nodiscard]] std::size_t selectedIndex() const { return index_; }
    [[nodiscard]] MenuItem* selectedItem() const;
    void selected() override;
    void unselected() override;
    void activate() override;
    [[nodiscard]] Sprite* displayedImage() const override;

protected:
    template <class T, class... A> friend T* makeAutoreleased(A&&...);
    MenuItemToggle(std::vector<MenuItem*> states, Callback cb);
    void layoutStates();
    std::vector<MenuItem*> states_;
    std::size_t index_ = 0;
};

/// A group of items; positions of items are in the menu's own coordinates.
/// The menu spans the screen from (0, 0); its own position offsets every item.
class Menu : public Node {
public:
    static Menu* create();
    bool init() override;
    void addItem(MenuItem* item, int z = 0) { addChild(item, z); }
    /// A disabled menu takes no touches at all.
    void setEnabled(bool on);
    [[nodiscard]] bool isEnabled() const { return enabled_; }
    void onEnter() override;
    void onExit() override;

protected:
    template <class T, class... A> friend T* makeAutoreleased(A&&...);
    Menu() = default;

private:
    /// The topmost enabled, visible item whose world bounding box holds `world`.
    MenuItem* itemAt(Vec2 world) const;
    bool onTouchBegan(Vec2 world);
    void onTouchMoved(Vec2 world);
    void onTouchEnded(Vec2 world);
    void onTouchCancelled();
    bool onHover(const Pointer& pointer);
    void dropHover();
    bool enabled_ = true;
    // The item that looks pressed because the pointer is over it.
    WeakPtr<MenuItem> hovered_;
    unsigned long long hoverListener_ = 0;
    // The item the touch began on; weak because a call-back may remove it.
    WeakPtr<MenuItem> active_;
    unsigned long long listener_ = 0;
};

} // namespace eng
