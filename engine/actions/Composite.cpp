// Sequences, spawns and endless repeats. They keep time in seconds rather
// than in fractions so that a call-back placed after a part runs in the very
// frame in which the accumulated elapsed time reaches that part's end.

#include "engine/actions/Actions.h"
#include "engine/core/Node.h"

#include <algorithm>
#include <cassert>

namespace eng::act {

namespace {

using Parts = std::vector<RefPtr<FiniteTimeAction>>;

Parts collect(FiniteTimeAction* const* first, std::size_t count) {
    Parts parts;
    for (std::size_t i = 0; i < count; ++i) {
        if (first[i]) parts.emplace_back(first[i]);
    }
    return parts;
}

Parts cloneAll(const Parts& parts) {
    Parts copies;
    for (const auto& p : parts) copies.emplace_back(p->clone());
    return copies;
}

float totalOf(const Parts& parts) {
    // Summed in this order here and in the part boundaries, so the last
    // boundary equals the duration bit for bit.
    float total = 0;
    for (const auto& p : parts) total += p->duration();
    return total;
}

float longestOf(const Parts& parts) {
    float longest = 0;
    for (const auto& p : parts) longest = std::max(longest, p->duration());
    return longest;
}

// Sequences and spawns are driven by the seconds since their start: step,
// update and updateElapsed all come down to "show the parts at this time".
class Composite : public ActionInterval {
public:
    explicit Composite(float duration) : ActionInterval(duration) {}
    void step(float dt) override {
        firstStep_ = false;
        elapsed_ += dt;
        done_ = elapsed_ >= duration_;
        advanceTo(done_ ? duration_ : elapsed_);
    }
    void update(float t) override { advanceTo(t >= 1 ? duration_ : t * duration_); }
    void updateElapsed(float seconds) override { advanceTo(std::min(seconds, duration_)); }

protected:
    // Brings every part to `seconds` (0 to the duration) since the start.
    virtual void advanceTo(float seconds) = 0;
};

class Sequence final : public Composite {
public:
    explicit Sequence(Parts parts) : Composite(totalOf(parts)), parts_(std::move(parts)) {
        float at = 0;
        for (const auto& p : parts_) {
            starts_.push_back(at);
            at += p->duration();
        }
    }
    void startWithTarget(Node* target) override {
        ActionInterval::startWithTarget(target);
        next_ = 0;
        partRunning_ = false;
    }
    void stop() override {
        if (partRunning_) parts_[next_]->stop();
        partRunning_ = false;
        ActionInterval::stop();
    }
    Sequence* clone() const override { return makeAutoreleased<Sequence>(cloneAll(parts_)); }

private:
    // Runs every part whose end `time` has reached, in order, then shows the
    // part that `time` falls in. Parts start only when reached, so a move
    // starts from where the previous parts left the target.
    void advanceTo(float time) override {
        while (target_ && next_ < parts_.size()) {
            FiniteTimeAction* part = parts_[next_].get();
            const float start = starts_[next_];
            if (!partRunning_) {
                if (time < start) return;
                part->startWithTarget(target_);
                partRunning_ = true;
            }
            if (time >= start + part->duration()) {
                part->update(1.0f);
                // The part may have stopped this sequence (a call-back that
                // removed the node); stop() then already ended the part.
                if (!partRunning_) return;
                partRunning_ = false;
                part->stop();
                ++next_;
                continue;
            }
            part->updateElapsed(time - start);
            return;
        }
    }

    Parts parts_;
    std::vector<float> starts_;
    std::size_t next_ = 0;
    bool partRunning_ = false;
};

class Spawn final : public Composite {
public:
    explicit Spawn(Parts parts)
        : Composite(longestOf(parts)), parts_(std::move(parts)), running_(parts_.size(), false) {}
    void startWithTarget(Node* target) override {
        ActionInterval::startWithTarget(target);
        for (std::size_t i = 0; i < parts_.size(); ++i) {
            parts_[i]->startWithTarget(target);
            running_[i] = true;
        }
    }
    void stop() override {
        for (std::size_t i = 0; i < parts_.size(); ++i) {
            if (running_[i]) parts_[i]->stop();
            running_[i] = false;
        }
        ActionInterval::stop();
    }
    Spawn* clone() const override { return makeAutoreleased<Spawn>(cloneAll(parts_)); }

private:
    void advanceTo(float time) override {
        for (std::size_t i = 0; i < parts_.size() && target_; ++i) {
            if (!running_[i]) continue;
            FiniteTimeAction* part = parts_[i].get();
            if (time >= part->duration()) {
                part->update(1.0f);
                if (!running_[i]) continue;
                running_[i] = false;
                part->stop();
            } else {
                part->updateElapsed(time);
            }
        }
    }

    Parts parts_;
    std::vector<bool> running_;
};

class RepeatForever final : public Action {
public:
    explicit RepeatForever(ActionInterval* inner) : inner_(inner) {}
    void startWithTarget(Node* target) override {
        Action::startWithTarget(target);
        inner_->startWithTarget(target);
    }
    void step(float dt) override {
        inner_->step(dt);
        while (target_ && inner_->isDone()) {
            // The time past the end of a round belongs to the next one.
            const float leftover = inner_->elapsed() - inner_->duration();
            inner_->stop();
            inner_->startWithTarget(target_);
            if (inner_->duration() <= 0) return; // one empty round per frame
            inner_->step(leftover);
        }
    }
    bool isDone() const override { return false; }
    void stop() override {
        if (target_) inner_->stop();
        Action::stop();
    }
    RepeatForever* clone() const override { return makeAutoreleased<RepeatForever>(inner_->clone()); }

private:
    RefPtr<ActionInterval> inner_;
};

} // namespace

ActionInterval* sequence(std::initializer_list<FiniteTimeAction*> actions) {
    return makeAutoreleased<Sequence>(collect(actions.begin(), actions.size()));
}

ActionInterval* sequence(const std::vector<FiniteTimeAction*>& actions) {
    return makeAutoreleased<Sequence>(collect(actions.data(), actions.size()));
}

ActionInterval* spawn(std::initializer_list<FiniteTimeAction*> actions) {
    return makeAutoreleased<Spawn>(collect(actions.begin(), actions.size()));
}

Action* repeatForever(ActionInterval* action) {
    assert(action);
    return makeAutoreleased<RepeatForever>(action);
}

} // namespace eng::act
