#pragma once
// The director runs the frame and owns the running scene.
//
// A frame, in this order: hand finished texture loads and HTTP answers to
// their call-backs (MainQueue); dispatch queued touches and keys; run the
// per-frame steps (Scheduler), then advance the actions (ActionManager);
// perform a pending scene replacement; draw the scene and, above it, the
// overlay; release the frame's autoreleased objects.
//
// A fade (0.5 s through white by default) enters the new scene at its start
// (its steps and actions run from then on), releases the old one at its end,
// and keeps input from every scene until it ends.

#include "engine/actions/ActionManager.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Scheduler.h"
#include "engine/input/EventDispatcher.h"

#include <cstdint>
#include <deque>
#include <functional>

namespace eng {

class Node;
class Renderer;
class Scene;

class Director {
public:
    static Director& shared();
    /// Tears down the scenes, the overlay and every subsystem's state (tests
    /// call it between cases; the application at exit).
    void reset();

    void runWithScene(Scene* scene);
    /// Replaces the running scene at the end of the current frame's steps.
    void replaceScene(Scene* scene);
    /// Replaces it through a fade via `color` lasting `duration` seconds.
    void replaceSceneWithFade(Scene* scene, float duration = 0.5f, Color3B color = Color3B::WHITE);
    /// The scene that runs now; during a fade, the scene faded to.
    [[nodiscard]] Scene* runningScene() const;
    [[nodiscard]] bool isInTransition() const;

    /// The logical screen (1280 x 768 in the game).
    void setDesignSize(Size size) { designSize_ = size; }
    [[nodiscard]] Size winSize() const { return designSize_; }
    /// Seconds per frame the loop aims for.
    void setAnimationInterval(double seconds) { interval_ = seconds; }
    [[nodiscard]] double animationInterval() const { return interval_; }

    /// Drawn above every scene and every fade; never takes a touch.
    [[nodiscard]] Node* overlay();

    /// Asks the application to end after this frame.
    void end() { endRequested_ = true; }
    [[nodiscard]] bool isEndRequested() const { return endRequested_; }
    /// Stops / restarts the frame loop (background / foreground).
    void stopAnimation() { animating_ = false; }
    void startAnimation() { animating_ = true; }
    [[nodiscard]] bool isAnimating() const { return animating_; }

    /// Queues input for the next frame's dispatch.
    void queueTouchBegan(Vec2 location);
    void queueTouchMoved(Vec2 location);
    void queueTouchEnded(Vec2 location);
    void queueKey(KeyCode key, bool pressed);

    /// Runs one frame of `dt` seconds; `renderer` null skips drawing.
    void runFrame(float dt, Renderer* renderer);
    [[nodiscard]] std::uint64_t frameCount() const { return frames_; }

    Scheduler& scheduler() { return scheduler_; }
    ActionManager& actionManager() { return actions_; }
    EventDispatcher& eventDispatcher() { return events_; }

private:
    Director() = default;
    Size designSize_{1280, 768};
    double interval_ = 1.0 / 60.0;
    bool endRequested_ = false;
    bool animating_ = true;
    std::uint64_t frames_ = 0;
    Scheduler scheduler_;
    ActionManager actions_;
    EventDispatcher events_;
    struct Input {
        enum class Kind { Began, Moved, Ended, KeyDown, KeyUp } kind;
        Vec2 location;
        KeyCode key;
    };
    std::deque<Input> input_;
    RefPtr<Scene> running_;
    RefPtr<Scene> next_;
    RefPtr<Node> overlay_;
};

} // namespace eng
