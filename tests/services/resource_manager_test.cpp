#include "services/ResourceManager.h"

#include "engine/actions/Action.h"
#include "engine/cache/AnimationCache.h"
#include "engine/cache/SpriteFrameCache.h"
#include "engine/cache/TextureCache.h"
#include "engine/core/Current.h"
#include "engine/core/MainQueue.h"
#include "support/GameEnvironment.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

namespace {

std::string data(const std::string& relative) { return std::string(MIRRAPEL_TEST_DATA_DIR) + "/" + relative; }

class ResourceManagerTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // The fixture atlases one, two, three, copied where the test can
        // replace a file with a pipe.
        dir_ = GameEnvironment::dataDir() + "/atlas/";
        std::filesystem::create_directories(dir_);
        for (const char* name : {"one", "two", "three"}) {
            for (const char* ext : {".png", ".plist"}) {
                std::filesystem::copy_file(data(std::string("atlas/") + name + ext), dir_ + name + ext);
            }
        }
        eng::SpriteFrameCache::shared().removeAll();
    }
    void TearDown() override {
        // A test that failed half-way must not leave the worker stuck on
        // the pipe (the process would hang at exit joining it).
        if (!pipe_.empty()) {
            const int fd = open(pipe_.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) close(fd);
        }
        GameTest::TearDown();
    }
    static ResourceManager& rm() { return *ResourceManager::getInstance(); }
    static eng::TextureCache& textures() { return eng::TextureCache::shared(); }

    /// Turns `name`.png into a pipe: the loader's worker blocks on it until
    /// `releasePipe`, which lets the test decide the order of completions.
    void makePipe(const std::string& name) {
        pipe_ = dir_ + name + ".png";
        std::filesystem::remove(pipe_);
        ASSERT_EQ(mkfifo(pipe_.c_str(), 0600), 0);
    }
    void releasePipe() {
        // Opening the write end waits for the worker's read end; closing it
        // at once gives the worker an empty file, which fails to decode.
        const int fd = open(pipe_.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        close(fd);
        pipe_.clear();
    }

    std::string dir_;
    std::string pipe_;
};

TEST_F(ResourceManagerTest, CompletionsCountInAnyOrderAndAFailedLoadStillCounts) {
    // one is requested first but held up by the pipe, and fails; images
    // decode one at a time, so the loads behind it wait too, while three,
    // cached already, completes at once: the order is not the request's.
    makePipe("one");
    ASSERT_NE(textures().addImage(dir_ + "three.png"), nullptr);

    testing::internal::CaptureStderr();
    rm().loadPlists(dir_, "png", {"one", "two", "three"});
    rm().loadTextures({data("images/red-4x4.png"), data("images/no-such.png")});
    EXPECT_EQ(rm().getTotalNumberTextures(), 5);
    EXPECT_EQ(rm().getNumberLoadedTextures(), 0);
    EXPECT_FALSE(rm().isLoadTexturesDone());

    const auto doneOnlyWhenAllFive = [] {
        EXPECT_EQ(rm().isLoadTexturesDone(), rm().getNumberLoadedTextures() == 5);
    };
    ASSERT_TRUE(pumpMainQueueUntil([&] {
        doneOnlyWhenAllFive();
        return rm().getNumberLoadedTextures() == 1;
    }));
    for (int i = 0; i < 20; ++i) {
        eng::MainQueue::shared().drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(rm().getNumberLoadedTextures(), 1) << "one and those behind it are still held up";
    EXPECT_FALSE(rm().isLoadTexturesDone());
    EXPECT_FLOAT_EQ(rm().getLoadingPercent(), 0.2f);
    EXPECT_EQ(rm().getLoadedPlists(), (std::vector<std::string>{dir_ + "three.plist"}));

    releasePipe();
    ASSERT_TRUE(pumpMainQueueUntil([&] {
        doneOnlyWhenAllFive();
        return rm().isLoadTexturesDone();
    }));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(rm().getNumberLoadedTextures(), 5);
    EXPECT_FLOAT_EQ(rm().getLoadingPercent(), 1.0f);
    // Completion order, not request order; the failed one is queued too.
    EXPECT_EQ(rm().getLoadedPlists(),
              (std::vector<std::string>{dir_ + "three.plist", dir_ + "one.plist", dir_ + "two.plist"}));
    EXPECT_EQ(rm().getTexture(dir_ + "one.png"), nullptr);
    EXPECT_NE(rm().getTexture(dir_ + "two.png"), nullptr);
    EXPECT_NE(rm().getTexture(data("images/red-4x4.png")), nullptr);
    EXPECT_NE(log.find("no-such.png"), std::string::npos);

    // Attaching registers the frames of every atlas whose texture arrived;
    // the one that failed is skipped with a log line, and the list stays.
    testing::internal::CaptureStderr();
    rm().attachPlists();
    testing::internal::GetCapturedStderr();
    EXPECT_NE(rm().getFrame("two-frame", "png"), nullptr);
    EXPECT_NE(rm().getFrame("three-frame", "png"), nullptr);
    EXPECT_EQ(rm().getFrame("one-frame", "png"), nullptr);
    EXPECT_EQ(rm().getLoadedPlists().size(), 3u);
}

TEST_F(ResourceManagerTest, CountersStartEqualAndClearingResetsEverything) {
    EXPECT_TRUE(rm().isLoadTexturesDone()) << "0 equals 0";
    EXPECT_FLOAT_EQ(rm().getLoadingPercent(), 1.0f) << "nothing requested, nothing to wait for";
    rm().loadPlists(dir_, "png", {"two"});
    ASSERT_TRUE(pumpMainQueueUntil([] { return rm().isLoadTexturesDone(); }));
    ASSERT_NE(rm().getTexture(dir_ + "two.png"), nullptr);

    rm().clearTextureCache();
    EXPECT_TRUE(rm().isLoadTexturesDone());
    EXPECT_EQ(rm().getTotalNumberTextures(), 0);
    EXPECT_EQ(rm().getNumberLoadedTextures(), 0);
    EXPECT_TRUE(rm().getLoadedPlists().empty());
    EXPECT_EQ(rm().getTexture(dir_ + "two.png"), nullptr);
}

TEST_F(ResourceManagerTest, GetFrameLooksUpNameDotExtension) {
    ASSERT_NE(textures().addImage(data("atlas/fixture.png")), nullptr);
    ASSERT_TRUE(eng::SpriteFrameCache::shared().addSpriteFramesWithFile(data("atlas/fixture.plist")));
    struct Case {
        const char* name;
        const char* ext;
        const char* key; // null: no frame
    };
    const std::vector<Case> cases = {
        {"bt-play", "png", "bt-play.png"}, {"tall", "png", "tall.png"}, {"bt-play.png", "png", nullptr},
        {"bt-play", "jpg", nullptr},       {"bt-pla", "png", nullptr},  {"", "png", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "." + c.ext);
        eng::SpriteFrame* f = rm().getFrame(c.name, c.ext);
        if (c.key) {
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(f->name(), c.key);
        } else {
            EXPECT_EQ(f, nullptr);
        }
    }
}

TEST_F(ResourceManagerTest, AnimationsAreBuiltOnceAndOnlyFromCompleteRanges) {
    ASSERT_NE(textures().addImage(data("atlas/fixture.png")), nullptr);
    ASSERT_TRUE(eng::SpriteFrameCache::shared().addSpriteFramesWithFile(data("atlas/fixture.plist")));
    eng::AnimationCache& cache = eng::AnimationCache::shared();

    rm().attachAnimation("walk", "anim-", 1, 3, 0.1f);
    ASSERT_NE(cache.get("walk"), nullptr);
    EXPECT_EQ(cache.get("walk")->frames().size(), 3u);
    EXPECT_EQ(cache.get("walk")->frames()[0]->name(), "anim-1.png");
    EXPECT_EQ(cache.get("walk")->loops(), 1u);

    // A second attach under the same name leaves the first untouched.
    eng::Animation* first = cache.get("walk");
    rm().attachAnimation("walk", "anim-", 2, 3, 0.5f);
    EXPECT_EQ(cache.get("walk"), first);
    EXPECT_EQ(first->frames().size(), 3u);
    EXPECT_FLOAT_EQ(first->delayPerFrame(), 0.1f);

    rm().attachAnimation("gap", "anim-", 1, 4, 0.1f); // anim-4 does not exist
    EXPECT_EQ(cache.get("gap"), nullptr);
    rm().attachAnimation("none", "anim-", 3, 2, 0.1f); // an empty range
    ASSERT_NE(cache.get("none"), nullptr);
    EXPECT_TRUE(cache.get("none")->frames().empty());

    eng::Action* action = rm().getAnimate("walk");
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(rm().getAnimate("gap"), nullptr);
    rm().removeAnimation("walk");
    EXPECT_EQ(rm().getAnimate("walk"), nullptr);
    EXPECT_NE(rm().getAnimate("none"), nullptr);
    rm().clearAllAnimation();
    EXPECT_EQ(rm().getAnimate("none"), nullptr);
}

TEST_F(ResourceManagerTest, UnloadingStopsAtTheFirstNameNotCached) {
    for (const char* name : {"one", "three"}) {
        ASSERT_NE(textures().addImage(dir_ + name + ".png"), nullptr);
        ASSERT_TRUE(eng::SpriteFrameCache::shared().addSpriteFramesWithFile(dir_ + name + ".plist"));
    }
    rm().unloadPlists(dir_, "png", {"one", "two", "three"});
    EXPECT_EQ(rm().getTexture(dir_ + "one.png"), nullptr);
    EXPECT_EQ(rm().getFrame("one-frame", "png"), nullptr);
    EXPECT_NE(rm().getTexture(dir_ + "three.png"), nullptr) << "the walk stopped at two";
    EXPECT_NE(rm().getFrame("three-frame", "png"), nullptr);
    // One unload from a count of 0: the 16-bit counter wraps.
    EXPECT_EQ(rm().getNumberLoadedTextures(), 65535);
    EXPECT_EQ(rm().getTotalNumberTextures(), 0);

    rm().unloadTextures(dir_, "png", {"three", "one"});
    EXPECT_EQ(rm().getTexture(dir_ + "three.png"), nullptr);
    EXPECT_NE(rm().getFrame("three-frame", "png"), nullptr) << "unloadTextures keeps frames";
    EXPECT_EQ(rm().getNumberLoadedTextures(), 65534);
}

TEST_F(ResourceManagerTest, UnloadingTexturesPassesOverANameNotCached) {
    for (const char* name : {"one", "three"}) ASSERT_NE(textures().addImage(dir_ + name + ".png"), nullptr);
    rm().unloadTextures(dir_, "png", {"one", "two", "three"});
    EXPECT_EQ(rm().getTexture(dir_ + "one.png"), nullptr);
    EXPECT_EQ(rm().getTexture(dir_ + "three.png"), nullptr) << "the name after the missing one is dropped too";
    // Two unloads from a count of 0: the 16-bit counter wraps.
    EXPECT_EQ(rm().getNumberLoadedTextures(), 65534);
}

TEST_F(ResourceManagerTest, ACompletionAfterTheInstanceIsGoneIsDropped) {
    {
        // An instance of its own, served in place of the game context's
        // while it lives.
        ResourceManager own;
        eng::Current<ResourceManager> serving(own);
        rm().loadTexture(data("images/blue-8x2.png"));
    }
    // The texture still arrives; the counters of the context's instance stay at 0.
    ASSERT_TRUE(
        pumpMainQueueUntil([] { return eng::TextureCache::shared().textureForKey(data("images/blue-8x2.png")); }));
    eng::MainQueue::shared().drain();
    EXPECT_EQ(rm().getNumberLoadedTextures(), 0);
    EXPECT_TRUE(rm().isLoadTexturesDone());
}

} // namespace
