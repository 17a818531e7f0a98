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
// (its steps and actions run from then on) and takes the old one out of the
// game at once (onExit and clean-up: its steps and actions stop); the old
// scene is only drawn, frozen, until the screen is fully white at the half,
// and released then. Input queued during a fade is dropped: no touch or key
// reaches any scene until the fade has ended.

#include "engine/actions/ActionManager.h"
#include "engine/core/Current.h"
#include "engine/core/Math.h"
#include "engine/core/NodeServices.h"
#include "engine/core/Ref.h"
#include "engine/director/Scheduler.h"
#include "engine/input/EventDispatcher.h"

#include <cstdint>
#include <deque>
#include <functional>

namespace eng {

class Node;
class Renderer;
class Scene;

/// Serves the nodes (NodeServices) from its scheduler, action manager and
/// event dispatcher while it exists.
class Director final : public NodeServices {
public:
    /// Made by the engine context, which makes it the current one.
    Director();
    ~Director() override;
    Director(const Director&) = delete;
    Director& operator=(const Director&) = delete;

    /// The engine context's director.
    static Director& shared();
    /// Tears down the scenes, the overlay and every subsystem's state (tests
    /// call it between cases; the application at exit).
    void reset();

    /// Enters `scene` at once when none runs yet, else replaces like replaceScene.
    void runWithScene(Scene* scene);
    /// Replaces the running scene at the end of the current frame's steps
    /// (so it is safe from a handler or call-back). The old scene gets onExit
    /// and clean-up and is released.
    void replaceScene(Scene* scene);
    /// Replaces it through a fade via `color` lasting `duration` seconds,
    /// starting at the same point of the frame as replaceScene.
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
    /// The same, for a game that cannot go on (a damaged asset): the
    /// process then exits with status 1. The caller has said why.
    void endWithFailure() {
        endRequested_ = true;
        failed_ = true;
    }
    [[nodiscard]] bool isEndRequested() const { return endRequested_; }
    [[nodiscard]] bool endedWithFailure() const { return failed_; }
    /// Stops / restarts the frame loop (background / foreground).
    void stopAnimation() { animating_ = false; }
    void startAnimation() { animating_ = true; }
    [[nodiscard]] bool isAnimating() const { return animating_; }

    /// Queues input for the next frame's dispatch.
    void queueTouchBegan(Vec2 location);
    void queueTouchMoved(Vec2 location);
    void queueTouchEnded(Vec2 location);
    void queueKey(KeyCode key, bool pressed);
    /// The pointer (no button held) is at `location` / has left the window.
    /// While it is known, every frame tells the hover listeners where it is.
    void queuePointer(Vec2 location);
    void queuePointerLeft();
    /// True when the last frame's hover found something that takes a click.
    [[nodiscard]] bool pointerWantsHand() const { return pointerHand_; }

    /// One queued input, as an input filter sees it.
    struct InputEvent {
        enum class Kind { Began, Moved, Ended, KeyDown, KeyUp } kind;
        Vec2 location;
        KeyCode key;
    };
    /// Sees every queued touch and key before the scene does (during fades
    /// too); returning true swallows it. Empty: none. Kept across reset().
    using InputFilter = std::function<bool(const InputEvent&)>;
    void setInputFilter(InputFilter filter) { inputFilter_ = std::move(filter); }
    /// What a key means to the scenes: applied after the input filter (which
    /// sees the key as it came), before the listeners hear it. The game folds
    /// a controller's buttons into the keys of the same meaning here. Empty:
    /// keys as they came. Kept across reset().
    using KeyMeaning = std::function<KeyCode(KeyCode)>;
    void setKeyMeaning(KeyMeaning meaning) { keyMeaning_ = std::move(meaning); }

    /// Runs one frame of `dt` seconds; `renderer` null skips drawing.
    void runFrame(float dt, Renderer* renderer);
    /// Draws the current state (scene, fade, overlay) without advancing
    /// anything: what the last frame would have drawn.
    void drawFrame(Renderer& renderer) { draw(renderer); }
    [[nodiscard]] std::uint64_t frameCount() const { return frames_; }

    Scheduler& scheduler() { return scheduler_; }
    ActionManager& actionManager() { return actions_; }
    EventDispatcher& eventDispatcher() { return events_; }

    // NodeServices
    void runAction(Node& target, Action& action) override;
    void stopAction(Node& target, Action& action) override;
    void stopAllActions(Node& target) override;
    void stopActionsByTag(Node& target, int tag) override;
    [[nodiscard]] std::size_t runningActions(const Node& target) const override;
    void scheduleUpdate(Node& node) override;
    void unscheduleUpdate(Node& node) override;
    void scheduleOnce(Node& owner, std::function<void()> fn, float delaySeconds) override;
    void unscheduleAll(Node& owner) override;
    void forget(Node& node) override;
    [[nodiscard]] Size screenSize() const override { return designSize_; }

private:
    void applyPending();
    void advanceFade(float dt);
    void finishFade();
    void dispatchInput();
    void draw(Renderer& renderer);

    Size designSize_{1280, 768};
    double interval_ = 1.0 / 60.0;
    bool endRequested_ = false;
    bool failed_ = false;
    bool animating_ = true;
    std::uint64_t frames_ = 0;
    Scheduler scheduler_;
    ActionManager actions_;
    EventDispatcher events_;
    using Input = InputEvent;
    std::deque<Input> input_;
    InputFilter inputFilter_;
    KeyMeaning keyMeaning_;
    void dispatchHover();
    // The pointer as the platform last reported it.
    enum class PointerState { Unknown, Inside, Left } pointerState_ = PointerState::Unknown;
    Vec2 pointerAt_;
    bool pointerMoved_ = false;
    bool pointerHand_ = false;
    Vec2 touchStart_;
    RefPtr<Scene> running_;
    // The replacement asked for during this frame, applied after the steps.
    RefPtr<Scene> next_;
    bool nextFades_ = false;
    float nextDuration_ = 0;
    Color3B nextColor_;
    // The fade in progress: the old scene (drawn only, until the half), its
    // clock, and the colour layer drawn above the scenes.
    bool fading_ = false;
    RefPtr<Scene> fadeOld_;
    float fadeElapsed_ = 0;
    float fadeDuration_ = 0;
    Color3B fadeColor_;
    RefPtr<Node> fadeLayer_;
    RefPtr<Node> overlay_;
    // What this director serves while it exists (the destructor's reset
    // still runs with both in place).
    Current<NodeServices> servingNodes_{*this};
    Current<EventDispatcher> servingInput_{events_};
};

} // namespace eng
