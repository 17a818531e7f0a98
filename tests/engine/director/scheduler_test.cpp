/*
 * Checks when per-frame steps and one-shot calls run, and that they stop with their node. Nodes
 * subscribe to steps or ask for a one-shot, the tests run frames, and a shared log or a counter
 * shows which frame each call fell in. Subscribing is separate from running: a node can be
 * subscribed while off stage, but steps only once it is in the running scene.
 */
#include "../core/EngineFixture.h"

#include <gtest/gtest.h>

namespace {

using namespace enginetest;
using eng::Node;
using eng::RefPtr;
using eng::WeakPtr;
using Log = std::shared_ptr<std::vector<std::string>>;

class SchedulerTest : public EngineTest {
protected:
    Log log = std::make_shared<std::vector<std::string>>();
    RecordingNode* stepper(const std::string& name, Node* parent) {
        RecordingNode* node = RecordingNode::create(name, log);
        node->logUpdates = true;
        // With no parent the node stays off stage, and the caller must hold it or the next drain
        // frees it.
        if (parent) parent->addChild(node);
        node->scheduleUpdate();
        return node;
    }
};

TEST_F(SchedulerTest, StepsRunOncePerFrameInOrderOfSubscriptionWhileRunning) {
    eng::Scene* scene = runScene();
    stepper("b", scene);
    stepper("a", scene);
    // The RefPtr carries this node over the drains of the first two frames, until it joins the
    // scene.
    RefPtr<Node> offstage = stepper("offstage", nullptr);
    RecordingNode* twice = stepper("twice", scene);
    // A second subscription must not give a second step per frame, and one unscheduleUpdate below
    // must end both.
    twice->scheduleUpdate();

    frames(2);
    EXPECT_EQ(*log, (std::vector<std::string>{"step b", "step a", "step twice", "step b", "step a", "step twice"}));

    log->clear();
    twice->unscheduleUpdate();
    // No new scheduleUpdate is needed: the subscription made off stage takes effect once the node
    // runs.
    scene->addChild(offstage.get());
    frames(1);
    EXPECT_EQ(*log, (std::vector<std::string>{"step b", "step a", "step offstage"}));
}

TEST_F(SchedulerTest, AStepMayUnscheduleOrDestroyAnotherNodeSafely) {
    struct Killer : RecordingNode {
        Node* victim = nullptr;
        void update(float dt) override {
            RecordingNode::update(dt);
            if (victim) victim->removeFromParent();
            // The victim is freed by the end of the first frame, so a second call through this
            // pointer would touch a dead node.
            victim = nullptr;
        }
    };
    eng::Scene* scene = runScene();
    auto* killer = eng::makeAutoreleased<Killer>();
    scene->addChild(killer);
    killer->scheduleUpdate();
    RecordingNode* victim = stepper("victim", scene);
    // The killer subscribed first, so its step comes before the victim's and removes it in time.
    // The removal drops the parent's count, and the drain at the end of the frame drops the
    // creation count.
    killer->victim = victim;
    WeakPtr<Node> weak = victim;

    frames(2);
    EXPECT_FALSE(weak);
    EXPECT_EQ(killer->updates, 2);
    EXPECT_TRUE(log->empty()) << "the victim died before its turn in the first frame";
}

TEST_F(SchedulerTest, StepsSubscribedDuringAFrameStartInTheNext) {
    eng::Scene* scene = runScene();
    RecordingNode* late = RecordingNode::create("late", log);
    late->logUpdates = true;
    scene->addChild(late);
    RecordingNode* first = stepper("first", scene);
    // The subscription happens while frame 1 is running, so "step late" may first appear in frame
    // 2.
    first->scheduleOnce([late] { late->scheduleUpdate(); }, 0);
    frames(1);
    EXPECT_EQ(*log, (std::vector<std::string>{"step first"}));
    frames(1);
    EXPECT_EQ(*log, (std::vector<std::string>{"step first", "step first", "step late"}));
}

TEST_F(SchedulerTest, AOneShotWithoutDelayAskedForInAStepRunsInTheNextFrame) {
    struct Asker : RecordingNode {
        int* ranInFrame = nullptr;
        int frame = 0;
        void update(float dt) override {
            RecordingNode::update(dt);
            ++frame;
            // The guard asks just once, and the lambda reads `frame` when it fires, not when it is
            // scheduled.
            if (frame == 1) scheduleOnce([this] { *ranInFrame = frame; }, 0);
        }
    };
    auto* asker = eng::makeAutoreleased<Asker>();
    ASSERT_NE(asker, nullptr);
    int ranInFrame = 0;
    asker->ranInFrame = &ranInFrame;
    runScene()->addChild(asker);
    asker->scheduleUpdate();
    frames(1);
    EXPECT_EQ(ranInFrame, 0);
    frames(1);
    // A value of 2 also shows the order within the frame: the second step had already raised
    // `frame` when the one-shot ran.
    EXPECT_EQ(ranInFrame, 2);
}

TEST_F(SchedulerTest, OneShotsFireInTheFrameTheirDelayIsReachedAndDieWithCleanup) {
    struct Case {
        float delay;
        float dt;
    };
    // The delays need not be multiples of the frame time: steps of 0.3 pass 1.0 in the fourth
    // frame, at 1.2, while two steps of 0.05 reach 0.1 exactly.
    const Case cases[] = {{0, kFrame}, {0.5f, kFrame}, {0.1f, 0.05f}, {1.0f, 0.3f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.delay);
        director().reset();
        eng::Scene* scene = runScene();
        Node* owner = Node::create();
        scene->addChild(owner);
        // Frames are numbered from 1, so 0 means that the one-shot has not fired yet.
        int firedAt = 0;
        int frame = 0;
        owner->scheduleOnce([&] { firedAt = frame; }, c.delay);
        // The one-shot stores the current frame number, which ends the loop; the limit of 100
        // stops it if the call never comes.
        for (frame = 1; frame <= 100 && firedAt == 0; ++frame) director().runFrame(c.dt, nullptr);
        EXPECT_EQ(firedAt, framesUntil(c.delay, c.dt));
    }

    director().reset();
    eng::Scene* scene = runScene();
    Node* owner = Node::create();
    scene->addChild(owner);
    owner->scheduleOnce([] { FAIL() << "a one-shot ran after its owner's clean-up"; }, 0.1f);
    // The owner stays in the running scene, so only the clean-up can be what cancels the call.
    owner->cleanup();
    frames(20);
}

} // namespace
