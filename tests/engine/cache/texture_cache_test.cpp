#include "cache_test_support.h"

#include <map>

namespace {

using cachetest::CacheTest;
using cachetest::data;

struct AsyncCase {
    std::string file;
    bool loads;
    int width, height;
};

TEST_F(CacheTest, EveryAsyncRequestCompletesOnceLaterOnTheMainThread) {
    const std::vector<AsyncCase> cases = {
        {"images/red-4x4.png", true, 4, 4},
        {"images/blue-8x2.png", true, 8, 2},
        {"images/green-6x6.jpg", true, 6, 6},
        {"images/not-an-image.png", false, 0, 0},
        {"images/no-such-file.png", false, 0, 0},
        {"images/red-4x4.png", true, 4, 4}, // the same file twice
    };
    std::vector<int> calls(cases.size(), 0);
    std::vector<eng::Texture*> results(cases.size(), nullptr);
    const auto mainThread = std::this_thread::get_id();
    bool offMainThread = false;

    testing::internal::CaptureStderr();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        eng::TextureCache::shared().addImageAsync(data(cases[i].file), [&, i](eng::Texture* t) {
            ++calls[i];
            results[i] = t;
            offMainThread = offMainThread || std::this_thread::get_id() != mainThread;
        });
    }
    for (int c : calls) EXPECT_EQ(c, 0) << "a completion ran inside addImageAsync";

    const auto allDone = [&] {
        for (int c : calls)
            if (c == 0) return false;
        return true;
    };
    ASSERT_TRUE(pumpMainQueueUntil(allDone));
    eng::MainQueue::shared().drain(); // a duplicate completion would show up here
    const std::string log = testing::internal::GetCapturedStderr();

    EXPECT_FALSE(offMainThread);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].file);
        EXPECT_EQ(calls[i], 1);
        if (cases[i].loads) {
            ASSERT_NE(results[i], nullptr);
            EXPECT_EQ(results[i]->pixelWidth(), cases[i].width);
            EXPECT_EQ(results[i]->pixelHeight(), cases[i].height);
            EXPECT_EQ(eng::TextureCache::shared().textureForKey(data(cases[i].file)), results[i]);
        } else {
            EXPECT_EQ(results[i], nullptr);
            EXPECT_EQ(eng::TextureCache::shared().textureForKey(data(cases[i].file)), nullptr);
        }
    }
    EXPECT_EQ(results[0], results[5]) << "one file, one texture";
    // One line per failed file, naming it.
    EXPECT_NE(log.find("not-an-image.png"), std::string::npos) << log;
    EXPECT_NE(log.find("no-such-file.png"), std::string::npos) << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2) << log;
}

TEST_F(CacheTest, ACachedTextureCompletesInALaterDrainWithoutReloading) {
    eng::Texture* first = eng::TextureCache::shared().addImage(data("images/red-4x4.png"));
    ASSERT_NE(first, nullptr);
    int calls = 0;
    eng::Texture* got = nullptr;
    eng::TextureCache::shared().addImageAsync(data("images/red-4x4.png"), [&](eng::Texture* t) {
        ++calls;
        got = t;
    });
    EXPECT_EQ(calls, 0);
    eng::MainQueue::shared().drain();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(got, first);
}

TEST_F(CacheTest, SynchronousLoadLookupAndRemoval) {
    eng::TextureCache& cache = eng::TextureCache::shared();
    const std::string red = data("images/red-4x4.png");
    const std::string blue = data("images/blue-8x2.png");

    eng::Texture* t = cache.addImage(red);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(cache.addImage(red), t);
    EXPECT_EQ(t->key(), red);
    ASSERT_NE(cache.addImage(blue), nullptr);

    testing::internal::CaptureStderr();
    EXPECT_EQ(cache.addImage(data("images/not-an-image.png")), nullptr);
    EXPECT_FALSE(testing::internal::GetCapturedStderr().empty());

    cache.removeTextureForKey(red);
    EXPECT_EQ(cache.textureForKey(red), nullptr);
    EXPECT_NE(cache.textureForKey(blue), nullptr);
    cache.removeAllTextures();
    EXPECT_EQ(cache.textureForKey(blue), nullptr);
}

TEST_F(CacheTest, AParentPathIsRefusedAndStillCompletes) {
    int calls = 0;
    bool gotTexture = true;
    testing::internal::CaptureStderr();
    eng::TextureCache::shared().addImageAsync("../tests/data/images/red-4x4.png", [&](eng::Texture* t) {
        ++calls;
        gotTexture = t != nullptr;
    });
    ASSERT_TRUE(pumpMainQueueUntil([&] { return calls > 0; }));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(gotTexture);
}

TEST_F(CacheTest, ShutdownDropsWhatIsPendingAndTheCacheStartsAgain) {
    eng::TextureCache& cache = eng::TextureCache::shared();
    int dropped = 0;
    cache.addImageAsync(data("images/blue-8x2.png"), [&](eng::Texture*) { ++dropped; });
    cache.shutdown();
    eng::MainQueue::shared().drain();
    EXPECT_EQ(dropped, 0);

    int calls = 0;
    bool gotTexture = false;
    cache.addImageAsync(data("images/blue-8x2.png"), [&](eng::Texture* t) {
        ++calls;
        gotTexture = t != nullptr;
    });
    ASSERT_TRUE(pumpMainQueueUntil([&] { return calls > 0; }));
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(gotTexture);
}

} // namespace
