/*
 * Checks how nodes are kept alive and freed through reference counts. A created node starts with
 * one count that the autorelease pool gives back when it drains, a parent or a RefPtr adds one
 * more, and a WeakPtr adds none and turns empty once its node dies. The tests build nodes, drain
 * the pool by hand or through a frame, then read the counts and the weak pointers.
 */
#include "EngineFixture.h"

#include "engine/core/Ref.h"

#include <gtest/gtest.h>

namespace {

using namespace enginetest;
using eng::AutoreleasePool;
using eng::Node;
using eng::RefPtr;
using eng::WeakPtr;

class RefTest : public EngineTest {};

TEST_F(RefTest, CreatedObjectLivesUntilTheFrameEndsUnlessSomeoneTakesIt) {
    WeakPtr<Node> loose = Node::create();
    Node* parent = Node::create();
    RefPtr<Node> held = parent;
    // Two owners hold the child after addChild: the pool and the parent, hence the count of 2. The
    // drain takes the pool's share and leaves 1.
    WeakPtr<Node> child = Node::create();
    parent->addChild(child.get());
    ASSERT_EQ(loose.get()->referenceCount(), 1);
    ASSERT_EQ(child.get()->referenceCount(), 2);

    AutoreleasePool::shared().drain();

    EXPECT_FALSE(loose) << "an object nobody retained is released with the pool";
    ASSERT_TRUE(child) << "the parent's reference keeps the child";
    EXPECT_EQ(child.get()->referenceCount(), 1);
    EXPECT_EQ(parent->referenceCount(), 1);

    child.get()->removeFromParent();
    EXPECT_FALSE(child) << "removing the child drops its last reference at once";
}

TEST_F(RefTest, DirectorDrainsThePoolAtTheEndOfEveryFrame) {
    runScene();
    frames(1);
    WeakPtr<Node> made;
    eng::Scene* scene = director().runningScene();
    auto* maker = RecordingNode::create("maker", std::make_shared<std::vector<std::string>>());
    scene->addChild(maker);
    // The one-shot runs inside the next frame, so the node it makes enters the pool mid-frame and
    // has no other owner when that frame drains.
    maker->scheduleOnce([&made] { made = Node::create(); }, 0);

    frames(1);

    EXPECT_EQ(AutoreleasePool::shared().size(), 0u);
    EXPECT_FALSE(made) << "a node created in a step and never added dies with the frame";
}

TEST_F(RefTest, ObjectsAutoreleasedWhileDrainingAreReleasedInTheSameDrain) {
    // A node whose destructor creates (and so autoreleases) another node.
    struct Spawner : Node {
        WeakPtr<Node>* out = nullptr;
        ~Spawner() override { *out = Node::create(); }
    };
    WeakPtr<Node> fromDestructor;
    auto* spawner = eng::makeAutoreleased<Spawner>();
    // The destructor writes through this pointer, so it must be set before the drain destroys the
    // spawner.
    spawner->out = &fromDestructor;

    AutoreleasePool::shared().drain();

    // Releasing only what the pool held at the start would leave this node alive and the pool size
    // at 1.
    EXPECT_FALSE(fromDestructor);
    EXPECT_EQ(AutoreleasePool::shared().size(), 0u);
}

TEST_F(RefTest, RefPtrCopiesAndMovesKeepTheCountRight) {
    WeakPtr<Node> watch;
    {
        RefPtr<Node> a = Node::create();
        watch = a.get();
        // Draining here removes the creation count, so the counts below come from the RefPtrs
        // alone.
        AutoreleasePool::shared().drain();
        ASSERT_TRUE(watch);
        RefPtr<Node> b = a;
        EXPECT_EQ(a->referenceCount(), 2);
        // A move hands b's count to c without adding one: a and c make 2, and b is left empty.
        RefPtr<Node> c = std::move(b);
        EXPECT_EQ(a->referenceCount(), 2);
        EXPECT_FALSE(b);
        a = nullptr;
        EXPECT_EQ(c->referenceCount(), 1);
        ASSERT_TRUE(watch);
    }
    EXPECT_FALSE(watch) << "the last RefPtr going out of scope destroys the object";
}

TEST_F(RefTest, WeakPtrGoesDeadWhenItsNodeIsReleasedAndStaysCopyable) {
    RefPtr<Node> node = Node::create();
    WeakPtr<Node> weak = node.get();
    WeakPtr<Node> copy = weak;
    EXPECT_EQ(copy.get(), node.get());
    node = nullptr;
    // Clearing the RefPtr is not enough here, as the pool still holds its creation count until it
    // drains.
    AutoreleasePool::shared().drain();
    EXPECT_EQ(weak.get(), nullptr);
    EXPECT_EQ(copy.get(), nullptr);
}

} // namespace
