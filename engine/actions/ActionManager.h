#pragma once
// Holds the running actions of every node and advances them once per frame.
// Starting or stopping actions from inside an action's call-back is safe.

#include "engine/actions/Action.h"
#include "engine/core/Ref.h"

#include <cstddef>
#include <vector>

namespace eng {

class Node;

class ActionManager {
public:
    void addAction(Action* action, Node* target);
    void removeAllActionsFromTarget(Node* target);
    void removeAction(Action* action);
    void removeActionsByTag(int tag, Node* target);
    [[nodiscard]] std::size_t numberOfRunningActionsInTarget(const Node* target) const;
    /// Advances every action whose target is running; an action that finishes
    /// is stopped and dropped.
    void update(float dt);
    /// Drops every action without stopping it (Director::reset).
    void removeAll();

private:
    void compact();

    struct Entry {
        RefPtr<Action> action;
        Node* target;
        bool removed = false;
    };
    std::vector<Entry> entries_;
    bool updating_ = false;
};

} // namespace eng
