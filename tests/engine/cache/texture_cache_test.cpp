#include "cache_test_support.h"

#include "engine/core/Scene.h"
#include "engine/render/Sprite.h"

#include <chrono>
#include <map>
#include <set>
#include <thread>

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
        {"images/red-4x4.png", true, 4, 4},       {"images/blue-8x2.png", true, 8, 2},
        {"images/green-6x6.jpg", true, 6, 6},     {"images/not-an-image.png", false, 0, 0},
        {"images/no-such-file.png", false, 0, 0}, {"images/red-4x4.png", true, 4, 4}, // the same file twice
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

// The game's own pictures: each has a 1x picture at half the pixels under
// assets/1x/, the test fixtures have none.
class PictureSetTest : public CacheTest {
protected:
    void SetUp() override {
        CacheTest::SetUp();
        eng::TextureCache::shared().setContentScale(2);
    }
    void TearDown() override {
        eng::TextureCache& cache = eng::TextureCache::shared();
        cache.setHoldCompletions(false);
        cache.removeAllTextures();
        cache.setContentScale(2); // with nothing cached, at once
        CacheTest::TearDown();
    }
    static bool settled() { return eng::TextureCache::shared().outstanding() == 0; }
};

TEST_F(PictureSetTest, ASwitchReloadsEveryTextureAndSwapsEachAsItComes) {
    eng::TextureCache& cache = eng::TextureCache::shared();
    const std::string bar = "drawable/textures/loading-bar.png";
    const std::string page = "fonts/font-1_0.png";
    const std::string own = data("images/red-4x4.png");
    eng::Texture* textures[] = {cache.addImage(bar), cache.addImage(page), cache.addImage(own)};
    for (eng::Texture* t : textures) ASSERT_NE(t, nullptr);
    struct Seen {
        int w, h;
        float scale;
        eng::Size units;
    };
    auto seen = [&](eng::Texture* t) {
        return Seen{t->pixelWidth(), t->pixelHeight(), t->pixelsPerUnit(), t->contentSize()};
    };
    std::vector<Seen> before;
    for (eng::Texture* t : textures) before.push_back(seen(t));
    EXPECT_EQ(before[0].w, 896);
    EXPECT_EQ(before[0].units, (eng::Size{448, 39}));

    const std::size_t images = eng::Texture::imagesHeld();
    cache.setContentScale(1);
    EXPECT_EQ(cache.wantedContentScale(), 1.0f);
    EXPECT_EQ(cache.contentScale(), 2.0f) << "the set in use changes with the last swap";
    // The largest first (the font page, the bar, the fixture's own), each
    // swapped in as it is uploaded, freeing the 2x image on the spot; from
    // the first swap to the last the cache says it holds both sets, and
    // draws nothing, so the images still waiting are freed at the first.
    bool sawMixed = false;
    ASSERT_TRUE(pumpMainQueueUntil([&] {
        const bool pageIn = textures[1]->pixelsPerUnit() == 1.0f, barIn = textures[0]->pixelsPerUnit() == 1.0f;
        const bool done = cache.contentScale() == 1.0f;
        const auto without = static_cast<std::size_t>(
            std::count_if(std::begin(textures), std::end(textures), [](eng::Texture* t) { return !t->handle(); }));
        EXPECT_TRUE(pageIn || !barIn) << "the bar before the larger page";
        EXPECT_EQ(cache.holdsMixedSets(), pageIn && !done);
        EXPECT_TRUE(!done || (pageIn && barIn));
        EXPECT_EQ(eng::Texture::imagesHeld(), images - without) << "an image swapped out stays alive";
        EXPECT_EQ(without > 0, cache.holdsMixedSets()) << "what waits for its swap keeps no image meanwhile";
        if (pageIn && !barIn) {
            EXPECT_EQ(textures[0]->handle(), nullptr) << "the bar's 2x image outlived the first swap";
        }
        sawMixed = sawMixed || cache.holdsMixedSets();
        return done;
    }));
    EXPECT_TRUE(sawMixed) << "each drain uploads one image at most: the page's swap shows alone";
    for (eng::Texture* t : textures) EXPECT_NE(t->handle(), nullptr) << t->key();
    for (std::size_t i = 0; i < 3; ++i) {
        const Seen now = seen(textures[i]);
        SCOPED_TRACE(textures[i]->key());
        EXPECT_EQ(now.units, before[i].units) << "what the game sees keeps its size";
        if (i < 2) {
            EXPECT_EQ(now.w * 2, before[i].w);
            EXPECT_EQ(now.h * 2, before[i].h);
            EXPECT_EQ(now.scale, 1.0f);
        } else {
            EXPECT_EQ(now.w, before[i].w) << "no 1x picture: the 2x one stays";
            EXPECT_EQ(now.scale, 2.0f);
        }
    }
    EXPECT_EQ(cache.textureForKey(bar), textures[0]) << "the same texture, its key unchanged";
    EXPECT_EQ(textures[0]->key(), bar);

    // A load asked for now reads the 1x set.
    eng::Texture* later = cache.addImage("drawable/textures/ic-splash.jpg");
    ASSERT_NE(later, nullptr);
    EXPECT_EQ(later->pixelsPerUnit(), 1.0f);

    cache.setContentScale(2);
    ASSERT_TRUE(pumpMainQueueUntil([&] { return cache.contentScale() == 2.0f; }));
    EXPECT_EQ(textures[0]->pixelWidth(), 896);
    EXPECT_EQ(later->pixelsPerUnit(), 2.0f);
    EXPECT_EQ(later->contentSize(), (eng::Size{600, 400}));
}

TEST_F(PictureSetTest, ASwitchGivenUpForANewerWishEndsAtTheNewest) {
    eng::TextureCache& cache = eng::TextureCache::shared();
    eng::Texture* bar = cache.addImage("drawable/textures/loading-bar.png");
    ASSERT_NE(bar, nullptr);
    cache.setContentScale(1);
    cache.setContentScale(2);
    cache.setContentScale(1);
    ASSERT_TRUE(pumpMainQueueUntil([&] { return settled() && cache.contentScale() == 1.0f; }));
    cache.setContentScale(2);
    cache.setContentScale(1); // back before anything was swapped
    ASSERT_TRUE(pumpMainQueueUntil(settled));
    eng::MainQueue::shared().drain();
    EXPECT_EQ(cache.contentScale(), 1.0f);
    EXPECT_EQ(bar->pixelsPerUnit(), 1.0f);
    EXPECT_EQ(bar->pixelWidth(), 448);

    // Given up after its first swap, with the rest of the old set freed:
    // the newer switch reloads those too, and ends whole.
    eng::Texture* page = cache.addImage("fonts/font-3_0.png");
    ASSERT_NE(page, nullptr);
    cache.setContentScale(2);
    ASSERT_TRUE(pumpMainQueueUntil([&] { return cache.holdsMixedSets() || cache.contentScale() == 2.0f; }));
    ASSERT_TRUE(cache.holdsMixedSets()) << "the page swapped alone";
    EXPECT_EQ(bar->handle(), nullptr) << "freed at the first swap";
    cache.setContentScale(1);
    ASSERT_TRUE(pumpMainQueueUntil([&] { return settled() && cache.contentScale() == 1.0f; }));
    EXPECT_FALSE(cache.holdsMixedSets());
    for (eng::Texture* t : {bar, page}) {
        SCOPED_TRACE(t->key());
        EXPECT_NE(t->handle(), nullptr);
        EXPECT_EQ(t->pixelsPerUnit(), 1.0f);
    }
}

TEST_F(PictureSetTest, ASwitchGivenUpBeforeItsTurnIsNeitherDecodedNorUploaded) {
    // A resize storm across the threshold: five wishes before the first
    // frame. Only the last switch's pictures are worth decoding, and the one
    // the decoder may have begun already.
    eng::TextureCache& cache = eng::TextureCache::shared();
    const std::vector<std::string> paths = {"drawable/objs/objs0.png", "drawable/objs/objs1.png",
                                            "drawable/objs/objs2.png", "drawable/textures/background.jpg"};
    std::vector<eng::Texture*> textures;
    for (const std::string& path : paths) textures.push_back(cache.addImage(path));
    for (eng::Texture* t : textures) ASSERT_NE(t, nullptr);
    const std::uint64_t before = cache.decodedImages();
    for (float scale : {1.0f, 2.0f, 1.0f, 2.0f, 1.0f}) cache.setContentScale(scale);
    ASSERT_TRUE(pumpMainQueueUntil([&] { return settled() && cache.contentScale() == 1.0f; }));
    EXPECT_LE(cache.decodedImages() - before, paths.size() + 1);
    for (eng::Texture* t : textures) EXPECT_EQ(t->pixelsPerUnit(), 1.0f) << t->key();
}

TEST_F(PictureSetTest, HeldBackASwitchHappensWholeInsideTheRelease) {
    eng::TextureCache& cache = eng::TextureCache::shared();
    eng::Texture* bar = cache.addImage("drawable/textures/loading-bar.png");
    eng::Texture* page = cache.addImage("fonts/font-1_0.png");
    ASSERT_TRUE(bar && page);
    cache.setHoldCompletions(true);
    cache.setContentScale(1);
    for (int i = 0; i < 50; ++i) {
        eng::MainQueue::shared().drain();
        cache.uploadWhileWaiting(0.002);
    }
    EXPECT_EQ(bar->pixelsPerUnit(), 2.0f) << "a scripted run's frame of the swap must not depend on speed";
    EXPECT_EQ(page->pixelsPerUnit(), 2.0f);
    EXPECT_FALSE(cache.holdsMixedSets());
    EXPECT_GT(cache.outstanding(), 0u);
    cache.releaseHeld();
    // Between two frames: the next one sees the whole 1x set.
    EXPECT_EQ(bar->pixelsPerUnit(), 1.0f);
    EXPECT_EQ(page->pixelsPerUnit(), 1.0f);
    EXPECT_FALSE(cache.holdsMixedSets());
    EXPECT_EQ(cache.contentScale(), 1.0f);
    EXPECT_EQ(cache.outstanding(), 0u);
}

TEST_F(PictureSetTest, NoFrameIsDrawnWithBothSetsAndTheSwitchEndsWithAWholeOne) {
    eng::TextureCache& cache = eng::TextureCache::shared();
    const std::vector<std::string> paths = {"fonts/font-3_0.png", "fonts/font-1_0.png",
                                            "drawable/textures/loading-bar.png"};
    eng::Scene* scene = eng::Scene::create();
    ASSERT_NE(scene, nullptr);
    std::vector<eng::Texture*> textures;
    for (const std::string& path : paths) {
        eng::Texture* t = cache.addImage(path);
        ASSERT_NE(t, nullptr);
        textures.push_back(t);
        eng::Sprite* sprite = eng::Sprite::createWithTexture(t);
        ASSERT_NE(sprite, nullptr);
        sprite->setPosition(640, 384);
        scene->addChild(sprite);
    }
    eng::Director::shared().runWithScene(scene);
    drawFrame();
    ASSERT_TRUE(renderer().lastFrameDrawn());

    std::set<float> scalesThisFrame;
    renderer().setBatchObserver([&](const eng::BatchView& batch) {
        if (batch.texture) scalesThisFrame.insert(batch.texture->pixelsPerUnit());
    });
    struct Frame {
        bool drawn, mixedAfter;
        std::set<float> scales;
    };
    std::vector<Frame> frames;
    cache.setContentScale(1);
    for (int i = 0; i < 2000 && cache.contentScale() != 1.0f; ++i) {
        scalesThisFrame.clear();
        drawFrame();
        frames.push_back({renderer().lastFrameDrawn(), cache.holdsMixedSets(), scalesThisFrame});
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    renderer().setBatchObserver({});
    ASSERT_EQ(cache.contentScale(), 1.0f);
    ASSERT_FALSE(frames.empty());
    EXPECT_TRUE(frames.back().drawn) << "the frame of the last swap draws the whole 1x set";
    EXPECT_EQ(frames.back().scales, (std::set<float>{1.0f}));

    int held = 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        EXPECT_LE(frames[i].scales.size(), 1u) << "a frame drew both sets";
        if (frames[i].mixedAfter) {
            EXPECT_FALSE(frames[i].drawn);
            EXPECT_TRUE(frames[i].scales.empty());
            ++held;
        }
    }
    EXPECT_GE(held, 2) << "three pictures, swapped one a frame: two frames in between";
}

TEST_F(PictureSetTest, AtlasFramesHaveTheSameUnitsOnEitherSetsPage) {
    std::map<float, eng::Rect> rects;
    std::map<float, eng::Size> pages;
    for (float scale : {2.0f, 1.0f}) {
        eng::TextureCache::shared().removeAllTextures();
        eng::SpriteFrameCache::shared().removeAll();
        eng::TextureCache::shared().setContentScale(scale);
        eng::Texture* page = eng::TextureCache::shared().addImage("drawable/objs/objs2.png");
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->pixelsPerUnit(), scale);
        ASSERT_TRUE(eng::SpriteFrameCache::shared().addSpriteFramesWithFile("drawable/objs/objs2.plist"));
        eng::SpriteFrame* frame = eng::SpriteFrameCache::shared().spriteFrameByName("bt-next.png");
        ASSERT_NE(frame, nullptr);
        rects[scale] = frame->rect();
        pages[scale] = page->contentSize();
    }
    EXPECT_EQ(rects[1.0f], rects[2.0f]);
    EXPECT_EQ(pages[1.0f], pages[2.0f]);
}

} // namespace
