// Interval actions that move one property of their target from where it is
// when they start to where they are told.

#include "engine/actions/Actions.h"
#include "engine/core/Node.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace eng::act {

namespace {

// Does not limit t, so eased progress carries the result past either end: lerp(0, 10, 1.1) is 11.
float lerp(float from, float to, float t) { return from + (to - from) * t; }

// Eases may overshoot past 0 and 1; colour and opacity channels clamp.
std::uint8_t lerpByte(std::uint8_t from, std::uint8_t to, float t) {
    // Clamping comes before the cast because converting an out-of-range float to a byte is
    // undefined. From 200 to 250 at t = 1.2 the sum is 260, which is stored as 255.
    const float v = std::round(lerp(from, to, t));
    return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f));
}

// Serves both moveTo and moveBy: to_ holds a destination when relative_ is false and an offset
// when it is true.
class MoveTo final : public ActionInterval {
public:
    MoveTo(float duration, Vec2 to, bool relative) : ActionInterval(duration), to_(to), relative_(relative) {}
    void startWithTarget(Node* target) override {
        ActionInterval::startWithTarget(target);
        // The position is read at the start, not at construction, so an action made early still
        // sets off from where the node is by then.
        from_ = target->position();
        // From (10, 0) with to_ = (30, 0), an absolute move gets a delta of (20, 0) and ends at
        // (30, 0); a relative one keeps (30, 0) and ends at (40, 0).
        delta_ = relative_ ? to_ : to_ - from_;
    }
    void update(float t) override {
        // Computed from the fixed start each time, so steps add no drift. It also overwrites
        // whatever else moved the node since the last update.
        if (target_) target_->setPosition(from_ + delta_ * t);
    }
    // Copies the parameters only; from_ and delta_ are filled again when the clone starts.
    MoveTo* clone() const override { return makeAutoreleased<MoveTo>(duration_, to_, relative_); }

private:
    Vec2 to_, from_, delta_;
    bool relative_;
};

// Each axis runs from its own starting scale, so a node scaled unevenly can end up even.
class ScaleTo final : public ActionInterval {
public:
    ScaleTo(float duration, float sx, float sy) : ActionInterval(duration), toX_(sx), toY_(sy) {}
    void startWithTarget(Node* target) override {
        ActionInterval::startWithTarget(target);
        fromX_ = target->scaleX();
        fromY_ = target->scaleY();
    }
    void update(float t) override {
        // Scale is not clamped. Shrinking from 1 to 0 under backOut passes through about -0.1
        // before settling at 0.
        if (target_) target_->setScale(lerp(fromX_, toX_, t), lerp(fromY_, toY_, t));
    }
    ScaleTo* clone() const override { return makeAutoreleased<ScaleTo>(duration_, toX_, toY_); }

private:
    float toX_, toY_, fromX_ = 1, fromY_ = 1;
};

// Keeps the starting opacity as a byte and interpolates from it afresh at each update, so rounding
// never builds up over a long fade.
class FadeTo final : public ActionInterval {
public:
    FadeTo(float duration, std::uint8_t to) : ActionInterval(duration), to_(to) {}
    void startWithTarget(Node* target) override {
        ActionInterval::startWithTarget(target);
        from_ = target->opacity();
    }
    void update(float t) override {
        if (target_) target_->setOpacity(lerpByte(from_, to_, t));
    }
    FadeTo* clone() const override { return makeAutoreleased<FadeTo>(duration_, to_); }

private:
    // The 255 is only a placeholder until startWithTarget reads the real opacity.
    std::uint8_t to_, from_ = 255;
};

class TintTo final : public ActionInterval {
public:
    TintTo(float duration, Color3B to) : ActionInterval(duration), to_(to) {}
    void startWithTarget(Node* target) override {
        ActionInterval::startWithTarget(target);
        from_ = target->color();
    }
    void update(float t) override {
        // The channels are rounded and clamped one by one, so under an overshooting ease one may
        // sit at its limit while the others go on moving.
        if (target_)
            target_->setColor(
                {lerpByte(from_.r, to_.r, t), lerpByte(from_.g, to_.g, t), lerpByte(from_.b, to_.b, t)});
    }
    TintTo* clone() const override { return makeAutoreleased<TintTo>(duration_, to_); }

private:
    Color3B to_, from_;
};

// Turns by a signed amount from the rotation found at the start. The sum is not wrapped to one
// turn: 350 plus 40 is set as 390, and a delta of 720 gives two full turns.
class RotateBy final : public ActionInterval {
public:
    RotateBy(float duration, float delta) : ActionInterval(duration), delta_(delta) {}
    void startWithTarget(Node* target) override {
        ActionInterval::startWithTarget(target);
        from_ = target->rotation();
    }
    void update(float t) override {
        if (target_) target_->setRotation(from_ + delta_ * t);
    }
    RotateBy* clone() const override { return makeAutoreleased<RotateBy>(duration_, delta_); }

private:
    float delta_, from_ = 0;
};

class Delay final : public ActionInterval {
public:
    explicit Delay(float duration) : ActionInterval(duration) {}
    // Leaves the target alone; the duration handed to the base class is the whole effect.
    void update(float /*t*/) override {}
    Delay* clone() const override { return makeAutoreleased<Delay>(duration_); }
};

} // namespace

ActionInterval* moveTo(float duration, Vec2 to) {
    assert(duration >= 0);
    return makeAutoreleased<MoveTo>(duration, to, false);
}

// The true flag makes MoveTo treat the vector as an offset, so running a clone again moves the
// node further on instead of back to one spot.
ActionInterval* moveBy(float duration, Vec2 delta) {
    assert(duration >= 0);
    return makeAutoreleased<MoveTo>(duration, delta, true);
}

// Forwards to the two-axis overload, which holds the duration check.
ActionInterval* scaleTo(float duration, float s) { return scaleTo(duration, s, s); }

ActionInterval* scaleTo(float duration, float sx, float sy) {
    assert(duration >= 0);
    return makeAutoreleased<ScaleTo>(duration, sx, sy);
}

// Both fades begin at the node's current opacity. fadeIn does not reset it to 0 first, so on a
// fully opaque node it changes nothing visible.
ActionInterval* fadeIn(float duration) { return fadeTo(duration, 255); }
ActionInterval* fadeOut(float duration) { return fadeTo(duration, 0); }

ActionInterval* fadeTo(float duration, std::uint8_t opacity) {
    assert(duration >= 0);
    return makeAutoreleased<FadeTo>(duration, opacity);
}

ActionInterval* tintTo(float duration, Color3B to) {
    assert(duration >= 0);
    return makeAutoreleased<TintTo>(duration, to);
}

ActionInterval* rotateBy(float duration, float degreesClockwise) {
    assert(duration >= 0);
    return makeAutoreleased<RotateBy>(duration, degreesClockwise);
}

ActionInterval* delay(float duration) {
    assert(duration >= 0);
    return makeAutoreleased<Delay>(duration);
}

} // namespace eng::act
