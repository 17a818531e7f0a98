#include "engine/actions/Action.h"

#include <algorithm>

namespace eng {

void Action::startWithTarget(Node* target) { target_ = target; }

// A stopped action lets go of its target; composite actions check this to
// stop mid-step when a call-back removed their node.
void Action::stop() { target_ = nullptr; }

void FiniteTimeAction::updateElapsed(float seconds) {
    if (duration_ <= 0 || seconds >= duration_) update(1.0f);
    else update(std::max(0.0f, seconds / duration_));
}

void ActionInterval::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    elapsed_ = 0;
    firstStep_ = true;
    done_ = false;
}

void ActionInterval::step(float dt) {
    firstStep_ = false;
    elapsed_ += dt;
    // Finishing is decided on elapsed time, never on the rounded quotient, so
    // the last frame always applies update(1) exactly once.
    done_ = elapsed_ >= duration_;
    update(done_ ? 1.0f : std::min(1.0f, elapsed_ / duration_));
}

void ActionInstant::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    done_ = false;
}

void ActionInstant::step(float /*dt*/) {
    done_ = true;
    update(1.0f);
}

} // namespace eng
