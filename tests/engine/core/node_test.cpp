/*
 * Pins down how the scene graph behaves for its callers: drawing order, conversion between node
 * and world space, cascading opacity and colour, entering and leaving a running scene, and what a
 * removal stops or keeps. Trees are often built from recording nodes, whose names land in one
 * shared log as they are drawn and whose counters tell enters, exits and updates. Tests that look
 * for destroyed nodes drain the autorelease pool before the removal, since a reference still held
 * there would keep the nodes alive. Steps and actions advance when a test runs frames.
 */
#include "EngineFixture.h"

#include "engine/actions/Actions.h"
#include "engine/render/Renderer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace enginetest;
using eng::AffineTransform;
using eng::Node;
using eng::Rect;
using eng::RefPtr;
using eng::Size;
using eng::Vec2;
using eng::WeakPtr;

using Log = std::shared_ptr<std::vector<std::string>>;

class NodeTest : public EngineTest {
protected:
    // Shared by the nodes that make() creates, so the names of a whole tree end up in one
    // sequence.
    Log log = std::make_shared<std::vector<std::string>>();
    // Without an SDL renderer, drawing only counts; enough for the order.
    eng::Renderer renderer{nullptr};

    RecordingNode* make(const std::string& name) { return RecordingNode::create(name, log); }
    // Clears the log before the visit, so a test can ask again after each change. Joining the
    // names with blanks lets a failure show the whole order at once.
    std::string drawOrder(Node* root) {
        log->clear();
        root->visit(renderer, AffineTransform::identity());
        std::string out;
        for (const auto& s : *log) out += (out.empty() ? "" : " ") + s;
        return out;
    }
};

TEST_F(NodeTest, DrawsChildrenBelowZeroThenItselfThenTheRestInOrderOfAdding) {
    struct Child {
        const char* name;
        int z;
    };
    struct Case {
        const char* what;
        std::vector<Child> children;
        const char* order;
    };
    // In the third row b and e share -1 and keep their order, then comes P, then a and d at 0, and
    // c at 1 goes last although it was added before d.
    const Case cases[] = {
        {"no children", {}, "P"},
        {"equal z keeps the order of adding", {{"a", 0}, {"b", 0}, {"c", 0}}, "P a b c"},
        {"negative z below the parent", {{"a", 0}, {"b", -1}, {"c", 1}, {"d", 0}, {"e", -1}}, "b e P a d c"},
        {"z decides before arrival", {{"a", 3}, {"b", 2}, {"c", 1}}, "P c b a"},
        {"ties among negatives too", {{"a", -2}, {"b", -1}, {"c", -2}}, "a c b P"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RefPtr<Node> parent = make("P");
        for (const Child& child : c.children) parent->addChild(make(child.name), child.z);
        EXPECT_EQ(drawOrder(parent.get()), c.order);
    }
}

TEST_F(NodeTest, ReorderingPutsTheNodeOnTopOfItsNewGroupAndSubtreesDrawTogether) {
    RefPtr<Node> parent = make("P");
    RecordingNode* a = make("a");
    RecordingNode* b = make("b");
    RecordingNode* c = make("c");
    parent->addChild(a);
    parent->addChild(b);
    parent->addChild(c);
    // The -1 counts among the children of b alone: b1 goes before b, but still after a, because a
    // subtree is drawn as one block.
    b->addChild(make("b1"), -1);
    b->addChild(make("b2"));
    EXPECT_EQ(drawOrder(parent.get()), "P a b1 b b2 c");

    // a already has z 0; setting the same value still counts as a new arrival, so a moves behind b
    // and c.
    a->setLocalZOrder(0);
    EXPECT_EQ(drawOrder(parent.get()), "P b1 b b2 c a");
    c->setLocalZOrder(-5);
    EXPECT_EQ(drawOrder(parent.get()), "c P b1 b b2 a");

    b->setVisible(false);
    EXPECT_EQ(drawOrder(parent.get()), "c P a") << "an invisible node hides its subtree";
    // Hiding b does not take it out of the tree. The list itself is in drawing order by now, so c
    // with -5 stands first although it was added last.
    ASSERT_EQ(parent->children().size(), 3u);
    EXPECT_EQ(parent->children().front(), c);
}

// Allows a thousandth per axis, since turning and scaling in float need not give exact values.
void expectNear(Vec2 got, Vec2 want) {
    EXPECT_NEAR(got.x, want.x, 1e-3f);
    EXPECT_NEAR(got.y, want.y, 1e-3f);
}

TEST_F(NodeTest, TransformPlacesTheAnchorAtThePositionAndTurnsClockwise) {
    struct Case {
        const char* what;
        Vec2 position, anchor;
        Size size;
        float sx, sy, rotation;
        Vec2 local, world;
    };
    // World is position plus the turned and scaled (local - anchor * size). In the scale row (0,0)
    // - (10,5) is (-10,-5), doubled (-20,-10), which from (100,50) gives (80,40). The flip row
    // turns -10 into +10 on x and leaves -5 on y.
    const Case cases[] = {
        {"anchor at the centre", {100, 50}, {0.5f, 0.5f}, {20, 10}, 1, 1, 0, {0, 0}, {90, 45}},
        {"anchor point itself", {100, 50}, {0.5f, 0.5f}, {20, 10}, 1, 1, 0, {10, 5}, {100, 50}},
        {"scale grows around the anchor", {100, 50}, {0.5f, 0.5f}, {20, 10}, 2, 2, 0, {0, 0}, {80, 40}},
        {"separate x and y scale", {0, 0}, {0, 0}, {20, 10}, 3, 0.5f, 0, {20, 10}, {60, 5}},
        {"a flip mirrors around the anchor", {0, 0}, {0.5f, 0.5f}, {20, 10}, -1, 1, 0, {0, 0}, {10, -5}},
        {"90 degrees clockwise sends +x to -y", {0, 0}, {0, 0}, {0, 0}, 1, 1, 90, {1, 0}, {0, -1}},
        {"90 degrees clockwise sends +y to +x", {0, 0}, {0, 0}, {0, 0}, 1, 1, 90, {0, 1}, {1, 0}},
        {"rotation pivots on the anchor", {50, 50}, {0.5f, 0.5f}, {20, 20}, 1, 1, 180, {0, 0}, {60, 60}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RefPtr<Node> node = Node::create();
        node->setPosition(c.position);
        node->setAnchorPoint(c.anchor);
        node->setContentSize(c.size);
        node->setScale(c.sx, c.sy);
        node->setRotation(c.rotation);
        expectNear(node->convertToWorldSpace(c.local), c.world);
        // Compared with the table and not with the result above, where two matching errors would
        // cancel out.
        expectNear(node->convertToNodeSpace(c.world), c.local);
    }
}

TEST_F(NodeTest, NestedNodesConvertThroughEveryAncestor) {
    RefPtr<Node> root = Node::create();
    Node* mid = Node::create();
    Node* leaf = Node::create();
    root->addChild(mid);
    mid->addChild(leaf);
    root->setPosition(100, 0);
    mid->setScale(2);
    mid->setRotation(90);
    leaf->setPosition(10, 0);
    // leaf origin: (10,0) in mid, scaled to (20,0), turned clockwise to (0,-20), shifted.
    expectNear(leaf->convertToWorldSpace({0, 0}), {100, -20});
    expectNear(leaf->convertToNodeSpace({100, -20}), {0, 0});
    expectNear(leaf->convertToNodeSpace(leaf->convertToWorldSpace({3, 4})), {3, 4});
}

TEST_F(NodeTest, LayersSpanTheScreenFromTheirPositionAndScaleAboutTheirCentre) {
    eng::Layer* layer = eng::Layer::create();
    RefPtr<Node> keep = layer;
    EXPECT_EQ(layer->contentSize(), director().winSize());
    layer->setPosition(10, 20);
    // The position places the origin corner here; no half size is subtracted as for the centred
    // nodes above.
    expectNear(layer->convertToWorldSpace({0, 0}), {10, 20});
    layer->setScale(2);
    // (640, 384) is the centre, so scaling leaves it at (10 + 640, 20 + 384). The corner ends up
    // twice as far from it: 650 - 2 * 640 = -630, which is 10 - 640.
    expectNear(layer->convertToWorldSpace({640, 384}), {650, 404});
    expectNear(layer->convertToWorldSpace({0, 0}), {10 - 640, 20 - 384});
}

TEST_F(NodeTest, BoundingBoxIsTheHullOfTheTransformedContent) {
    struct Case {
        const char* what;
        float rotation, scale;
        Rect box;
    };
    // Around (100,100) the plain content reaches 10 to each side and 5 up and down, so the box
    // starts at (90,95). A quarter turn exchanges the two reaches and it starts at (95,90).
    const Case cases[] = {
        {"plain", 0, 1, {90, 95, 20, 10}},
        {"scaled", 0, 2, {80, 90, 40, 20}},
        {"quarter turn swaps the sides", 90, 1, {95, 90, 10, 20}},
        {"half turn keeps the box", 180, 1, {90, 95, 20, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RefPtr<Node> node = Node::create();
        node->setContentSize({20, 10});
        node->setAnchorPoint({0.5f, 0.5f});
        node->setPosition(100, 100);
        node->setRotation(c.rotation);
        node->setScale(c.scale);
        const Rect got = node->boundingBox();
        EXPECT_NEAR(got.origin.x, c.box.origin.x, 1e-3f);
        EXPECT_NEAR(got.origin.y, c.box.origin.y, 1e-3f);
        EXPECT_NEAR(got.size.width, c.box.size.width, 1e-3f);
        EXPECT_NEAR(got.size.height, c.box.size.height, 1e-3f);
    }
}

TEST_F(NodeTest, OpacityAndColourCascadeOnlyWhenTheParentAsks) {
    RefPtr<Node> parent = Node::create();
    Node* child = Node::create();
    Node* grandchild = Node::create();
    parent->addChild(child);
    child->addChild(grandchild);
    parent->setOpacity(128);
    parent->setColor({255, 0, 128});
    child->setOpacity(128);
    EXPECT_EQ(child->displayedOpacity(), 128);
    EXPECT_EQ(child->displayedColor(), (eng::Color3B{255, 255, 255}));

    parent->setCascadeOpacity(true);
    parent->setCascadeColor(true);
    // Opacities multiply as fractions of 255: 128 * 128 / 255 is about 64.25, shown as 64. White
    // times the parent's colour gives that colour. The flags were set after the values, so
    // switching them on has to refresh the child.
    EXPECT_EQ(child->displayedOpacity(), 64);
    EXPECT_EQ(child->displayedColor(), (eng::Color3B{255, 0, 128}));
    EXPECT_EQ(grandchild->displayedOpacity(), 255) << "the child itself does not cascade";
    child->setCascadeOpacity(true);
    // The grandchild's 255 is scaled by the child's displayed 64, not by the child's own 128.
    EXPECT_EQ(grandchild->displayedOpacity(), 64);
}

TEST_F(NodeTest, EnteringAndLeavingReachTheWholeSubtreeOnce) {
    RefPtr<Node> detached = make("detached");
    RecordingNode* early = make("early");
    detached->addChild(early);
    EXPECT_EQ(early->enters, 0) << "nothing enters outside a running scene";

    eng::Scene* scene = runScene();
    scene->addChild(detached.get());
    EXPECT_TRUE(early->isRunning());
    EXPECT_EQ(early->enters, 1);

    RecordingNode* late = make("late");
    early->addChild(late);
    EXPECT_EQ(late->enters, 1) << "a child added to a running parent enters at once";

    // The RefPtr keeps the subtree alive after the removal, so the counters can still be read.
    detached->removeFromParent();
    EXPECT_FALSE(late->isRunning());
    EXPECT_EQ(early->exits, 1);
    EXPECT_EQ(late->exits, 1);
}

// The child arrives in the middle of its parent's entering, where both addChild and the walk over
// the children could enter it.
TEST_F(NodeTest, AChildAddedWhileItsParentEntersIsEnteredOnce) {
    struct Adopter : Node {
        RecordingNode* adopted = nullptr;
        void onEnter() override {
            Node::onEnter();
            if (!adopted) {
                adopted = RecordingNode::create("adopted", std::make_shared<std::vector<std::string>>());
                addChild(adopted);
            }
        }
    };
    auto* adopter = eng::makeAutoreleased<Adopter>();
    ASSERT_NE(adopter, nullptr);
    runScene()->addChild(adopter);
    const RecordingNode* adopted = adopter->adopted;
    ASSERT_NE(adopted, nullptr);
    EXPECT_EQ(adopted->enters, 1);
}

TEST_F(NodeTest, RemovingWithCleanupStopsActionsAndStepsOfTheSubtree) {
    eng::Scene* scene = runScene();
    RecordingNode* parent = make("parent");
    RecordingNode* child = make("child");
    scene->addChild(parent);
    parent->addChild(child);
    child->scheduleUpdate();
    child->runAction(eng::act::moveBy(10, {100, 0}));
    RefPtr<Node> keep = parent;

    parent->removeFromParent(true);
    // Clean-up was asked of the parent and has to reach the child. Returning to the scene revives
    // nothing, as the three frames below show.
    EXPECT_EQ(child->numberOfRunningActions(), 0u);
    scene->addChild(parent);
    frames(3);
    EXPECT_EQ(child->updates, 0);
    EXPECT_EQ(child->position(), (Vec2{0, 0}));

    // Step and action are now set up outside the scene and pass through another removal and
    // return. One frame must then give one update: nothing lost, nothing doubled.
    parent->removeFromParent(false);
    child->scheduleUpdate();
    child->runAction(eng::act::moveBy(10, {100, 0}));
    scene->addChild(parent);
    parent->removeFromParent(false);
    scene->addChild(parent);
    frames(1);
    EXPECT_EQ(child->updates, 1) << "removal without clean-up keeps the step";
    EXPECT_GT(child->position().x, 0) << "and the action";
}

TEST_F(NodeTest, ADestroyedNodeTakesItsActionsStepsAndListenersAlong) {
    eng::Scene* scene = runScene();
    RecordingNode* node = make("doomed");
    scene->addChild(node);
    node->scheduleUpdate();
    node->scheduleOnce([] { FAIL() << "a one-shot of a destroyed node ran"; }, 0);
    node->runAction(eng::act::moveBy(1, {1, 1}));
    int touches = 0;
    eng::TouchListener listener;
    listener.onBegan = [&touches](const eng::Touch&) {
        ++touches;
        return true;
    };
    director().eventDispatcher().addTouchListener(node, listener);
    // Serves as a key for the lookup after the node is gone and must not be dereferenced then.
    const Node* address = node;
    WeakPtr<Node> weak = node;
    // Drops the pool's reference to the node. Without this the removal below would not destroy it
    // and the weak pointer would still be set.
    eng::AutoreleasePool::shared().drain();

    node->removeFromParent();
    ASSERT_FALSE(weak);
    EXPECT_EQ(director().actionManager().numberOfRunningActionsInTarget(address), 0u);
    director().queueTouchBegan({1, 1});
    director().queueTouchEnded({1, 1});
    frames(2);
    EXPECT_EQ(touches, 0);
}

TEST_F(NodeTest, ChildByTagAndTheSceneOfANode) {
    eng::Scene* scene = runScene();
    Node* a = Node::create();
    Node* b = Node::create();
    // The last two arguments are z order and tag.
    scene->addChild(a, 0, 7);
    a->addChild(b, 0, 8);
    EXPECT_EQ(scene->childByTag(7), a);
    EXPECT_EQ(scene->childByTag(8), nullptr) << "only direct children";
    EXPECT_EQ(b->scene(), scene);
    RefPtr<Node> loose = Node::create();
    EXPECT_EQ(loose->scene(), nullptr);
}

TEST_F(NodeTest, RemoveAllChildrenReleasesEveryChild) {
    RefPtr<Node> parent = Node::create();
    std::vector<WeakPtr<Node>> kids;
    for (int i = 0; i < 4; ++i) {
        Node* kid = Node::create();
        parent->addChild(kid, i % 2);
        kids.emplace_back(kid);
    }
    // Leaves the parent as the owner of the kids, so that removing them is what destroys them.
    eng::AutoreleasePool::shared().drain();
    parent->removeAllChildren();
    EXPECT_TRUE(parent->children().empty());
    for (const auto& kid : kids) EXPECT_FALSE(kid);
}

TEST(AffineTransformTest, InverseUndoesTheTransformAndASingularOneStaysFinite) {
    const AffineTransform t{2, 0.5f, -1, 3, 10, -4};
    const Vec2 p{7, -2};
    const Vec2 back = t.inverted().apply(t.apply(p));
    EXPECT_NEAR(back.x, p.x, 1e-4f);
    EXPECT_NEAR(back.y, p.y, 1e-4f);
    // The determinant is 0 * 1 - 0 * 0 = 0, where a plain inversion would divide by zero. Which
    // point comes out is left open; it must just not be infinite or NaN.
    const AffineTransform flat{0, 0, 0, 1, 5, 5};
    const Vec2 q = flat.inverted().apply({3, 3});
    EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.y));
}

} // namespace
