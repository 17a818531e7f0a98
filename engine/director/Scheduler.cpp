#include "engine/director/Scheduler.h"

#include "engine/core/Node.h"

#include <algorithm>

namespace eng {

void Scheduler::scheduleUpdate(Node* node) {
    assert(node);
    for (const Step& s : updates_) {
        if (s.node == node && !s.dead) return;
    }
    updates_.push_back({node});
}

void Scheduler::unscheduleUpdate(Node* node) {
    for (Step& s : updates_) {
        if (s.node == node) s.dead = true;
    }
    if (!updating_) compact();
}

void Scheduler::scheduleOnce(Node* owner, std::function<void()> fn, float delay) {
    assert(owner);
    onces_.push_back({owner, std::move(fn), delay});
}

void Scheduler::unscheduleAll(Node* owner) {
    for (Step& s : updates_) {
        if (s.node == owner) s.dead = true;
    }
    for (Once& o : onces_) {
        if (o.owner == owner) o.dead = true;
    }
    if (!updating_) compact();
}

void Scheduler::update(float dt) {
    // Entries are marked dead rather than erased while walking, and entries
    // added by a step wait for the next frame; indices stay valid even when
    // the vectors grow.
    updating_ = true;
    const std::size_t steps = updates_.size();
    const std::size_t onces = onces_.size();
    for (std::size_t i = 0; i < steps; ++i) {
        if (updates_[i].dead) continue;
        Node* node = updates_[i].node;
        if (!node->isRunning()) continue;
        RefPtr<Node> keep(node);
        node->update(dt);
    }
    for (std::size_t i = 0; i < onces; ++i) {
        if (onces_[i].dead || !onces_[i].owner->isRunning()) continue;
        onces_[i].elapsed += dt;
        if (onces_[i].elapsed < onces_[i].delay) continue;
        onces_[i].dead = true;
        std::function<void()> fn = std::move(onces_[i].fn);
        RefPtr<Node> keep(onces_[i].owner);
        if (fn) fn();
    }
    updating_ = false;
    compact();
}

void Scheduler::clear() {
    updates_.clear();
    std::vector<Once> dropped;
    dropped.swap(onces_);
}

void Scheduler::compact() {
    std::erase_if(updates_, [](const Step& s) { return s.dead; });
    if (std::none_of(onces_.begin(), onces_.end(), [](const Once& o) { return o.dead; })) return;
    // A dropped call-back may own the last reference to a node whose
    // destructor comes back here; destroy them once the list is whole.
    std::vector<Once> kept;
    std::vector<Once> dropped;
    for (Once& o : onces_) (o.dead ? dropped : kept).push_back(std::move(o));
    onces_.swap(kept);
}

} // namespace eng
