/*
 * Runs whole frames through the director and checks what happens in which order, and what is still
 * alive afterwards. Recording nodes, touch and key listeners, actions and queued calls write into
 * one shared log, so its order shows the phases of a frame: queue, input, steps, actions, drawing,
 * then the pool's drain. Scene changes are requested first and take effect while a frame runs, so
 * the tests ask, run frames, then inspect. Weak pointers show when an old scene is really
 * released.
 */
#include "../core/EngineFixture.h"

#include "engine/actions/Actions.h"
#include "engine/core/MainQueue.h"
#include "engine/render/Renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

using namespace enginetest;
using eng::Node;
using eng::RefPtr;
using eng::Scene;
using eng::WeakPtr;
using Log = std::shared_ptr<std::vector<std::string>>;

class DirectorTest : public EngineTest {
public:
    Log log = std::make_shared<std::vector<std::string>>();
    eng::Renderer renderer{nullptr};

    // A scene holding one recording node that draws and steps as `name`.
    Scene* makeScene(const std::string& name, RecordingNode** out) {
        // The scene comes back as a raw pointer, so the caller must hand it to the director or to
        // a RefPtr before the pool next drains.
        Scene* scene = Scene::create();
        RecordingNode* node = RecordingNode::create(name, log);
        scene->addChild(node);
        node->scheduleUpdate();
        *out = node;
        return scene;
    }
    // Logs the touches and keys that reach `node`; it claims every touch.
    void listen(Node* node, const std::string& name, std::function<void()> onTouch = {}) {
        eng::TouchListener touch;
        touch.onBegan = [this, name, onTouch](const eng::Touch&) {
            log->push_back("touch " + name);
            // Calling an empty std::function throws, and most callers pass no handler.
            if (onTouch) onTouch();
            return true;
        };
        touch.onEnded = [this, name](const eng::Touch&) { log->push_back("end " + name); };
        director().eventDispatcher().addTouchListener(node, touch);
        eng::KeyListener key;
        // Only the release is logged, so a press and release of a key add a single entry.
        key.onReleased = [this, name](eng::KeyCode) { log->push_back("key " + name); };
        director().eventDispatcher().addKeyListener(node, key);
    }
    // Nothing is delivered here; the four events wait for the next frame. For a listener named x
    // that is reached, they log "touch x", "end x" and "key x".
    void queueTapAndKey() {
        director().queueTouchBegan({5, 5});
        director().queueTouchEnded({5, 5});
        director().queueKey(eng::KeyCode::Back, true);
        director().queueKey(eng::KeyCode::Back, false);
    }
    // Whole entries are compared, so "old" counts the draws of that node and not its "touch old"
    // entries.
    long count(const std::string& entry) const { return std::count(log->begin(), log->end(), entry); }
};

TEST_F(DirectorTest, AFrameRunsQueueInputStepsActionsDrawingThenDrainsThePool) {
    RecordingNode* node = nullptr;
    director().runWithScene(makeScene("draw", &node));
    ASSERT_TRUE(node->isRunning()) << "the first scene is entered at once";
    listen(node, "input");
    // The action is set up before the queued call and the touch, yet is expected after both: the
    // order in the log comes from the phases of the frame and not from the order of these calls.
    node->runAction(eng::act::callFunc([this] { log->push_back("action"); }));
    node->logUpdates = true;
    eng::MainQueue::shared().post([this] { log->push_back("queue"); });
    // The touch has no matching end, so the listener adds just one entry to the expected list.
    director().queueTouchBegan({1, 1});
    // Only the pool owns this node, so its death shows that the drain took place within the frame.
    WeakPtr<Node> orphan = Node::create();

    director().runFrame(kFrame, &renderer);

    EXPECT_EQ(*log, (std::vector<std::string>{"queue", "touch input", "step draw", "action", "draw"}));
    EXPECT_FALSE(orphan);
    EXPECT_EQ(eng::AutoreleasePool::shared().size(), 0u);
    EXPECT_EQ(director().frameCount(), 1u);
}

TEST_F(DirectorTest, AReplacementAskedForMidFrameHappensAfterTheStepsAndReleasesTheOldScene) {
    using Trigger = std::function<void(DirectorTest&, RecordingNode * oldNode, Scene * next)>;
    struct Case {
        const char* from;
        Trigger arrange;
    };
    // Each case asks for the new scene from a different phase of the frame: input, actions or
    // one-shots. The outcome must be the same for all three.
    const Case cases[] = {
        {"a touch handler",
         [](DirectorTest& t, RecordingNode* oldNode, Scene* next) {
             t.listen(oldNode, "old", [next] { eng::Director::shared().replaceScene(next); });
             t.queueTapAndKey();
         }},
        {"an action call-back",
         [](DirectorTest&, RecordingNode* oldNode, Scene* next) {
             oldNode->runAction(eng::act::callFunc([next] { eng::Director::shared().replaceScene(next); }));
         }},
        {"a one-shot",
         [](DirectorTest&, RecordingNode* oldNode, Scene* next) {
             oldNode->scheduleOnce([next] { eng::Director::shared().replaceScene(next); }, 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        // The cases share one director, so each starts from a reset one and an empty log.
        director().reset();
        log->clear();
        RecordingNode* oldNode = nullptr;
        RecordingNode* newNode = nullptr;
        Scene* old = makeScene("old", &oldNode);
        director().runWithScene(old);
        // The RefPtr keeps the new scene alive for the whole case, as the handlers capture it only
        // as a raw pointer.
        RefPtr<Scene> next = makeScene("new", &newNode);
        // The old scene is watched weakly, because a RefPtr would itself keep it from being
        // released.
        WeakPtr<Scene> oldWeak = old;
        WeakPtr<Node> oldNodeWeak = oldNode;
        c.arrange(*this, oldNode, next.get());

        frames(1);

        EXPECT_EQ(director().runningScene(), next.get());
        EXPECT_FALSE(oldWeak) << "the old scene is released with the switch";
        EXPECT_FALSE(oldNodeWeak);
        EXPECT_TRUE(newNode->isRunning());
        // Steps had already run when the switch took place, so the count is 0 after this frame and
        // 1 after the next.
        EXPECT_EQ(newNode->updates, 0) << "the new scene steps from the next frame";
        frames(1);
        EXPECT_EQ(newNode->updates, 1);
    }
}

TEST_F(DirectorTest, FadeEntersTheNewSceneAtOnceBlocksInputToTheEndAndDropsTheOldAtTheHalf) {
    RecordingNode* oldNode = nullptr;
    RecordingNode* newNode = nullptr;
    Scene* old = makeScene("old", &oldNode);
    director().runWithScene(old);
    listen(oldNode, "old");
    Scene* next = makeScene("new", &newNode);
    listen(newNode, "new");
    WeakPtr<Scene> oldWeak = old;
    director().replaceSceneWithFade(next, 0.5f, eng::Color3B::WHITE);

    // The 1 stands for the first frame, which only starts the fade. If framesUntil(0.25f) gave 15,
    // the old scene would go in frame 16.
    const int half = 1 + framesUntil(0.25f);
    const int end = 1 + framesUntil(0.5f);
    int oldSteps = 0;
    // Running two frames past the end gives the check for returning input something to see.
    for (int frame = 1; frame <= end + 2; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        // Clearing the log on each pass makes the counts below apply to one frame alone.
        log->clear();
        queueTapAndKey();
        director().runFrame(kFrame, &renderer);
        if (frame == 1) {
            // The fade starts after this frame's steps: input and steps of
            // the old scene still ran, then the new scene was entered.
            EXPECT_EQ(count("touch old"), 1);
            // This is the old node's final step count, kept to show that later frames do not add
            // to it.
            oldSteps = oldNode->updates;
            EXPECT_TRUE(newNode->isRunning());
            EXPECT_FALSE(oldNode->isRunning());
            EXPECT_EQ(director().runningScene(), next);
            continue;
        }
        EXPECT_EQ(director().isInTransition(), frame < end);
        // The new scene was entered after the steps of frame 1, so its first step comes in frame
        // 2: a count of 1 there, 2 in frame 3.
        EXPECT_EQ(newNode->updates, frame - 1) << "the faded-to scene steps during the fade";
        // The old node dies with its scene at the half, so it may be read only while the weak
        // pointer is alive.
        if (oldWeak) {
            EXPECT_EQ(oldNode->updates, oldSteps) << "the old scene no longer steps";
        }
        EXPECT_EQ(static_cast<bool>(oldWeak), frame < half);
        EXPECT_EQ(count(frame < half ? "old" : "new"), 1) << "the screen shows the old scene until the half";
        // In the last fade frame the input is handled before the fade finishes. The transition
        // therefore reads as over in frame `end`, while touches and keys get through only from
        // `end` + 1.
        const bool inputReaches = frame > end;
        EXPECT_EQ(count("touch new"), inputReaches ? 1 : 0);
        EXPECT_EQ(count("key new"), inputReaches ? 1 : 0);
        EXPECT_EQ(count("touch old") + count("key old") + count("end old"), 0);
    }
}

TEST_F(DirectorTest, TheOverlayDrawsAboveEveryFrameOutlivesScenesAndTakesNoTouch) {
    RecordingNode* sceneNode = nullptr;
    director().runWithScene(makeScene("scene", &sceneNode));
    RecordingNode* banner = RecordingNode::create("overlay", log);
    director().overlay()->addChild(banner);
    banner->scheduleUpdate();
    // The listener would claim a touch if asked, so a count of 0 below means the overlay was
    // passed over.
    listen(banner, "overlay");
    ASSERT_TRUE(banner->isRunning()) << "the overlay runs from its creation";

    queueTapAndKey();
    director().runFrame(kFrame, &renderer);
    EXPECT_EQ(count("touch overlay"), 0);
    // Step logging is off for the banner, so this entry can only come from its drawing, and being
    // last means it was drawn on top.
    EXPECT_EQ(log->back(), "overlay");

    RecordingNode* other = nullptr;
    director().replaceSceneWithFade(makeScene("other", &other), 0.5f, eng::Color3B::WHITE);
    for (int i = 0; i < 40; ++i) {
        log->clear();
        director().runFrame(kFrame, &renderer);
        ASSERT_FALSE(log->empty());
        EXPECT_EQ(log->back(), "overlay");
    }
    // One frame before the scene change and 40 after it make 41 steps, so the change neither
    // paused the overlay nor stepped it twice.
    EXPECT_EQ(banner->updates, 41);
}

TEST_F(DirectorTest, ResetTearsDownScenesOverlayInputAndCounters) {
    RecordingNode* node = nullptr;
    director().runWithScene(makeScene("scene", &node));
    listen(node, "scene");
    WeakPtr<Node> weak = node;
    WeakPtr<Node> overlay = director().overlay();
    // These frames and the calls below leave something for the reset to undo: a frame count, an
    // end request, undelivered input and a fade that has not begun.
    frames(3);
    director().end();
    queueTapAndKey();
    RecordingNode* pendingNode = nullptr;
    director().replaceSceneWithFade(makeScene("pending", &pendingNode), 0.5f);

    director().reset();

    EXPECT_FALSE(weak);
    EXPECT_FALSE(overlay);
    EXPECT_EQ(director().runningScene(), nullptr);
    EXPECT_EQ(director().frameCount(), 0u);
    EXPECT_FALSE(director().isEndRequested());
    EXPECT_EQ(eng::AutoreleasePool::shared().size(), 0u);

    RecordingNode* fresh = nullptr;
    director().runWithScene(makeScene("fresh", &fresh));
    // This listener would claim a leftover tap, so its silence in the next frame shows that the
    // input queue was emptied.
    listen(fresh, "fresh");
    frames(1);
    EXPECT_EQ(count("touch fresh"), 0) << "input queued before the reset is gone";
    // A fade request that survived the reset would have started in the frame just run.
    EXPECT_FALSE(director().isInTransition());
}

} // namespace
