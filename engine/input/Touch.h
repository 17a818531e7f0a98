#pragma once
// Touch and key input, in the logical screen's coordinates (origin lower
// left, y up). The left mouse button is the desktop's one touch.

#include "engine/core/Math.h"

#include <functional>

namespace eng {

class Node;

struct Touch {
    int id = 0;
    Vec2 location;      ///< current point, scene coordinates
    Vec2 startLocation; ///< where it began
};

/// Key codes the game sees. The device's back key is code 6; the rest are
/// the desktop keyboard's keys that a game may give a meaning.
enum class KeyCode : int {
    None = 0,
    Back = 6,
    Escape = 100,
    Enter,
    Space,
    Left,
    Right,
    Up,
    Down,
    P,
    H,
    F1,
    Question, ///< the "?" character, whatever keys type it
    R,        ///< the menu: watch the best game's replay
    Tab,
    BackTab, ///< Shift+Tab
    /// A game controller's buttons; the d-pad and the left stick both give
    /// the four directions, held ones repeating like held arrow keys.
    PadA = 200,
    PadB,
    PadX,
    PadY,
    PadStart,
    PadBack,
    PadUp,
    PadDown,
    PadLeft,
    PadRight,
    Other = 1000,
};

/// True for the game controller's buttons and directions.
[[nodiscard]] constexpr bool isPadKey(KeyCode key) {
    return static_cast<int>(key) >= static_cast<int>(KeyCode::PadA) &&
           static_cast<int>(key) <= static_cast<int>(KeyCode::PadRight);
}

/// Where the pointer (the mouse without a button held) is; `inside` false
/// once it has left the window. `moved` is true when it really moved since
/// the last report, false when the frame only reports it again.
struct Pointer {
    Vec2 location;
    bool inside = false;
    bool moved = false;
};

/// Told where the pointer is every frame while it is known. Returns true
/// when the thing under it takes a click (the platform then shows a hand).
struct HoverListener {
    std::function<bool(const Pointer&)> onHover;
};

/// One touch at a time; the first listener whose `onBegan` returns true
/// claims the touch and, when it swallows, no other listener sees it.
/// Listeners are tried at scene-graph priority: the node drawn on top first.
struct TouchListener {
    std::function<bool(const Touch&)> onBegan;
    std::function<void(const Touch&)> onMoved;
    std::function<void(const Touch&)> onEnded;
    std::function<void(const Touch&)> onCancelled;
    bool swallow = true;
};

struct KeyListener {
    std::function<void(KeyCode)> onPressed;
    std::function<void(KeyCode)> onReleased;
};

} // namespace eng
