/*
 * Posted inputs go either to a playback source or to the tap and on to delivery; each step
 * delivers the source's events, then runs one director frame. Touches, keys and pointer events are
 * queued with the director, while focus, background and close events call the application
 * directly. The step count stamps tapped events and selects the source's.
 */
#include "engine/platform/InputSeam.h"

#include "engine/director/Director.h"
#include "engine/platform/Application.h"

#include <cmath>

namespace eng {

namespace {
// Halves round away from zero: 2.5 becomes 3 and -2.5 becomes -3.
Vec2 wholeUnits(Vec2 at) { return {std::round(at.x), std::round(at.y)}; }
} // namespace

void InputSeam::post(Event event) {
    if (event.kind == Kind::TouchBegan || event.kind == Kind::TouchMoved || event.kind == Kind::TouchEnded ||
        event.kind == Kind::Pointer)
        event.at = wholeUnits(event.at);
    if (source_ && event.kind != Kind::Close) {
        source_->live(event);
        return;
    }
    // An event posted after three steps is stamped 3, the number step() passes to eventsBefore()
    // ahead of the fourth.
    if (tap_) tap_->delivered(steps_, event);
    deliver(event);
}

void InputSeam::deliver(const Event& event) {
    Director& director = Director::shared();
    switch (event.kind) {
    case Kind::TouchBegan: director.queueTouchBegan(event.at); return;
    case Kind::TouchMoved: director.queueTouchMoved(event.at); return;
    case Kind::TouchEnded: director.queueTouchEnded(event.at); return;
    case Kind::KeyDown: director.queueKey(event.key, true); return;
    case Kind::KeyUp: director.queueKey(event.key, false); return;
    case Kind::Pointer: director.queuePointer(event.at); return;
    case Kind::PointerLeft: director.queuePointerLeft(); return;
    case Kind::FocusLost: app_.loseFocus(); return;
    case Kind::Background: app_.enterBackground(); return;
    case Kind::Foreground: app_.enterForeground(); return;
    case Kind::Close: app_.requestClose(); return;
    }
}

void InputSeam::step(Renderer* renderer) {
    if (source_) {
        // eventsBefore() appends, so without this the previous step's events would be delivered
        // again.
        batch_.clear();
        source_->eventsBefore(steps_, batch_);
        for (const Event& event : batch_) {
            switch (event.kind) {
            // No steps ran while the recorded game was away, and the loop of
            // the one playing it back must not stop: nothing to deliver.
            case Kind::Background:
            case Kind::Foreground: break;
            // What the game did before it ended, without ending this one.
            case Kind::Close: app_.willTerminate(); break;
            default: deliver(event); break;
            }
        }
    }
    Director::shared().runFrame(kStep, renderer);
    if (tap_) tap_->stepped(steps_);
    // Raised last, so that eventsBefore() and stepped() get the same number for one step.
    ++steps_;
}

} // namespace eng
