#pragma once
// Menus of buttons and two-state switches. A menu claims a touch that begins
// on one of its enabled, visible items; the item looks pressed while the touch
// stays on it, and its call-back runs when the touch is released on it.
// Releasing elsewhere does nothing. An enabled item under the pointer (the
// mouse with no button held) looks pressed too, and asks for the hand.
//
// The keyboard (and a game controller, once the game has folded its buttons
// into keys) reaches the same items through a focus: one enabled, visible
// item of the menu holds it. Its owner hands the menu the keys it should
// act on (handleKeyPressed / handleKeyReleased). Arrows move the focus to
// the nearest item in that direction, Tab and Shift+Tab through the items
// in reading order (rows from the top, left to right), wrapping; Enter and
// Space press the focused item as a click released on it would. The focus
// is hidden until the first such key, which shows it where it is without
// moving it, and hides again when the mouse moves.

#include "engine/core/Node.h"
#include "engine/input/Touch.h"

#include <functional>
#include <vector>

namespace eng {

class Sprite;
enum class KeyCode;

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

    // --- focus ------------------------------------------------------------------
    /// Makes the frame drawn around the focused item, given the item's size
    /// in its own units; the menu adds it to the item, centred, above its
    /// images. Without one the focus still works, unseen.
    using FocusLook = std::function<Node*(Size)>;
    void setFocusLook(FocusLook make) { focusLook_ = std::move(make); }
    /// The item Enter and Space press while the focus is hidden (the button
    /// a dialog's Enter always pressed), and where the focus starts. Without
    /// one the focus starts on the first item in reading order and a hidden
    /// focus is only shown by Enter or Space.
    void setDefaultItem(MenuItem* item);
    /// Arrows and Tab (as they go down, so held ones walk on). True when the
    /// key was the menu's; a disabled or hidden menu takes none.
    bool handleKeyPressed(KeyCode key);
    /// Enter and Space (on release). True when the key was the menu's.
    bool handleKeyReleased(KeyCode key);
    /// The item holding the focus, shown or not; null when no item can.
    [[nodiscard]] MenuItem* focusedItem() const;
    [[nodiscard]] bool isFocusShown() const { return focusShown_; }
    /// Puts the focus on `item` (one of this menu's) and shows it.
    void focus(MenuItem* item);
    void hideFocus();

    /// The enabled, visible items in reading order.
    [[nodiscard]] std::vector<MenuItem*> focusableItems() const;
    /// The item of `items` nearest to `from` in the direction (dx, dy),
    /// each -1, 0 or 1: centres ahead of it, the distance along the
    /// direction counting less than the distance across it. Null when no
    /// item lies that way.
    [[nodiscard]] static MenuItem* nearestInDirection(const std::vector<MenuItem*>& items, const MenuItem* from,
                                                      int dx, int dy);

protected:
    template <class T, class... A> friend T* makeAutoreleased(A&&...);
    Menu() = default;

private:
    /// One of this menu's items, visible and enabled.
    [[nodiscard]] bool takesFocus(const MenuItem* item) const;
    void moveFocus(MenuItem* to);
    void showFocusFrame();
    void dropFocusFrame();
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
    FocusLook focusLook_;
    WeakPtr<MenuItem> focused_;
    WeakPtr<MenuItem> defaultItem_;
    bool focusShown_ = false;
    // The frame drawn now (a child of the focused item), if any.
    WeakPtr<Node> focusFrame_;
};

} // namespace eng
