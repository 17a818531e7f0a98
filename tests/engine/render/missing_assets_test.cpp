/*
 * Checks what the image and font factories do when an asset is absent or unusable. Broken inputs
 * are written to a temporary directory, each factory call runs with stderr captured, and the
 * result must be null plus a single log line containing the file name. A sprite made from a null
 * frame behaves differently: it exists, has zero size and costs no draw call. The inherited
 * fixture supplies the headless window and its renderer.
 */
#include "engine/render/render_test_support.h"

#include "engine/render/Label.h"
#include "engine/render/Sprite.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>

namespace {

class MissingAssetTest : public rtest::HeadlessTest {};

TEST_F(MissingAssetTest, CreationReturnsNullWithOneLineNamingTheFile) {
    TempDir dir;
    const std::string font = std::string(MIRRAPEL_TEST_DATA_DIR) + "/fonts/Quicksand-Regular.ttf";
    const std::string malformed = dir.file("broken.fnt");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before a loader opens it.
    std::ofstream(malformed) << "info face=\"x\"\nchar id=65 x=0\n";
    const std::string pageless = dir.file("pageless.fnt");
    // This descriptor has its common, page and char lines, but the page image is never written, so
    // the log has to name the image and not just the .fnt.
    std::ofstream(pageless) << "common lineHeight=20 base=16 scaleW=64 scaleH=64 pages=1\n"
                               "page id=0 file=\"absent-page.png\"\n"
                               "char id=65 x=0 y=0 width=5 height=5 xadvance=6\n";
    const std::string notAnImage = dir.file("not-an-image.png");
    std::ofstream(notAnImage) << "these bytes are no PNG";

    struct Case {
        const char* name;
        std::function<bool()> createsNull;
        std::string named; // what the log line must name
    };
    const Case cases[] = {
        {"missing image file", [&] { return eng::Sprite::createFromFile(dir.file("absent.png")) == nullptr; },
         "absent.png"},
        {"image that does not decode", [&] { return eng::Sprite::createFromFile(notAnImage) == nullptr; },
         "not-an-image.png"},
        {"missing image texture", [&] { return eng::Texture::createFromFile(dir.file("absent2.png")) == nullptr; },
         "absent2.png"},
        {"missing TrueType font",
         [&] { return eng::Label::createTTF("x", dir.file("absent.ttf"), 20) == nullptr; }, "absent.ttf"},
        {"a .fnt given as TrueType font", [&] { return eng::Label::createTTF("x", malformed, 20) == nullptr; },
         "broken.fnt"},
        {"missing .fnt", [&] { return eng::Label::createBMFont(dir.file("absent.fnt"), "x") == nullptr; },
         "absent.fnt"},
        {"malformed .fnt", [&] { return eng::Label::createBMFont(malformed, "x") == nullptr; }, "broken.fnt"},
        {"a TrueType font given as .fnt", [&] { return eng::Label::createBMFont(font, "x") == nullptr; },
         "Quicksand-Regular.ttf"},
        {".fnt whose page is missing", [&] { return eng::Label::createBMFont(pageless, "x") == nullptr; },
         "absent-page.png"},
    };
    for (const Case& c : cases) {
        // Capturing anew for each case keeps one factory's output out of the next case's count.
        testing::internal::CaptureStderr();
        const bool wasNull = c.createsNull();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(wasNull) << c.name;
        // Zero newlines would mean a silent failure; two could mean that nested loaders, such as a
        // font and its page texture, both reported it.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << c.name << ":\n" << err;
        EXPECT_NE(err.find(c.named), std::string::npos) << c.name << ":\n" << err;
    }
}

TEST_F(MissingAssetTest, MissingFrameGivesAnEmptySpriteThatDrawsNothing) {
    testing::internal::CaptureStderr();
    eng::Sprite* sprite = eng::Sprite::createWithSpriteFrame(nullptr);
    const std::string err = testing::internal::GetCapturedStderr();
    // The lines below dereference the sprite, so a null has to end the test here.
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(sprite->contentSize(), (eng::Size{0, 0}));
    renderer().beginFrame();
    sprite->visit(renderer(), eng::AffineTransform::identity());
    renderer().endFrame();
    EXPECT_EQ(renderer().drawCallsLastFrame(), 0u);
}

} // namespace
