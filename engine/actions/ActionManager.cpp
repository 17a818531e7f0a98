#include "engine/actions/ActionManager.h"

#include "engine/actions/Action.h"
#include "engine/core/Node.h"

#include <algorithm>

namespace eng {

void ActionManager::addAction(Action* action, Node* target) {
    assert(action && target);
    action->startWithTarget(target);
    entries_.push_back({RefPtr<Action>(action), target});
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    for (Entry& e : entries_) {
        if (e.target != target || e.removed) continue;
        e.removed = true;
        e.action->stop();
    }
    if (!updating_) compact();
}

void ActionManager::removeAction(Action* action) {
    for (Entry& e : entries_) {
        if (e.action.get() != action || e.removed) continue;
        e.removed = true;
        e.action->stop();
    }
    if (!updating_) compact();
}

void ActionManager::removeActionsByTag(int tag, Node* target) {
    for (Entry& e : entries_) {
        if (e.target != target || e.removed || e.action->tag() != tag) continue;
        e.removed = true;
        e.action->stop();
    }
    if (!updating_) compact();
}

std::size_t ActionManager::numberOfRunningActionsInTarget(const Node* target) const {
    return static_cast<std::size_t>(std::count_if(
        entries_.begin(), entries_.end(), [&](const Entry& e) { return e.target == target && !e.removed; }));
}

void ActionManager::update(float dt) {
    // Call-backs may add or remove actions and nodes. Entries are only marked
    // while walking; new ones wait for the next frame. The action and its
    // target are held for the length of the step so that a call-back that
    // removes its own node leaves nothing dangling.
    updating_ = true;
    const std::size_t count = entries_.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (entries_[i].removed || !entries_[i].target->isRunning()) continue;
        RefPtr<Action> action = entries_[i].action;
        RefPtr<Node> target(entries_[i].target);
        action->step(dt);
        if (!entries_[i].removed && action->isDone()) {
            entries_[i].removed = true;
            action->stop();
        }
    }
    updating_ = false;
    compact();
}

void ActionManager::removeAll() {
    std::vector<Entry> dropped;
    dropped.swap(entries_);
}

void ActionManager::compact() {
    if (std::none_of(entries_.begin(), entries_.end(), [](const Entry& e) { return e.removed; })) return;
    // Dropping an action can destroy what its call-back captured, and that
    // may come back here; let go of the actions only once the list is whole.
    std::vector<Entry> kept;
    std::vector<RefPtr<Action>> dropped;
    kept.reserve(entries_.size());
    for (Entry& e : entries_) {
        if (e.removed) dropped.push_back(std::move(e.action));
        else kept.push_back(std::move(e));
    }
    entries_.swap(kept);
    kept.clear();
}

} // namespace eng
