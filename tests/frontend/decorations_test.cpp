// Clouds and the bee: every random value is its own draw, in a fixed order,
// and lands in its range; motion goes where the draws say.

#include "FrontendHarness.h"

#include "frontend/Bee.h"
#include "frontend/Cloud.h"

#include <cmath>
#include <cstdlib>

namespace {

using fe::FrontendTest;

// What a cloud's construction and first drift should draw, replayed from the
// same seed in the order the game draws them.
struct CloudDraws {
    int constructionPick, driftPick, startX, y, seconds, endX;
};

CloudDraws replayCloud(unsigned seed) {
    std::srand(seed);
    CloudDraws d{};
    d.constructionPick = std::rand() % 100;
    d.driftPick = std::rand() % 100;
    d.startX = -400 - std::rand() % 200;
    d.y = std::rand() % 300 + 300;
    d.seconds = std::rand() % 50 + 15;
    d.endX = std::rand() % 100 + 1500;
    return d;
}

struct BeeDraws {
    bool high;
    int startX, startY;
    eng::Vec2 points[5];
    int seconds;
};

BeeDraws replayBee(unsigned seed) {
    std::srand(seed);
    BeeDraws d{};
    d.high = std::rand() % 100 < 50;
    d.startX = std::rand() % 100 + 1280;
    d.startY = std::rand() % 50 + 650;
    // x bases, x directions and y floors of the two paths, point by point.
    const int highX[5] = {1280, 800, 600, 400, -200};
    const int highY[5] = {600, 600, 600, 660, 600};
    const int lowX[5] = {1350, 800, 600, 400, -200};
    const int lowSign[5] = {-1, -1, -1, -1, 1};
    for (int i = 0; i < 5; ++i) {
        const int rx = std::rand() % 50;
        const int ry = std::rand() % (d.high ? 100 : 50);
        const int x = d.high ? highX[i] + rx : lowX[i] + lowSign[i] * rx;
        const int y = d.high ? highY[i] + ry : 600 + ry;
        d.points[i] = {static_cast<float>(x), static_cast<float>(y)};
    }
    d.seconds = std::rand() % 5 + 10;
    return d;
}

class DecorationTest : public FrontendTest {
protected:
    void SetUp() override {
        FrontendTest::SetUp();
        scene_ = eng::Scene::create();
        eng::Director::shared().runWithScene(scene_);
        frames(1);
    }
    eng::Scene* scene_ = nullptr;
};

TEST_F(DecorationTest, CloudDrawsInOrderAndDriftsLevelAcrossTheScreen) {
    for (unsigned seed = 1; seed <= 300; ++seed) {
        SCOPED_TRACE(seed);
        const CloudDraws want = replayCloud(seed);
        std::srand(seed);
        Cloud* cloud = Cloud::create();
        ASSERT_NE(cloud, nullptr);
        scene_->addChild(cloud);

        EXPECT_EQ(cloud->anchorPoint(), eng::Vec2(0, 0.5f));
        EXPECT_EQ(cloud->position(), eng::Vec2(static_cast<float>(want.startX), static_cast<float>(want.y)));
        EXPECT_GE(cloud->position().x, -599);
        EXPECT_LE(cloud->position().x, -400);
        EXPECT_GE(cloud->position().y, 300);
        EXPECT_LE(cloud->position().y, 599);
        ASSERT_NE(cloud->spriteFrame(), nullptr);
        // The drift shows the second pick, not the construction's.
        EXPECT_EQ(cloud->spriteFrame()->name(), want.driftPick > 50 ? "menu-cloud-2.png" : "menu-cloud-1.png");

        // Halfway through the drift: straight, unhurried, at one height.
        eng::Director::shared().runFrame(static_cast<float>(want.seconds) / 2, nullptr);
        EXPECT_NEAR(cloud->position().x, (want.startX + want.endX) / 2.0f, 0.01f);
        EXPECT_EQ(cloud->position().y, static_cast<float>(want.y));
        scene_->removeChild(cloud, true);
    }
}

TEST_F(DecorationTest, CloudStartsAnotherDriftWithFreshDrawsWhenOneEnds) {
    // The draws of the second drift continue the same sequence.
    const CloudDraws first = replayCloud(11);
    const int pick = std::rand() % 100;
    const int startX = -400 - std::rand() % 200;
    const int y = std::rand() % 300 + 300;

    std::srand(11);
    Cloud* cloud = Cloud::create();
    ASSERT_NE(cloud, nullptr);
    scene_->addChild(cloud);
    // One frame that reaches the end of the first drift.
    eng::Director::shared().runFrame(static_cast<float>(first.seconds), nullptr);
    EXPECT_EQ(cloud->position(), eng::Vec2(static_cast<float>(startX), static_cast<float>(y)));
    EXPECT_EQ(cloud->spriteFrame()->name(), pick > 50 ? "menu-cloud-2.png" : "menu-cloud-1.png");
}

TEST_F(DecorationTest, BeeEntersRightAndLeavesPastTheLeftEdge) {
    int highPaths = 0;
    for (unsigned seed = 1; seed <= 300; ++seed) {
        SCOPED_TRACE(seed);
        const BeeDraws want = replayBee(seed);
        highPaths += want.high ? 1 : 0;
        std::srand(seed);
        Bee* bee = Bee::create(ResourceManager::getInstance()->getFrame("menu-bee", "png"));
        ASSERT_NE(bee, nullptr);
        scene_->addChild(bee);
        EXPECT_EQ(bee->position(), eng::Vec2(static_cast<float>(want.startX), static_cast<float>(want.startY)));
        EXPECT_GE(bee->position().x, 1280);
        EXPECT_LE(bee->position().y, 699);

        // The flight passes each control point in turn (equal time per segment).
        const float seconds = static_cast<float>(want.seconds);
        float elapsed = 0;
        for (int i = 1; i < 5; ++i) {
            const float at = seconds * static_cast<float>(i) / 4.0f;
            const float step = i == 4 ? at - elapsed - 0.001f : at - elapsed;
            eng::Director::shared().runFrame(step, nullptr);
            elapsed += step;
            EXPECT_NEAR(bee->position().x, want.points[i].x, 1.0f) << "point " << i + 1;
            EXPECT_NEAR(bee->position().y, want.points[i].y, 1.0f) << "point " << i + 1;
        }
        EXPECT_GE(bee->position().x, -201);
        EXPECT_LE(bee->position().x, -150);
        scene_->removeChild(bee, true);
    }
    // Both shapes of flight turn up.
    EXPECT_GT(highPaths, 0);
    EXPECT_LT(highPaths, 300);
}

TEST_F(DecorationTest, BeeFliesAgainWhenAFlightEnds) {
    const BeeDraws first = replayBee(5);
    std::srand(5);
    Bee* bee = Bee::create(ResourceManager::getInstance()->getFrame("menu-bee", "png"));
    ASSERT_NE(bee, nullptr);
    scene_->addChild(bee);
    eng::Director::shared().runFrame(static_cast<float>(first.seconds), nullptr);
    // A new flight starts just off the right edge near the top.
    EXPECT_GE(bee->position().x, 1280);
    EXPECT_LE(bee->position().x, 1379);
    EXPECT_GE(bee->position().y, 650);
    EXPECT_LE(bee->position().y, 699);
    EXPECT_EQ(bee->numberOfRunningActions(), 1u);
}

} // namespace
