// Easing curves and the action that reshapes another action's progress.

#include "engine/actions/Actions.h"

#include <cassert>
#include <cmath>
#include <numbers>

namespace eng::ease {

namespace {
constexpr float kBackOvershoot = 1.70158f;
}

float quadOut(float t) { return t * (2.0f - t); }

float quarticIn(float t) { return t * t * t * t; }

float quarticOut(float t) {
    const float u = t - 1.0f;
    return 1.0f - u * u * u * u;
}

// Negative until t reaches about 0.63, where the bracket changes sign, so an action driven by it
// first moves away from its goal.
float backIn(float t) {
    // Returns an exact 1 at the end, free of the rounding in the formula, and holds there for a
    // larger t.
    if (t >= 1.0f) return 1.0f;
    return t * t * ((kBackOvershoot + 1.0f) * t - kBackOvershoot);
}

float backOut(float t) {
    if (t >= 1.0f) return 1.0f;
    const float u = t - 1.0f;
    return u * u * ((kBackOvershoot + 1.0f) * u + kBackOvershoot) + 1.0f;
}

float bounceOut(float t) {
    // Four parabolic arcs of falling heights, meeting 1 at each landing.
    constexpr float k = 7.5625f;
    // k is span squared, so the first arc reaches exactly 1 at t = 1 / span. Each later branch
    // recentres t on the low point of its arc and adds that point's height: t = 0.5 becomes about
    // -0.045, giving 0.0156 + 0.75 = 0.766.
    constexpr float span = 2.75f;
    if (t >= 1.0f) return 1.0f;
    if (t < 1.0f / span) return k * t * t;
    if (t < 2.0f / span) {
        t -= 1.5f / span;
        return k * t * t + 0.75f;
    }
    if (t < 2.5f / span) {
        t -= 2.25f / span;
        return k * t * t + 0.9375f;
    }
    t -= 2.625f / span;
    return k * t * t + 0.984375f;
}

float elasticOut(float t, float period) {
    // The ends are returned exactly, because at t = 1 the decaying wave would still be up to 2^-10
    // away from 1.
    if (t <= 0.0f || t >= 1.0f) return t <= 0.0f ? 0.0f : 1.0f;
    // A quarter period of shift makes the sine -1 at t = 0, so the curve leaves from 0 without a
    // jump. The period is a divisor below and must not be zero.
    const float shift = period / 4.0f;
    return std::pow(2.0f, -10.0f * t) * std::sin((t - shift) * 2.0f * std::numbers::pi_v<float> / period) + 1.0f;
}

} // namespace eng::ease

namespace eng::act {

namespace {

enum class Curve { QuadOut, QuarticIn, QuarticOut, BackIn, BackOut, BounceOut, ElasticOut };

float shape(Curve curve, float t, float period) {
    switch (curve) {
    case Curve::QuadOut: return ease::quadOut(t);
    case Curve::QuarticIn: return ease::quarticIn(t);
    case Curve::QuarticOut: return ease::quarticOut(t);
    case Curve::BackIn: return ease::backIn(t);
    case Curve::BackOut: return ease::backOut(t);
    case Curve::BounceOut: return ease::bounceOut(t);
    case Curve::ElasticOut: return ease::elasticOut(t, period);
    }
    // Reached only by a value outside the enumerators, which then runs linearly.
    return t;
}

// Takes its duration from the inner action and passes that action reshaped progress. The inner
// action must therefore accept t below 0 or above 1, which the back and elastic curves produce.
class Ease final : public ActionInterval {
public:
    Ease(ActionInterval* inner, Curve curve, float period)
        : ActionInterval(inner->duration()), inner_(inner), curve_(curve), period_(period) {}
    void startWithTarget(Node* target) override {
        ActionInterval::startWithTarget(target);
        // The inner action reads its starting values here, so this has to happen before the first
        // update.
        inner_->startWithTarget(target);
    }
    void update(float t) override { inner_->update(shape(curve_, t, period_)); }
    void stop() override {
        inner_->stop();
        ActionInterval::stop();
    }
    // The inner action is cloned too, since it stores per-run start values that two running copies
    // must not share.
    Ease* clone() const override { return makeAutoreleased<Ease>(inner_->clone(), curve_, period_); }

private:
    RefPtr<ActionInterval> inner_;
    Curve curve_;
    float period_;
};

// The period matters to ElasticOut alone, so the other curves leave it at 0. The inner action must
// not be null: the constructor reads its duration at once.
ActionInterval* wrap(ActionInterval* inner, Curve curve, float period = 0) {
    assert(inner);
    return makeAutoreleased<Ease>(inner, curve, period);
}

} // namespace

ActionInterval* easeQuadOut(ActionInterval* inner) { return wrap(inner, Curve::QuadOut); }
ActionInterval* easeQuarticIn(ActionInterval* inner) { return wrap(inner, Curve::QuarticIn); }
ActionInterval* easeQuarticOut(ActionInterval* inner) { return wrap(inner, Curve::QuarticOut); }
ActionInterval* easeBackIn(ActionInterval* inner) { return wrap(inner, Curve::BackIn); }
ActionInterval* easeBackOut(ActionInterval* inner) { return wrap(inner, Curve::BackOut); }
ActionInterval* easeBounceOut(ActionInterval* inner) { return wrap(inner, Curve::BounceOut); }
ActionInterval* easeElasticOut(ActionInterval* inner, float period) {
    assert(period > 0);
    return wrap(inner, Curve::ElasticOut, period);
}

} // namespace eng::act
