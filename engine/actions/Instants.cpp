// Actions that act once, at the moment they are reached.

#include "engine/actions/Actions.h"
#include "engine/core/Node.h"

namespace eng::act {

namespace {

class Place final : public ActionInstant {
public:
    explicit Place(Vec2 to) : to_(to) {}
    void update(float /*t*/) override {
        if (target_) target_->setPosition(to_);
    }
    Place* clone() const override { return makeAutoreleased<Place>(to_); }

private:
    Vec2 to_;
};

class CallFunc final : public ActionInstant {
public:
    explicit CallFunc(std::function<void()> fn) : fn_(std::move(fn)) {}
    void update(float /*t*/) override {
        if (fn_) fn_();
    }
    CallFunc* clone() const override { return makeAutoreleased<CallFunc>(fn_); }

private:
    std::function<void()> fn_;
};

class SetVisible final : public ActionInstant {
public:
    explicit SetVisible(bool visible) : visible_(visible) {}
    void update(float /*t*/) override {
        if (target_) target_->setVisible(visible_);
    }
    SetVisible* clone() const override { return makeAutoreleased<SetVisible>(visible_); }

private:
    bool visible_;
};

class RemoveSelf final : public ActionInstant {
public:
    void update(float /*t*/) override {
        // The action manager holds the target for the length of the step, so
        // the node outlives this call even when its parent held the last
        // reference.
        if (target_) target_->removeFromParent(true);
    }
    RemoveSelf* clone() const override { return makeAutoreleased<RemoveSelf>(); }
};

} // namespace

ActionInstant* place(Vec2 to) { return makeAutoreleased<Place>(to); }
ActionInstant* callFunc(std::function<void()> fn) { return makeAutoreleased<CallFunc>(std::move(fn)); }
ActionInstant* show() { return makeAutoreleased<SetVisible>(true); }
ActionInstant* hide() { return makeAutoreleased<SetVisible>(false); }
ActionInstant* removeSelf() { return makeAutoreleased<RemoveSelf>(); }

} // namespace eng::act
