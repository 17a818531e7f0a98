#include "cache_test_support.h"

#include "engine/core/Files.h"

namespace {

using cachetest::CacheTest;
using cachetest::data;

class FrameCacheTest : public CacheTest {
protected:
    void SetUp() override {
        CacheTest::SetUp();
        texture_ = eng::TextureCache::shared().addImage(data("atlas/fixture.png"));
        ASSERT_NE(texture_, nullptr);
    }
    eng::SpriteFrameCache& frames() { return eng::SpriteFrameCache::shared(); }
    eng::Texture* texture_ = nullptr;
};

struct FrameCase {
    const char* name;
    eng::Rect rect; // logical units: pixels / 2
    bool rotated;
    eng::Vec2 offset;
    eng::Size original;
};

TEST_F(FrameCacheTest, RegistersEveryFrameInLogicalUnits) {
    ASSERT_TRUE(frames().addSpriteFramesWithFile(data("atlas/fixture.plist")));
    const std::vector<FrameCase> cases = {
        {"bt-play.png", {0, 0, 16, 16}, false, {0, 0}, {16, 16}},
        {"anim-1.png", {16, 0, 8, 8}, false, {0, 0}, {8, 8}},
        {"anim-3.png", {16, 8, 8, 8}, false, {0, 0}, {8, 8}},
        {"tall.png", {0, 16, 8, 16}, true, {1, -2}, {10, 20}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        eng::SpriteFrame* f = frames().spriteFrameByName(c.name);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->texture(), texture_);
        EXPECT_EQ(f->rect(), c.rect);
        EXPECT_EQ(f->isRotated(), c.rotated);
        EXPECT_EQ(f->offset(), c.offset);
        EXPECT_EQ(f->originalSize(), c.original);
        EXPECT_EQ(f->name(), c.name);
    }
    EXPECT_EQ(frames().spriteFrameByName("bt-play"), nullptr);
    EXPECT_EQ(frames().spriteFrameByName("missing.png"), nullptr);
}

TEST_F(FrameCacheTest, AMalformedFileRegistersNothingAndKeepsWhatWasThere) {
    ASSERT_TRUE(frames().addSpriteFramesWithFile(data("atlas/fixture.plist")));
    eng::SpriteFrame* before = frames().spriteFrameByName("bt-play.png");
    ASSERT_NE(before, nullptr);

    testing::internal::CaptureStderr();
    // broken.plist redefines bt-play.png, adds new-a.png, then has a bad frame.
    EXPECT_FALSE(frames().addSpriteFramesWithFile(data("atlas/broken.plist")));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("broken.plist"), std::string::npos) << log;

    EXPECT_EQ(frames().spriteFrameByName("bt-play.png"), before);
    EXPECT_EQ(before->rect(), (eng::Rect{0, 0, 16, 16}));
    EXPECT_EQ(frames().spriteFrameByName("new-a.png"), nullptr);
}

TEST_F(FrameCacheTest, FailuresOfTheWorldAreRefusedWithALogLine) {
    struct Case {
        const char* what;
        std::string plist;
    };
    const std::vector<Case> cases = {
        {"missing file", data("atlas/no-such.plist")},
        {"texture not loaded", data("atlas/one.plist")},
        {"parent path", "../atlas/fixture.plist"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(frames().addSpriteFramesWithFile(c.plist));
        EXPECT_FALSE(testing::internal::GetCapturedStderr().empty());
    }
    EXPECT_EQ(frames().spriteFrameByName("one-frame.png"), nullptr);
}

TEST_F(FrameCacheTest, AFrameOutsideItsTextureIsRefused) {
    const std::string text = "<plist><dict><key>frames</key><dict>"
                             "<key>in.png</key><dict><key>frame</key><string>{{0,0},{64,64}}</string></dict>"
                             "<key>out.png</key><dict><key>frame</key><string>{{60,0},{8,8}}</string></dict>"
                             "</dict></dict></plist>";
    testing::internal::CaptureStderr();
    EXPECT_FALSE(frames().addSpriteFramesFromText(text, texture_));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("out.png"), std::string::npos);
    EXPECT_EQ(frames().spriteFrameByName("in.png"), nullptr);

    // A rotated frame occupies its rectangle turned: 8 wide, 64 high fits
    // only unrotated; rotated it would be 64 wide at x 8.
    const std::string rotated =
        "<plist><dict><key>frames</key><dict>"
        "<key>r.png</key><dict><key>frame</key><string>{{8,0},{8,64}}</string><key>rotated</key><true/></dict>"
        "</dict></dict></plist>";
    testing::internal::CaptureStderr();
    EXPECT_FALSE(frames().addSpriteFramesFromText(rotated, texture_));
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(frames().addSpriteFramesFromText(
        "<plist><dict><key>frames</key><dict><key>r.png</key><dict><key>frame</key>"
        "<string>{{0,8},{8,64}}</string><key>rotated</key><true/></dict></dict></dict></plist>",
        texture_));
    ASSERT_NE(frames().spriteFrameByName("r.png"), nullptr);
    EXPECT_TRUE(frames().spriteFrameByName("r.png")->isRotated());
}

TEST_F(FrameCacheTest, RemovingAFileDropsOnlyItsFrames) {
    ASSERT_NE(eng::TextureCache::shared().addImage(data("atlas/one.png")), nullptr);
    ASSERT_TRUE(frames().addSpriteFramesWithFile(data("atlas/fixture.plist")));
    ASSERT_TRUE(frames().addSpriteFramesWithFile(data("atlas/one.plist")));

    frames().removeSpriteFramesFromFile(data("atlas/fixture.plist"));
    EXPECT_EQ(frames().spriteFrameByName("bt-play.png"), nullptr);
    EXPECT_EQ(frames().spriteFrameByName("tall.png"), nullptr);
    EXPECT_NE(frames().spriteFrameByName("one-frame.png"), nullptr);

    frames().removeAll();
    EXPECT_EQ(frames().spriteFrameByName("one-frame.png"), nullptr);
}

TEST_F(FrameCacheTest, AFrameNameTakenOverByAnotherFileStaysWithIt) {
    // Text-registered frames belong to no file; removing the file that also
    // named bt-play.png must not take the newer frame with it.
    ASSERT_TRUE(frames().addSpriteFramesWithFile(data("atlas/fixture.plist")));
    ASSERT_TRUE(frames().addSpriteFramesFromText(
        "<plist><dict><key>frames</key><dict><key>bt-play.png</key><dict><key>frame</key>"
        "<string>{{0,0},{8,8}}</string></dict></dict></dict></plist>",
        texture_));
    frames().removeSpriteFramesFromFile(data("atlas/fixture.plist"));
    ASSERT_NE(frames().spriteFrameByName("bt-play.png"), nullptr);
    EXPECT_EQ(frames().spriteFrameByName("bt-play.png")->rect(), (eng::Rect{0, 0, 4, 4}));
    EXPECT_EQ(frames().spriteFrameByName("anim-1.png"), nullptr);
}

} // namespace
