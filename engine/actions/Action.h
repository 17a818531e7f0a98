#pragma once
// Actions change a node over time and advance with the frame step.
//
// An interval action maps elapsed time to a progress t in [0, 1] and applies
// it through `update(t)`; an instant action acts once. Time accounting is in
// float seconds, elapsed += dt each frame, the action finishing in the first
// frame in which elapsed >= duration (update(1) is then applied exactly).
// Actions are created through the factories of Actions.h, autoreleased.

#include "engine/core/Ref.h"

namespace eng {

class Node;

class Action : public Ref {
public:
    /// Second construction step of `makeAutoreleased`.
    bool init() { return true; }
    /// Binds the action to `target` and resets its clock.
    virtual void startWithTarget(Node* target);
    /// Advances by `dt` seconds.
    virtual void step(float dt) = 0;
    [[nodiscard]] virtual bool isDone() const = 0;
    /// Called when the action finishes or is stopped; lets go of the target
    /// (target() is null afterwards).
    virtual void stop();
    [[nodiscard]] Node* target() const { return target_; }
    void setTag(int tag) { tag_ = tag; }
    [[nodiscard]] int tag() const { return tag_; }
    /// A fresh, unstarted copy (sequences and repeats restart their parts).
    [[nodiscard]] virtual Action* clone() const = 0;

protected:
    Action() = default;
    Node* target_ = nullptr;
    int tag_ = -1;
};

/// An action of known duration (instant actions have duration 0).
class FiniteTimeAction : public Action {
public:
    [[nodiscard]] float duration() const { return duration_; }
    /// Applies progress t in [0, 1]. Eases and sequences call it directly.
    virtual void update(float t) = 0;
    /// Applies the state `seconds` after the start (clamped to the duration).
    /// Sequences and spawns override it so nested parts keep exact time.
    virtual void updateElapsed(float seconds);
    [[nodiscard]] FiniteTimeAction* clone() const override = 0;

protected:
    explicit FiniteTimeAction(float duration) : duration_(duration) {}
    float duration_;
};

class ActionInterval : public FiniteTimeAction {
public:
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    [[nodiscard]] bool isDone() const override { return done_; }
    [[nodiscard]] float elapsed() const { return elapsed_; }
    [[nodiscard]] ActionInterval* clone() const override = 0;

protected:
    explicit ActionInterval(float duration) : FiniteTimeAction(duration) {}
    float elapsed_ = 0;
    bool firstStep_ = true;
    bool done_ = false;
};

class ActionInstant : public FiniteTimeAction {
public:
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    [[nodiscard]] bool isDone() const override { return done_; }
    [[nodiscard]] ActionInstant* clone() const override = 0;

protected:
    ActionInstant() : FiniteTimeAction(0) {}
    bool done_ = false;
};

} // namespace eng
