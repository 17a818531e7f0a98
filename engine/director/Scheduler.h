#pragma once
// Per-frame steps. Nodes subscribe through Node::scheduleUpdate; the director
// runs every subscribed step of a running node once per frame, in the order of
// subscription, before the actions advance. Subscribing or unsubscribing from
// inside a step takes effect safely (the walk uses a snapshot).

#include <functional>
#include <vector>

namespace eng {

class Node;

class Scheduler {
public:
    void scheduleUpdate(Node* node);
    void unscheduleUpdate(Node* node);
    /// A one-shot call-back after `delay` seconds of frames, bound to `owner`
    /// (dropped if the owner is cleaned up first).
    void scheduleOnce(Node* owner, std::function<void()> fn, float delay);
    void unscheduleAll(Node* owner);
    /// Runs one frame of steps.
    void update(float dt);
    /// Forgets every step and one-shot (Director::reset).
    void clear();

private:
    struct Step {
        Node* node;
        bool dead = false;
    };
    struct Once {
        Node* owner;
        std::function<void()> fn;
        float delay;
        float elapsed = 0;
        bool dead = false;
    };
    void compact();
    std::vector<Step> updates_;
    std::vector<Once> onces_;
    bool updating_ = false;
};

} // namespace eng
