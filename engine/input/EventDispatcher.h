#pragma once
// Routes touches and keys to listeners bound to nodes. A listener is active
// while its node is running and visible on screen; it is removed with its
// node. Adding or removing listeners or nodes, or replacing the scene, from
// inside a handler is safe: dispatch works on a snapshot and retains the
// nodes it visits. Touches go only to nodes of the running scene (never to
// the overlay); keys reach every running key listener, in order of adding.
// A scene change cancels the touch in progress.

#include "engine/input/Touch.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace eng {

class Node;
class Scene;

class EventDispatcher {
public:
    using ListenerId = std::uint64_t;
    EventDispatcher();
    ~EventDispatcher();
    EventDispatcher(const EventDispatcher&) = delete;
    EventDispatcher& operator=(const EventDispatcher&) = delete;

    /// Binds `listener` to `node`, tried in the node's drawing order
    /// (topmost first). Returns an id for removal.
    ListenerId addTouchListener(Node* node, TouchListener listener);
    ListenerId addKeyListener(Node* node, KeyListener listener);
    /// Told where the pointer is; every running listener hears it, those of
    /// hidden nodes as if the pointer were outside.
    ListenerId addHoverListener(Node* node, HoverListener listener);
    void removeListener(ListenerId id);
    void removeListenersForNode(Node* node);

    /// Where touches go: the running scene (its owner sets it).
    void setTouchRoot(std::function<Scene*()> root) { touchRoot_ = std::move(root); }

    /// While false (during a scene fade) nothing is dispatched.
    void setEnabled(bool on) { enabled_ = on; }
    [[nodiscard]] bool isEnabled() const { return enabled_; }

    void dispatchTouchBegan(const Touch& touch);
    void dispatchTouchMoved(const Touch& touch);
    void dispatchTouchEnded(const Touch& touch);
    /// True when some listener wants the hand pointer there.
    bool dispatchHover(const Pointer& pointer);
    void dispatchKeyPressed(KeyCode key);
    void dispatchKeyReleased(KeyCode key);
    /// Ends the touch in progress: its listeners get onCancelled (the director
    /// calls it when the scene changes).
    void cancelTouch();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::function<Scene*()> touchRoot_;
    bool enabled_ = true;
};

/// The dispatcher menus and buttons register with: the director's
/// (Current<EventDispatcher>), or null.
[[nodiscard]] EventDispatcher* currentEventDispatcher();

} // namespace eng
