/*
 * Steps the director frame by frame and checks what actions have done to a node by then: its
 * position, opacity, scale or rotation, the calls its call-backs logged, and how many actions
 * still run. A test starts from a fresh node in a running scene, hands actions to runAction and
 * advances time through frames, runUntil or the director itself. Where the finishing frame
 * matters, the count comes from framesUntil, because a float sum of frame times may reach a moment
 * one frame later than division suggests. Call-backs capture test locals by reference, so no frame
 * may run once those locals are gone.
 */
#include "../core/EngineFixture.h"

#include "engine/actions/Actions.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace enginetest;
using eng::Node;
using eng::RefPtr;
using eng::Vec2;
using eng::WeakPtr;
namespace act = eng::act;

// Both pointers are plain ones: the node lives as long as the scene has it as a child. A test that
// takes a node out of the tree and still needs it must hold a RefPtr.
class ActionTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        scene = runScene();
        node = Node::create();
        scene->addChild(node);
    }
    // Runs frames of `dt` until `done` or `limit`; returns the frame count.
    int runUntil(const std::function<bool()>& done, float dt = kFrame, int limit = 1000) {
        // Counts from 1 and asks after the frame has run, so something that happens at once gives
        // 1 and never 0.
        for (int frame = 1; frame <= limit; ++frame) {
            director().runFrame(dt, nullptr);
            if (done()) return frame;
        }
        // No frame count is negative, so a call-back that never comes fails the caller's
        // comparison instead of looping forever.
        return -1;
    }
    eng::Scene* scene = nullptr;
    Node* node = nullptr;
};

void expectNear(Vec2 got, Vec2 want, float tolerance = 1e-3f) {
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
}

TEST_F(ActionTest, ACallBackRunsInTheFirstFrameThatReachesTheEndOfThePartsBeforeIt) {
    using Build = std::function<eng::FiniteTimeAction*(std::function<void()>)>;
    struct Case {
        const char* what;
        Build build;
        // For joined delays the table gives the float sum of the parts, such as 0.2f + 0.3f. A
        // value of 0 means the very first frame.
        float reached; // seconds of accumulated frame time the call-back waits for
        float dt;
    };
    const Case cases[] = {
        {"delay then call",
         [](auto cb) {
             return act::sequence({act::delay(0.5f), act::callFunc(cb)});
         },
         0.5f, kFrame},
        {"two delays then call",
         [](auto cb) {
             return act::sequence({act::delay(0.2f), act::delay(0.3f), act::callFunc(cb)});
         },
         0.2f + 0.3f, kFrame},
        {"call first",
         [](auto cb) {
             return act::sequence({act::callFunc(cb), act::delay(1)});
         },
         0, kFrame},
        {"zero-length move then call",
         [](auto cb) {
             return act::sequence({act::moveTo(0, {1, 1}), act::callFunc(cb)});
         },
         0, kFrame},
        {"after the longest of a spawn",
         [](auto cb) {
             // The spawn ends with its 0.5 s move, not with the 0.25 s delay, so the call-back
             // waits for the longer one.
             return act::sequence({act::spawn({act::delay(0.25f), act::moveBy(0.5f, {1, 0})}), act::callFunc(cb)});
         },
         0.5f, kFrame},
        {"inside a nested sequence",
         [](auto cb) {
             return act::sequence({act::delay(0.25f), act::sequence({act::delay(0.25f), act::callFunc(cb)})});
         },
         0.25f + 0.25f, kFrame},
        {"in a spawn beside a longer part",
         [](auto cb) {
             // The spawn lasts 2 s, but its inner sequence keeps its own time and calls at 0.3 s.
             return act::spawn({act::sequence({act::delay(0.3f), act::callFunc(cb)}), act::delay(2)});
         },
         0.3f, kFrame},
        {"coarse frames",
         [](auto cb) {
             // Frames of 0.2 s add up to 0.2, 0.4 and 0.6, so the half second is first reached in
             // frame 3, with time to spare.
             return act::sequence({act::delay(0.5f), act::callFunc(cb)});
         },
         0.5f, 0.2f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int calls = 0;
        node->runAction(c.build([&calls] { ++calls; }));
        const int frame = runUntil([&calls] { return calls > 0; }, c.dt);
        EXPECT_EQ(frame, framesUntil(c.reached, c.dt));
        // At about sixty frames a second this is two more seconds, enough for the parts that
        // outlast the call, such as the 2 s delay of the spawn, to finish. A second call on the
        // way would raise the count.
        frames(120);
        EXPECT_EQ(calls, 1) << "a call-back runs once";
        // The cases share one node, and the call-back refers to this round's counter, so nothing
        // may stay behind for the next round.
        node->stopAllActions();
    }
}

// The comparisons are exact on purpose. A part must set its final value before the next begins:
// the move by {0, 50} starts from {100, 0} and not from a nearly finished position, and the back
// ease, which swings past its target, still ends on {7, 7}.
TEST_F(ActionTest, ACallBackSeesTheActionsBeforeItFinishedExactly) {
    node->setPosition(10, 10);
    std::vector<Vec2> seen;
    const auto record = [this, &seen] { seen.push_back(node->position()); };
    node->runAction(act::sequence({act::moveTo(0.5f, {100, 0}), act::callFunc(record), act::moveBy(0.25f, {0, 50}),
                                   act::callFunc(record), act::easeBackOut(act::moveTo(0.3f, {7, 7})),
                                   act::callFunc(record)}));
    frames(framesUntil(0.5f + 0.25f + 0.3f));
    // Stops the test here if a call is missing, since the lines below index three entries.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], (Vec2{100, 0}));
    EXPECT_EQ(seen[1], (Vec2{100, 50}));
    EXPECT_EQ(seen[2], (Vec2{7, 7}));
}

TEST_F(ActionTest, PartsReachedInOneLongFrameRunInOrder) {
    std::string order;
    node->runAction(act::sequence({act::callFunc([&] { order += "a"; }), act::delay(0.1f),
                                   act::callFunc([&] { order += "b"; }), act::moveTo(0.1f, {5, 5}), act::callFunc([&] {
                                       // Logs a question mark if the move had not landed when the
                                       // call came, so one string checks both order and position.
                                       order += node->position() == Vec2{5, 5} ? "c" : "?";
                                   }),
                                   act::delay(1), act::callFunc([&] { order += "d"; })}));
    // The half second pays for the 0.1 s delay and the 0.1 s move, with a, b and c called on the
    // way. The remaining 0.3 s goes into the 1 s delay, so d is not due yet.
    director().runFrame(0.5f, nullptr);
    EXPECT_EQ(order, "abc");
    // The total is now 1.5 s, past the 1.2 s at which d is due.
    director().runFrame(1.0f, nullptr);
    EXPECT_EQ(order, "abcd");
    EXPECT_EQ(node->numberOfRunningActions(), 0u) << "a finished action is removed";
}

// Checks each tween at three moments: halfway within a tolerance, one frame before the end while
// it must still run, and on the last frame with exact values.
TEST_F(ActionTest, TweensReachTheirTargetOnTheLastFrameAndInterpolateBetween) {
    struct Case {
        const char* what;
        std::function<eng::ActionInterval*()> build;
        std::function<void(Node&)> atHalf;
        std::function<void(Node&)> atEnd;
    };
    const Case cases[] = {
        {"moveTo",
         [] {
             return act::moveTo(1, {100, 200});
         },
         [](Node& n) {
             expectNear(n.position(), {50, 100}, 1.0f);
         },
         [](Node& n) {
             EXPECT_EQ(n.position(), (Vec2{100, 200}));
         }},
        {"moveBy from where it is",
         [] {
             return act::moveBy(1, {-10, 10});
         },
         [](Node& n) {
             expectNear(n.position(), {-5, 5}, 0.2f);
         },
         [](Node& n) {
             EXPECT_EQ(n.position(), (Vec2{-10, 10}));
         }},
        {"scaleTo", [] { return act::scaleTo(1, 3, 0); },
         [](Node& n) {
             // The scale starts at 1 on both axes, so halfway to 3 and 0 it is 2 and 0.5.
             EXPECT_NEAR(n.scaleX(), 2, 0.05f);
             EXPECT_NEAR(n.scaleY(), 0.5f, 0.05f);
         },
         [](Node& n) {
             EXPECT_EQ(n.scaleX(), 3);
             EXPECT_EQ(n.scaleY(), 0);
         }},
        {"fadeOut", [] { return act::fadeOut(1); }, [](Node& n) { EXPECT_NEAR(n.opacity(), 128, 3); },
         [](Node& n) { EXPECT_EQ(n.opacity(), 0); }},
        {"tintTo",
         [] {
             // From white, halfway is (255 + 193) / 2 = 224.
             return act::tintTo(1, {193, 193, 193});
         },
         [](Node& n) { EXPECT_NEAR(n.color().r, 224, 2); },
         [](Node& n) {
             EXPECT_EQ(n.color(), (eng::Color3B{193, 193, 193}));
         }},
        {"rotateBy clockwise degrees", [] { return act::rotateBy(1, 720); },
         [](Node& n) { EXPECT_NEAR(n.rotation(), 360, 12); }, [](Node& n) { EXPECT_EQ(n.rotation(), 720); }},
        {"eased move lands exactly",
         [] {
             // The curve is applied to the fraction of time: bounceOut(0.5) is 0.765625, which
             // puts x near 23 instead of 15.
             return act::easeBounceOut(act::moveTo(1, {30, 0}));
         },
         [](Node& n) { EXPECT_NEAR(n.position().x, 30 * eng::ease::bounceOut(0.5f), 1.5f); },
         [](Node& n) {
             EXPECT_EQ(n.position(), (Vec2{30, 0}));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Holds the node until the end of the round, even after it has left the scene.
        RefPtr<Node> target = Node::create();
        scene->addChild(target.get());
        eng::ActionInterval* action = c.build();
        target->runAction(action);
        const int total = framesUntil(1.0f);
        frames(total / 2);
        c.atHalf(*target);
        // The three runs add up to exactly total. With 60 frames they are 30, 29 and 1, with 61
        // they are 30, 30 and 1, so the halfway look falls after 30 frames either way.
        frames(total - total / 2 - 1);
        EXPECT_EQ(target->numberOfRunningActions(), 1u) << "not done one frame early";
        frames(1);
        c.atEnd(*target);
        EXPECT_EQ(target->numberOfRunningActions(), 0u);
        target->removeFromParent();
    }
}

TEST_F(ActionTest, AFadeInReachesFullOpacityFromWhereverItStarts) {
    node->setOpacity(0);
    node->runAction(act::fadeIn(0.2f));
    frames(framesUntil(0.2f));
    EXPECT_EQ(node->opacity(), 255);
    // A duration of 0 leaves no time to share out, so the opacity must go straight to 40 in one
    // frame.
    node->runAction(act::fadeTo(0, 40));
    frames(1);
    EXPECT_EQ(node->opacity(), 40) << "a zero-length interval completes in its first step";
}

TEST_F(ActionTest, SpawnRunsItsPartsTogetherAndLastsAsLongAsTheLongest) {
    node->setPosition(0, 0);
    node->runAction(act::spawn({act::moveTo(0.5f, {100, 0}), act::fadeOut(1.0f), act::hide()}));
    frames(1);
    EXPECT_FALSE(node->isVisible()) << "an instant part acts in the first frame";
    EXPECT_GT(node->position().x, 0);
    EXPECT_LT(node->opacity(), 255);
    // One frame has already run, hence the minus one. The move is now finished while the fade is
    // about halfway, so the spawn must still count as running.
    frames(framesUntil(0.5f) - 1);
    EXPECT_EQ(node->position(), (Vec2{100, 0}));
    EXPECT_GT(node->opacity(), 0);
    EXPECT_EQ(node->numberOfRunningActions(), 1u);
    // Only the difference is run, which brings the total to the frame where the one-second fade
    // ends.
    frames(framesUntil(1.0f) - framesUntil(0.5f));
    EXPECT_EQ(node->opacity(), 0);
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
}

TEST_F(ActionTest, RepeatForeverCarriesLeftoverTimeIntoTheNextRound) {
    // Rounds of 0.4 s on frames of 0.25 s: with the leftover carried the
    // call-back falls in frames 2, 4, 5 and 7; restarting from zero would
    // give 2, 4, 6 and 8.
    std::vector<int> fired;
    // Declared outside the loop because the call-back reads it by reference to note the current
    // frame.
    int frame = 0;
    node->runAction(
        act::repeatForever(act::sequence({act::delay(0.4f), act::callFunc([&] { fired.push_back(frame); })})));
    // The frames end at 0.25, 0.5, 0.75, 1.0, 1.25, 1.5 and 1.75 s, and the rounds at 0.4, 0.8,
    // 1.2 and 1.6 s. The first frames at or past those are 2, 4, 5 and 7.
    for (frame = 1; frame <= 7; ++frame) director().runFrame(0.25f, nullptr);
    EXPECT_EQ(fired, (std::vector<int>{2, 4, 5, 7}));
    EXPECT_EQ(node->numberOfRunningActions(), 1u) << "never done";
}

TEST_F(ActionTest, RepeatForeverRestartsMovesFromWhereTheRoundEnded) {
    node->setPosition(0, 0);
    node->runAction(act::repeatForever(act::moveBy(0.5f, {10, 0})));
    // Three rounds of 10 give 30. If a round started again from the first position, x would never
    // pass 10.
    frames(framesUntil(0.5f) * 3);
    EXPECT_NEAR(node->position().x, 30, 0.5f);
    frames(30);
    EXPECT_GT(node->position().x, 30);
}

TEST_F(ActionTest, CatmullRomPassesThroughEveryPointWithEqualTimePerSegment) {
    const std::vector<Vec2> points{{0, 0}, {100, 100}, {200, 0}, {400, 0}};
    node->runAction(act::catmullRomTo(3, points));
    // One second per segment: frame 60 is the first at or past 1 s only if
    // the float sum gets there, so look at the whole-second frames.
    for (int segment = 1; segment <= 3; ++segment) {
        // Runs only the frames since the previous segment's end, so the total matches
        // framesUntil(segment). Four points make three segments, and segment n ends at points[n].
        frames(framesUntil(static_cast<float>(segment)) -
               (segment == 1 ? 0 : framesUntil(static_cast<float>(segment - 1))));
        SCOPED_TRACE(segment);
        expectNear(node->position(), points[static_cast<std::size_t>(segment)], 2.0f);
    }
    // Points on the way are met within a tolerance, as a frame need not fall exactly on them, but
    // the last one must be exact.
    EXPECT_EQ(node->position(), (Vec2{400, 0}));
}

TEST_F(ActionTest, CatmullRomUsesTensionOneHalf) {
    // Halfway along the first segment of this arch, the curve's tangents are
    // a quarter of the neighbouring chords.
    node->runAction(act::catmullRomTo(1, {{0, 0}, {100, 100}, {200, 0}}));
    director().runFrame(0.25f, nullptr);
    // The two segments take 0.5 s each, so 0.25 s is the middle of the first. The missing point
    // before the start counts as {0, 0}, giving tangents {25, 25} and {50, 0}. The midpoint {50,
    // 50} plus an eighth of their difference {-25, 25} is {46.875, 53.125}.
    expectNear(node->position(), {46.875f, 53.125f});
}

TEST_F(ActionTest, ActionsOfANodeOutsideTheRunningTreeWait) {
    // No parent holds this node yet, so the test keeps it alive itself.
    RefPtr<Node> offstage = Node::create();
    offstage->runAction(act::moveTo(0.5f, {100, 0}));
    // Longer than the whole move, so any time counted offstage would show. Once in the scene, the
    // move still needs its full half second.
    frames(60);
    EXPECT_EQ(offstage->position(), (Vec2{0, 0}));
    scene->addChild(offstage.get());
    frames(framesUntil(0.5f));
    EXPECT_EQ(offstage->position(), (Vec2{100, 0}));
}

// These call-backs change the node tree or the action list while the actions are being stepped.
// The log shows which parts ran, and the weak pointer whether the node outlived it.
TEST_F(ActionTest, CallBacksMayStartStopAndRemoveActionsAndNodes) {
    struct Case {
        const char* what;
        std::function<void(Node* target, std::string& log)> run;
        const char* log;
        bool targetAlive;
    };
    const Case cases[] = {
        {"remove its own node, later parts do not run",
         [](Node* t, std::string& log) {
             t->runAction(act::sequence({act::callFunc([t, &log] {
                                             // Logs before removing the node, so nothing captured
                                             // is touched after the removal.
                                             log += "a";
                                             t->removeFromParent();
                                         }),
                                         act::moveTo(0, {1, 1}), act::callFunc([&log] { log += "b"; })}));
         },
         "a", false},
        {"removeSelf in a sequence",
         [](Node* t, std::string& log) {
             // No call-back comes before the removal at 0.1 s, so the log must stay empty.
             t->runAction(
                 act::sequence({act::delay(0.1f), act::removeSelf(), act::callFunc([&log] { log += "b"; })}));
         },
         "", false},
        {"stop every action of its node",
         [](Node* t, std::string& log) {
             t->runAction(act::sequence({act::callFunc([t, &log] {
                                             log += "a";
                                             // Must end the rest of this sequence as well as the
                                             // second action, which is still waiting out its 0.1
                                             // s. The node itself stays in the scene.
                                             t->stopAllActions();
                                         }),
                                         act::callFunc([&log] { log += "b"; })}));
             t->runAction(act::sequence({act::delay(0.1f), act::callFunc([&log] { log += "c"; })}));
         },
         "a", true},
        {"start a new action that runs from the next frame",
         [](Node* t, std::string& log) {
             t->runAction(act::callFunc([t, &log] {
                 log += "a";
                 // Adds an action while one of the same node is being stepped. The addition must
                 // neither be lost nor disturb the running one.
                 t->runAction(act::callFunc([&log] { log += "b"; }));
             }));
         },
         "ab", true},
        {"remove another node that has actions of its own",
         [](Node* t, std::string& log) {
             Node* other = Node::create();
             t->parent()->addChild(other);
             other->runAction(act::sequence({act::delay(0.05f), act::callFunc([&log] { log += "x"; })}));
             t->runAction(act::callFunc([other, &log] {
                 log += "a";
                 // Happens in the first frame, before the other node's 0.05 s delay is over, so x
                 // is never logged.
                 other->removeFromParent();
             }));
         },
         "a", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Node* target = Node::create();
        scene->addChild(target);
        // Does not keep the node alive. After the frames below, the node may be reached only
        // through this pointer, as target may dangle.
        WeakPtr<Node> weak = target;
        std::string log;
        c.run(target, log);
        frames(30);
        EXPECT_EQ(log, c.log);
        EXPECT_EQ(static_cast<bool>(weak), c.targetAlive);
        // Takes surviving nodes out of the scene so that the next case starts without them.
        if (weak) weak.get()->removeFromParent();
    }
}

TEST_F(ActionTest, StoppingByTagAndByActionLeavesTheOthers) {
    eng::Action* tagged = act::moveBy(1, {100, 0});
    tagged->setTag(3);
    node->runAction(tagged);
    // The pointer runAction returns identifies this action for stopAction below.
    eng::Action* spin = node->runAction(act::rotateBy(1, 90));
    node->runAction(act::fadeOut(1));
    EXPECT_EQ(node->numberOfRunningActions(), 3u);
    node->stopActionsByTag(3);
    // Both stops come before any frame, so position and rotation must still be exactly 0 while the
    // fade goes on.
    node->stopAction(spin);
    frames(5);
    EXPECT_EQ(node->numberOfRunningActions(), 1u);
    EXPECT_EQ(node->position(), (Vec2{0, 0}));
    EXPECT_EQ(node->rotation(), 0);
    EXPECT_LT(node->opacity(), 255);
}

TEST_F(ActionTest, ACloneRunsAgainFromTheStart) {
    int calls = 0;
    // The node lets go of an action once it is finished, so this reference keeps the original for
    // cloning.
    RefPtr<eng::ActionInterval> original =
        act::sequence({act::moveBy(0.1f, {10, 0}), act::callFunc([&calls] { ++calls; })});
    node->runAction(original.get());
    frames(framesUntil(0.1f));
    Node* twin = Node::create();
    scene->addChild(twin);
    // The copy shares the captured counter, hence two calls, but moves from the twin's own start,
    // ending at 10 and not 20.
    twin->runAction(original->clone());
    frames(framesUntil(0.1f));
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(twin->position(), (Vec2{10, 0}));
}

} // namespace
