/*
 * Turns queued input, scene requests and elapsed time into one ordered frame, and passes the
 * services that nodes ask for on to the action, scheduler and event managers. Queue and replace
 * calls mostly just record what is wanted; runFrame consumes it in a fixed order: posted tasks,
 * input, hover, steps, actions, fade clock, scene change, drawing, deferred releases. A fade is
 * state shared by applyPending, which starts it, advanceFade, which times it, and draw, which
 * paints it; meanwhile scenes get no input.
 */
#include "engine/director/Director.h"

#include "engine/cache/TextureCache.h"
#include "engine/core/Current.h"
#include "engine/core/MainQueue.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/render/LayerColor.h"
#include "engine/render/Renderer.h"

#include <algorithm>

namespace eng {

Director& Director::shared() { return Current<Director>::require("the director"); }

Director::Director() {
    // The root is looked up on each call, so a scene change needs no new registration.
    events_.setTouchRoot([this] { return running_.get(); });
}

// Scenes are torn down here while the action, scheduler and event members they call into still
// exist.
Director::~Director() { reset(); }

void Director::runAction(Node& target, Action& action) { actions_.addAction(&action, &target); }

void Director::stopAction(Node& target, Action& action) {
    if (action.target() == &target) actions_.removeAction(&action);
}

void Director::stopAllActions(Node& target) { actions_.removeAllActionsFromTarget(&target); }

void Director::stopActionsByTag(Node& target, int tag) { actions_.removeActionsByTag(tag, &target); }

std::size_t Director::runningActions(const Node& target) const {
    return actions_.numberOfRunningActionsInTarget(&target);
}

void Director::scheduleUpdate(Node& node) { scheduler_.scheduleUpdate(&node); }

void Director::unscheduleUpdate(Node& node) { scheduler_.unscheduleUpdate(&node); }

void Director::scheduleOnce(Node& owner, std::function<void()> fn, float delaySeconds) {
    scheduler_.scheduleOnce(&owner, std::move(fn), delaySeconds);
}

void Director::unscheduleAll(Node& owner) { scheduler_.unscheduleAll(&owner); }

void Director::forget(Node& node) {
    actions_.removeAllActionsFromTarget(&node);
    scheduler_.unscheduleAll(&node);
    events_.removeListenersForNode(&node);
}

// Pending requests go first, so that nothing is left to start once the scene is gone. Each tree is
// exited before its cleanup, and the pool is drained before the scheduler and actions are emptied,
// since objects released there may still reach both.
void Director::reset() {
    next_ = nullptr;
    nextFades_ = false;
    if (fading_) finishFade();
    fadeLayer_ = nullptr;
    if (running_) {
        RefPtr<Scene> old = std::exchange(running_, nullptr);
        if (old->isRunning()) old->onExit();
        old->cleanup();
    }
    if (overlay_) {
        RefPtr<Node> old = std::exchange(overlay_, nullptr);
        old->onExit();
        old->cleanup();
    }
    input_.clear();
    pointerState_ = PointerState::Unknown;
    pointerMoved_ = pointerHand_ = false;
    events_.cancelTouch();
    events_.setEnabled(true);
    AutoreleasePool::shared().drain();
    scheduler_.clear();
    actions_.removeAll();
    frames_ = 0;
    endRequested_ = false;
    failed_ = false;
    animating_ = true;
}

void Director::runWithScene(Scene* scene) {
    assert(scene);
    // Only the very first scene enters at once; with one running or waiting, the change is left to
    // the next applyPending.
    if (running_ || next_) {
        replaceScene(scene);
        return;
    }
    running_ = scene;
    scene->onEnter();
}

void Director::replaceScene(Scene* scene) {
    assert(scene);
    // The latest request wins: it overwrites a scene still waiting and also cancels the fade asked
    // for with it.
    next_ = scene;
    nextFades_ = false;
}

void Director::replaceSceneWithFade(Scene* scene, float duration, Color3B color) {
    assert(scene);
    next_ = scene;
    // A duration of zero or less becomes a plain cut, which also keeps draw from dividing by zero.
    nextFades_ = duration > 0;
    nextDuration_ = duration;
    nextColor_ = color;
}

Scene* Director::runningScene() const { return running_.get(); }

bool Director::isInTransition() const { return fading_; }

Node* Director::overlay() {
    if (!overlay_) {
        overlay_ = Node::create();
        assert(overlay_ && "out of memory creating the overlay");
        overlay_->setContentSize(designSize_);
        // The overlay has no parent to start it, so it is entered by hand; reset does the matching
        // exit.
        overlay_->onEnter();
    }
    return overlay_.get();
}

void Director::queueTouchBegan(Vec2 location) { input_.push_back({Input::Kind::Began, location, KeyCode::None}); }
void Director::queueTouchMoved(Vec2 location) { input_.push_back({Input::Kind::Moved, location, KeyCode::None}); }
void Director::queueTouchEnded(Vec2 location) { input_.push_back({Input::Kind::Ended, location, KeyCode::None}); }
void Director::queueKey(KeyCode key, bool pressed) {
    input_.push_back({pressed ? Input::Kind::KeyDown : Input::Kind::KeyUp, {}, key});
}

void Director::queuePointer(Vec2 location) {
    pointerState_ = PointerState::Inside;
    // Movement adds up until the next hover dispatch: going from (3,4) to (5,4) and back within
    // one frame still counts as moved.
    pointerMoved_ = pointerMoved_ || location != pointerAt_;
    pointerAt_ = location;
}

void Director::queuePointerLeft() {
    // Leaving matters only after the pointer was inside; otherwise there is nothing to report.
    if (pointerState_ == PointerState::Inside) pointerState_ = PointerState::Left;
}

void Director::dispatchHover() {
    // During a fade the state is kept, not consumed, so a move or a departure is reported once the
    // fade is over.
    if (pointerState_ == PointerState::Unknown || fading_) return;
    const bool inside = pointerState_ == PointerState::Inside;
    pointerHand_ = events_.dispatchHover({pointerAt_, inside, pointerMoved_ && inside}) && inside;
    pointerMoved_ = false;
    // Told once that it left; nothing more until it comes back.
    if (!inside) pointerState_ = PointerState::Unknown;
}

void Director::runFrame(float dt, Renderer* renderer) {
    MainQueue::shared().drain();
    dispatchInput();
    dispatchHover();
    scheduler_.update(dt);
    actions_.update(dt);
    // The fade's clock moves before a new replacement starts, so a fade begun
    // in this frame shows its first frame untouched.
    if (fading_) advanceFade(dt);
    // Handlers, steps and actions have all returned by now, so the old scene is not torn down
    // beneath its own running code.
    applyPending();
    if (renderer) draw(*renderer);
    // Comes after drawing, so objects autoreleased during this frame last until it has been shown.
    AutoreleasePool::shared().drain();
    ++frames_;
}

void Director::dispatchInput() {
    // Most frames have no input; an empty deque still allocates, so skip it.
    if (input_.empty()) return;
    // Handlers may queue more input; that waits for the next frame.
    std::deque<Input> batch;
    batch.swap(input_);
    for (const Input& in : batch) {
        // The filter comes before the fade check, so it sees input even while scenes do not.
        if (inputFilter_ && inputFilter_(in)) continue;
        if (fading_) continue; // dropped: no scene takes input during a fade
        switch (in.kind) {
        case Input::Kind::Began:
            // Kept for the later moves and the end: a touch begun at (10,20) and moved to (15,20)
            // is sent with both points.
            touchStart_ = in.location;
            events_.dispatchTouchBegan({0, in.location, in.location});
            break;
        case Input::Kind::Moved: events_.dispatchTouchMoved({0, in.location, touchStart_}); break;
        case Input::Kind::Ended: events_.dispatchTouchEnded({0, in.location, touchStart_}); break;
        case Input::Kind::KeyDown: events_.dispatchKeyPressed(keyMeaning_ ? keyMeaning_(in.key) : in.key); break;
        case Input::Kind::KeyUp: events_.dispatchKeyReleased(keyMeaning_ ? keyMeaning_(in.key) : in.key); break;
        }
    }
}

void Director::applyPending() {
    if (!next_) return;
    // Emptied before any scene call-back runs, so a replacement requested from onExit or onEnter
    // waits for the next frame.
    RefPtr<Scene> incoming = std::exchange(next_, nullptr);
    // Asking for the scene already running changes nothing, even with a fade, and leaves a current
    // fade going.
    if (incoming == running_.get()) return;
    // A replacement asked for during a fade cuts that fade short.
    if (fading_) finishFade();
    events_.cancelTouch();
    RefPtr<Scene> old = std::exchange(running_, incoming);
    if (old) {
        if (old->isRunning()) old->onExit();
        old->cleanup();
    }
    running_->onEnter();
    // With no old scene there is nothing to fade from, so the new one simply appears.
    if (nextFades_ && old) {
        // The old scene stays only as a picture for the first half.
        fading_ = true;
        fadeOld_ = old;
        fadeElapsed_ = 0;
        fadeDuration_ = nextDuration_;
        fadeColor_ = nextColor_;
        events_.setEnabled(false);
    }
}

void Director::advanceFade(float dt) {
    fadeElapsed_ += dt;
    // From the half on, draw shows the new scene. A long dt can pass both marks in one call,
    // ending the fade at once.
    if (fadeOld_ && fadeElapsed_ * 2 >= fadeDuration_) fadeOld_ = nullptr;
    if (fadeElapsed_ >= fadeDuration_) finishFade();
}

void Director::finishFade() {
    fading_ = false;
    fadeOld_ = nullptr;
    events_.setEnabled(true);
}

void Director::draw(Renderer& renderer) {
    // A picture-set switch swaps its textures one by one: a frame drawn now
    // would show some in one set and some in the other. None is drawn until
    // the set is whole; the window keeps showing the last whole frame.
    if (const TextureCache* cache = Current<TextureCache>::get(); cache && cache->holdsMixedSets()) {
        renderer.skipFrame();
        return;
    }
    renderer.beginFrame();
    const AffineTransform identity = AffineTransform::identity();
    // The incoming scene is already running and being stepped while the old one is still on
    // screen.
    Scene* shown = fadeOld_ ? fadeOld_.get() : running_.get();
    if (shown) shown->visit(renderer, identity);
    if (fading_) {
        if (!fadeLayer_) fadeLayer_ = LayerColor::create({255, 255, 255, 255});
        if (fadeLayer_) {
            // Up to full colour at the half, back to clear at the end.
            const float half = fadeDuration_ / 2;
            // For a fade of 1 second, 0.25 gives t = 0.5 and opacity 128, 0.5 gives 255 with the
            // new scene beneath, and 0.75 gives 128 again.
            const float t = fadeOld_ ? fadeElapsed_ / half : (fadeDuration_ - fadeElapsed_) / half;
            const float alpha = std::clamp(t, 0.0f, 1.0f) * 255.0f;
            fadeLayer_->setColor(fadeColor_);
            fadeLayer_->setOpacity(static_cast<std::uint8_t>(alpha + 0.5f));
            fadeLayer_->visit(renderer, identity);
        }
    }
    // Drawn last, so it stays above the fade colour too.
    if (overlay_) overlay_->visit(renderer, identity);
    renderer.endFrame();
}

} // namespace eng
