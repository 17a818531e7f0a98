/*
 * Checks which listeners hear a touch or a key, in what order, and what happens when a handler
 * changes the scene tree during delivery. Events are queued on the director and delivered when a
 * frame runs. A touch is offered from the topmost drawn node downwards; those that claim it hear
 * its later phases, and a swallowing claim stops the offer. Keys instead go to the listeners in
 * the order they were added. Listeners append to a log that is compared as one joined string.
 */
#include "../core/EngineFixture.h"

#include "engine/input/EventDispatcher.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace {

using namespace enginetest;
using eng::Node;
using eng::RefPtr;
using eng::Touch;
using eng::WeakPtr;

class DispatchTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The director owns this scene, so a test that resets the director must fetch a new one
        // before using the pointer again.
        scene = runScene();
    }
    eng::EventDispatcher& events() { return director().eventDispatcher(); }

    // A listener that logs "<name> began|moved|ended|cancelled"; `claims`
    // decides what began answers, after `onBegan` has run.
    eng::EventDispatcher::ListenerId listen(Node* node, const std::string& name, bool claims = true,
                                            bool swallow = true, std::function<void()> onBegan = {}) {
        eng::TouchListener l;
        l.onBegan = [this, name, claims, onBegan](const Touch&) {
            // The entry is written before the extra handler runs, so it is logged even if that
            // handler removes the node or the listener.
            log.push_back(name + " began");
            if (onBegan) onBegan();
            return claims;
        };
        l.onMoved = [this, name](const Touch&) { log.push_back(name + " moved"); };
        l.onEnded = [this, name](const Touch&) { log.push_back(name + " ended"); };
        l.onCancelled = [this, name](const Touch&) { log.push_back(name + " cancelled"); };
        l.swallow = swallow;
        // The returned id is what removeListener takes; tests that never remove the listener
        // ignore it.
        return events().addTouchListener(node, std::move(l));
    }
    // One full touch is delivered within a single frame. The second and third events reach only
    // listeners that claimed the first.
    void gesture() {
        director().queueTouchBegan({1, 1});
        director().queueTouchMoved({2, 2});
        director().queueTouchEnded({2, 2});
        frames(1);
    }
    std::string joined() const {
        std::string out;
        for (const auto& s : log) out += (out.empty() ? "" : ", ") + s;
        return out;
    }

    eng::Scene* scene = nullptr;
    std::vector<std::string> log;
};

TEST_F(DispatchTest, TheNodeDrawnOnTopIsAskedFirst) {
    struct Spec {
        const char* name;
        // A parent must stand earlier in the list than its children, because it is looked up by
        // name among the nodes already made and a missing name throws.
        const char* parent; // "" for the scene
        int z;
        bool visible = true;
    };
    struct Case {
        const char* what;
        std::vector<Spec> nodes;
        const char* asked;
    };
    // The expected order is the drawing order read backwards. In the third case q (-1) is drawn
    // first, then p, r and s, so s is asked first and q last.
    const Case cases[] = {
        {"later siblings are on top", {{"a", "", 0}, {"b", "", 0}, {"c", "", 0}}, "c began, b began, a began"},
        {"higher z is on top", {{"a", "", 2}, {"b", "", 0}, {"c", "", 1}}, "a began, c began, b began"},
        {"children below zero draw under their parent",
         {{"p", "", 0}, {"q", "p", -1}, {"r", "p", 1}, {"s", "", 0}},
         "s began, r began, p began, q began"},
        {"a child's z counts within its parent only",
         {{"low", "", 0}, {"high", "", 1}, {"kid", "low", 100}},
         "high began, kid began, low began"},
        {"hidden subtrees are skipped", {{"p", "", 0, false}, {"q", "p", 0}, {"s", "", 0}}, "s began"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs an empty tree, and the reset discards the former scene together with its
        // nodes and listeners.
        director().reset();
        scene = runScene();
        log.clear();
        std::map<std::string, Node*> made;
        for (const Spec& s : c.nodes) {
            Node* node = Node::create();
            node->setVisible(s.visible);
            (*s.parent ? made.at(s.parent) : scene)->addChild(node, s.z);
            made[s.name] = node;
        }
        // Listeners are added in reverse so that the order cannot come from them.
        for (auto it = c.nodes.rbegin(); it != c.nodes.rend(); ++it) listen(made.at(it->name), it->name, false);
        // None of these listeners claims the touch, so it travels all the way down and the log
        // lists each node that was asked.
        director().queueTouchBegan({1, 1});
        frames(1);
        EXPECT_EQ(joined(), c.asked);
    }
}

TEST_F(DispatchTest, ClaimingAndSwallowingDecideWhoFollowsTheTouch) {
    struct Case {
        const char* what;
        bool topClaims, topSwallows;
        const char* seen;
    };
    // In the shared case each phase visits both listeners before the next phase starts. In the
    // last case the top listener's swallow flag is set but has no effect, since it did not claim
    // the touch.
    const Case cases[] = {
        {"a swallowing claim keeps the touch to itself", true, true, "top began, top moved, top ended"},
        {"a claim that does not swallow shares it", true, false,
         "top began, bottom began, top moved, bottom moved, top ended, bottom ended"},
        {"an unclaimed touch goes on down", false, true, "top began, bottom began, bottom moved, bottom ended"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        director().reset();
        scene = runScene();
        log.clear();
        Node* bottom = Node::create();
        Node* top = Node::create();
        scene->addChild(bottom);
        scene->addChild(top);
        // The bottom listener claims and swallows by default, so it hears the whole gesture
        // whenever the touch gets down to it.
        listen(bottom, "bottom");
        listen(top, "top", c.topClaims, c.topSwallows);
        gesture();
        EXPECT_EQ(joined(), c.seen);
    }
}

TEST_F(DispatchTest, OneTouchAtATimeAndDetachedNodesHearNothing) {
    Node* node = Node::create();
    scene->addChild(node);
    listen(node, "on");
    // This node is never added to a scene, so its listener must stay silent although it is
    // registered and would claim.
    RefPtr<Node> detached = Node::create();
    listen(detached.get(), "off");

    director().queueTouchBegan({1, 1});
    // The first touch is still down, so this one is dropped. The end that follows closes the first
    // touch, and the third one then begins as new: began, ended, began.
    director().queueTouchBegan({3, 3});
    director().queueTouchEnded({3, 3});
    director().queueTouchBegan({4, 4});
    frames(1);
    EXPECT_EQ(joined(), "on began, on ended, on began");
}

TEST_F(DispatchTest, ANodeRemovedInsideItsOwnHandlerIsSafe) {
    Node* lower = Node::create();
    scene->addChild(lower);
    listen(lower, "lower");
    Node* doomed = Node::create();
    Node* sibling = Node::create();
    scene->addChild(sibling);
    scene->addChild(doomed);
    listen(sibling, "sibling");
    WeakPtr<Node> weakDoomed = doomed;
    WeakPtr<Node> weakSibling = sibling;
    // Draining leaves the parent as the only owner, so removeFromParent destroys each node at
    // once, while the touch is still being delivered.
    eng::AutoreleasePool::shared().drain();
    // The top node removes itself and the next listener's node, without
    // swallowing: the removed one must not be asked.
    listen(doomed, "doomed", true, false, [doomed, sibling] {
        // Both removals happen after the sibling was already due to be asked next, so delivery
        // must notice that a listener's node has gone.
        sibling->removeFromParent();
        doomed->removeFromParent();
    });

    gesture();
    EXPECT_FALSE(weakDoomed);
    EXPECT_FALSE(weakSibling);
    // The doomed node claimed the touch but hears nothing further, not even a cancel. The lower
    // node is asked next and takes the rest of the gesture.
    EXPECT_EQ(joined(), "doomed began, lower began, lower moved, lower ended");
    log.clear();
    // A second gesture shows that the listeners went away along with their nodes.
    gesture();
    EXPECT_EQ(joined(), "lower began, lower moved, lower ended");
}

TEST_F(DispatchTest, ANodeHiddenByAnEarlierHandlerIsNotAsked) {
    // The top listener hides a node below it without swallowing; the hidden
    // node, or one under a hidden parent, must not take the touch, and the
    // touch goes on down to the next visible listener.
    struct Case {
        const char* what;
        bool hideParent;
    };
    const Case cases[] = {{"the node itself hidden", false}, {"its parent hidden", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        director().reset();
        scene = runScene();
        log.clear();
        Node* bottom = Node::create();
        Node* holder = Node::create();
        Node* hidden = Node::create();
        Node* top = Node::create();
        scene->addChild(bottom);
        scene->addChild(holder);
        holder->addChild(hidden);
        scene->addChild(top);
        listen(bottom, "bottom");
        listen(hidden, "hidden");
        // The node is still visible when the touch starts on its way and is hidden just before its
        // turn, so visibility has to be checked as each listener comes up. The top listener claims
        // nothing, so it logs only "began".
        listen(top, "top", false, false, [&] { (c.hideParent ? holder : hidden)->setVisible(false); });
        gesture();
        EXPECT_EQ(joined(), "top began, bottom began, bottom moved, bottom ended");
    }
}

TEST_F(DispatchTest, AListenerRemovedFromItsOwnHandlerStopsHearing) {
    Node* node = Node::create();
    scene->addChild(node);
    eng::EventDispatcher::ListenerId id = 0;
    // The id is captured by reference because it is known only after listen returns; the handler
    // reads it later, during the gesture.
    id = listen(node, "once", true, true, [this, &id] { events().removeListener(id); });
    gesture();
    gesture();
    // The listener claimed the touch, yet its move and end are not heard, and neither is the
    // second gesture.
    EXPECT_EQ(joined(), "once began");
}

TEST_F(DispatchTest, ReplacingTheSceneInsideAHandlerIsSafeAndTheNewSceneTakesTheNextTouch) {
    Node* oldNode = Node::create();
    scene->addChild(oldNode);
    WeakPtr<Node> weakOld = oldNode;
    eng::Scene* next = eng::Scene::create();
    // The test uses `next` again after frames that drain the pool, so it holds a reference of its
    // own.
    RefPtr<eng::Scene> keepNext = next;
    Node* newNode = Node::create();
    next->addChild(newNode);
    // The new node listens before its scene runs, and the first touch must not reach it.
    listen(newNode, "new");
    listen(oldNode, "old", true, true, [next] { eng::Director::shared().replaceScene(next); });

    director().queueTouchBegan({1, 1});
    frames(1);
    EXPECT_EQ(director().runningScene(), next);
    EXPECT_FALSE(weakOld);
    // The switch already cancelled the touch, so this end has nothing to close and logs nothing.
    // The next began then goes to the new scene.
    director().queueTouchEnded({1, 1});
    director().queueTouchBegan({1, 1});
    frames(1);
    EXPECT_EQ(joined(), "old began, old cancelled, new began") << "the switch cancels the old scene's touch";
}

TEST_F(DispatchTest, CancellingATouchTellsItsListenerAndFreesTheNextTouch) {
    Node* node = Node::create();
    scene->addChild(node);
    listen(node, "n");
    director().queueTouchBegan({1, 1});
    frames(1);
    // The touch is over from here on, so the end queued below is ignored and the new touch is
    // accepted.
    events().cancelTouch();
    director().queueTouchEnded({1, 1});
    director().queueTouchBegan({1, 1});
    frames(1);
    EXPECT_EQ(joined(), "n began, n cancelled, n began");
}

TEST_F(DispatchTest, KeysReachEveryRunningKeyListenerInOrderOfAdding) {
    std::string heard;
    // The listeners hold `heard` by reference, so it must outlive the frame that delivers the
    // keys. Key handlers return nothing, so one listener cannot keep a key from the next.
    const auto keyListener = [&heard](const std::string& name) {
        eng::KeyListener l;
        l.onPressed = [&heard, name](eng::KeyCode k) {
            heard += name + "+" + std::to_string(static_cast<int>(k)) + " ";
        };
        l.onReleased = [&heard, name](eng::KeyCode k) {
            heard += name + "-" + std::to_string(static_cast<int>(k)) + " ";
        };
        return l;
    };
    Node* a = Node::create();
    Node* b = Node::create();
    scene->addChild(b);
    // With z -1 this node is drawn below b, so drawing order would put b first. Its listener is
    // added first, however, and that decides the order for keys.
    scene->addChild(a, -1);
    RefPtr<Node> detached = Node::create();
    events().addKeyListener(a, keyListener("a"));
    events().addKeyListener(b, keyListener("b"));
    events().addKeyListener(detached.get(), keyListener("x"));
    // A second listener on the same node is removed by its id, and the first one on that node must
    // go on hearing keys.
    const auto removed = events().addKeyListener(a, keyListener("r"));
    events().removeListener(removed);

    director().queueKey(eng::KeyCode::Back, true);
    director().queueKey(eng::KeyCode::Back, false);
    frames(1);
    // The press reaches both listeners before the release is delivered; the number is the integer
    // value of the key code.
    EXPECT_EQ(heard, "a+6 b+6 a-6 b-6 ");
}

} // namespace
