/*
 * Checks how an animation picks the sprite frame for a moment in time, and how the animation cache
 * stores animations by name. Set-up loads an atlas and collects three of its frames, from which
 * the tests build animations. The action is driven by hand, with startWithTarget first and then
 * update with a fraction of the whole duration, so no director or scene is involved.
 */
#include "cache_test_support.h"

#include "engine/render/Sprite.h"

namespace {

using cachetest::CacheTest;
using cachetest::data;

class AnimationTest : public CacheTest {
protected:
    void SetUp() override {
        CacheTest::SetUp();
        // The picture goes in before the plist that names its frames. A failed ASSERT in set-up
        // keeps the test body from running with missing frames.
        ASSERT_NE(eng::TextureCache::shared().addImage(data("atlas/fixture.png")), nullptr);
        ASSERT_TRUE(eng::SpriteFrameCache::shared().addSpriteFramesWithFile(data("atlas/fixture.plist")));
        for (const char* name : {"anim-1.png", "anim-2.png", "anim-3.png"}) {
            frames_.push_back(eng::SpriteFrameCache::shared().spriteFrameByName(name));
            ASSERT_NE(frames_.back(), nullptr);
        }
    }
    std::vector<eng::SpriteFrame*> frames_;
};

TEST_F(AnimationTest, AnimateShowsEachFrameInTurnForEveryLoop) {
    eng::Animation* animation = eng::Animation::create(frames_, 0.1f, 2);
    ASSERT_NE(animation, nullptr);
    eng::ActionInterval* action = eng::act::animate(animation);
    ASSERT_NE(action, nullptr);
    // Three frames of 0.1 s, shown twice.
    EXPECT_FLOAT_EQ(action->duration(), 0.6f);

    // Starts on the last frame, so that showing frame 0 at t = 0 is a visible change.
    eng::Sprite* sprite = eng::Sprite::createWithSpriteFrame(frames_[2]);
    action->startWithTarget(sprite);
    struct Step {
        float t;
        int frame;
    };
    // Six steps of one sixth each: 0 1 2 0 1 2, the last frame held at t = 1.
    const std::vector<Step> steps = {{0.0f, 0}, {0.1f, 0},  {0.17f, 1}, {0.34f, 2}, {0.5f, 0},
                                     {0.7f, 1}, {0.84f, 2}, {0.99f, 2}, {1.0f, 2}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.t);
        // The step is t times 6 rounded down, and its remainder by 3 is the frame: 0.7 gives 4.2,
        // step 4, frame 1. At t = 1 this would be step 6, one too many, so the last step is held.
        action->update(s.t);
        EXPECT_EQ(sprite->spriteFrame(), frames_[static_cast<std::size_t>(s.frame)]);
    }
    eng::ActionInterval* copy = action->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_FLOAT_EQ(copy->duration(), 0.6f);
}

TEST_F(AnimationTest, TheCacheKeepsAnimationsByName) {
    eng::AnimationCache& cache = eng::AnimationCache::shared();
    cache.add("walk", eng::Animation::create(frames_, 0.1f, 1));
    cache.add("blink", eng::Animation::create({frames_[0]}, 0.2f, 3));
    ASSERT_NE(cache.get("walk"), nullptr);
    EXPECT_EQ(cache.get("walk")->frames().size(), 3u);
    EXPECT_EQ(cache.get("blink")->loops(), 3u);
    // An unknown name gives null, just as a removed one does below.
    EXPECT_EQ(cache.get("run"), nullptr);
    cache.remove("walk");
    EXPECT_EQ(cache.get("walk"), nullptr);
    EXPECT_NE(cache.get("blink"), nullptr);
    cache.clear();
    EXPECT_EQ(cache.get("blink"), nullptr);
    EXPECT_EQ(eng::act::animate(nullptr), nullptr);
}

// Unlike a null animation, one without frames still yields an action. It lasts 0 s, and its update
// must leave the sprite's frame alone, as there is none to pick.
TEST_F(AnimationTest, AnEmptyAnimationChangesNothing) {
    eng::Animation* empty = eng::Animation::create({}, 0.1f, 1);
    eng::ActionInterval* action = eng::act::animate(empty);
    ASSERT_NE(action, nullptr);
    EXPECT_FLOAT_EQ(action->duration(), 0.0f);
    eng::Sprite* sprite = eng::Sprite::createWithSpriteFrame(frames_[1]);
    action->startWithTarget(sprite);
    action->update(1.0f);
    EXPECT_EQ(sprite->spriteFrame(), frames_[1]);
}

} // namespace
