#pragma once
// What a node asks of the floors above the node tree: its actions, its
// per-frame steps and its input listeners are kept there, and scenes span the
// screen those floors set up. The director serves it (as Current<NodeServices>)
// while it exists; without one (a bare unit test) nodes work alone: actions
// and steps are ignored.

#include "engine/core/Math.h"

#include <cstddef>
#include <functional>

namespace eng {

class Action;
class Node;

class NodeServices {
public:
    virtual ~NodeServices() = default;

    virtual void runAction(Node& target, Action& action) = 0;
    /// Stops `action` only when it runs on `target`.
    virtual void stopAction(Node& target, Action& action) = 0;
    virtual void stopAllActions(Node& target) = 0;
    virtual void stopActionsByTag(Node& target, int tag) = 0;
    [[nodiscard]] virtual std::size_t runningActions(const Node& target) const = 0;

    virtual void scheduleUpdate(Node& node) = 0;
    virtual void unscheduleUpdate(Node& node) = 0;
    virtual void scheduleOnce(Node& owner, std::function<void()> fn, float delaySeconds) = 0;
    virtual void unscheduleAll(Node& owner) = 0;

    /// `node` is being destroyed: drop its actions, steps and listeners.
    virtual void forget(Node& node) = 0;
    /// The logical screen that scenes, layers and menus span.
    [[nodiscard]] virtual Size screenSize() const = 0;
};

/// The current services, or null.
[[nodiscard]] NodeServices* nodeServices();
/// The logical screen of the installed services (empty when none).
[[nodiscard]] Size screenSize();

} // namespace eng
