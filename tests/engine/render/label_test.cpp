/*
 * Checks the size, rasterising and placing of text labels, from a TrueType face and from a small
 * bitmap font written by the tests. Sizes are read from contentSize after a label is created,
 * given another string or visited at a new scale. Placement is checked by drawing the label
 * through the fixture's frame helper and probing colours in a screenshot. The bitmap font's
 * metrics are pixels at twice the logical size, so the expected boxes are half the written values.
 */
#include "engine/render/render_test_support.h"

#include "engine/render/Label.h"

#include <fstream>
#include <string>

namespace {

using rtest::Rgb;

const std::string kFont = std::string(MIRRAPEL_TEST_DATA_DIR) + "/fonts/Quicksand-Regular.ttf";

class LabelTest : public rtest::HeadlessTest {
protected:
    void drawTree(eng::Node* root) {
        window_->prepareFrame();
        renderer().beginFrame();
        root->visit(renderer(), eng::AffineTransform::identity());
        renderer().endFrame();
        window_->present();
    }
    // Gives -1 when no label could be made, which keeps that case apart from empty text, whose
    // width is 0.
    float widthOf(const std::string& text, float size = 32) {
        eng::Label* l = eng::Label::createTTF(text, kFont, size);
        return l ? l->contentSize().width : -1;
    }
};

TEST_F(LabelTest, TrueTypeContentSizeFollowsTheText) {
    eng::Label* label = eng::Label::createTTF("Hello", kFont, 32);
    ASSERT_NE(label, nullptr);
    const eng::Size hello = label->contentSize();
    EXPECT_GT(hello.width, 40);
    EXPECT_LT(hello.width, 140);
    EXPECT_GE(hello.height, 32);
    EXPECT_LT(hello.height, 56);

    label->setString("Hello, world");
    EXPECT_GT(label->contentSize().width, hello.width);
    // The height comes from the line, not from the letters in it: the comma reaches below the
    // baseline, yet the height stays the same.
    EXPECT_FLOAT_EQ(label->contentSize().height, hello.height);
    EXPECT_EQ(label->string(), "Hello, world");

    label->setString("one\ntwo");
    // 1.8 rather than 2 leaves room for a line spacing that differs from the height of a single
    // line.
    EXPECT_GT(label->contentSize().height, 1.8f * hello.height);

    label->setString("");
    EXPECT_EQ(label->contentSize().width, 0);

    // A fixed box stays whatever the text.
    eng::Label* boxed = eng::Label::createTTF("x", kFont, 24, {300, 80}, eng::TextAlign::Center);
    EXPECT_EQ(boxed->contentSize(), (eng::Size{300, 80}));
    boxed->setString("a longer text");
    EXPECT_EQ(boxed->contentSize(), (eng::Size{300, 80}));

    // Twice the text or twice the size gives only about twice the width, since advances may be
    // rounded to pixels at each size; hence the tolerances.
    EXPECT_NEAR(widthOf("WW", 64), 2 * widthOf("W", 64), 2.0f);
    EXPECT_NEAR(widthOf("Score", 64), 2 * widthOf("Score", 32), 4.0f);
}

TEST_F(LabelTest, TrueTypeSkipsMissingGlyphsAndReadsStrayBytesAsLatin1) {
    // The literal is split because a hex escape takes in all hex digits that follow it: written
    // together, \x80B would be read as one escape.
    EXPECT_FLOAT_EQ(widthOf("A\xE4\xB8\x80"
                            "B"),
                    widthOf("AB"));                              // U+4E00 is not in the face
    EXPECT_FLOAT_EQ(widthOf("caf\xE9"), widthOf("caf\xC3\xA9")); // Latin-1 e-acute
    // Rules out that the two spellings above are equally wide merely because the letter was
    // skipped in both.
    EXPECT_GT(widthOf("caf\xE9"), widthOf("caf"));
}

TEST_F(LabelTest, TrueTypeIsRasterisedAtTheWindowScale) {
    eng::Label* label = eng::Label::createTTF("Crisp", kFont, 30);
    ASSERT_NE(label, nullptr);
    EXPECT_FLOAT_EQ(label->rasterScale(), 1.0f);
    const eng::Size atOne = label->contentSize();

    // A window 2.5 times the logical screen: the text is made again at 2.5
    // pixels per unit and keeps (almost) its logical size.
    renderer().setViewport({1280, 768}, {0, 0, 3200, 1920}, 2.5f);
    // No window calls are needed, as only the label's measurements are read, not a picture. The
    // label meets the new scale when it is visited, so the checks come after that.
    renderer().beginFrame();
    label->visit(renderer(), eng::AffineTransform::identity());
    renderer().endFrame();
    EXPECT_FLOAT_EQ(label->rasterScale(), 2.5f);
    EXPECT_NEAR(label->contentSize().width, atOne.width, 2.0f);
    EXPECT_NEAR(label->contentSize().height, atOne.height, 1.0f);
}

TEST_F(LabelTest, TrueTypeDrawsAlignedTextAndAShadow) {
    // Right-aligned in a wide box: ink only in the box's right part.
    eng::Label* label = eng::Label::createTTF("IIII", kFont, 40, {600, 60}, eng::TextAlign::Right);
    label->setAnchorPoint({0, 0});
    label->setPosition(100, 300);
    // With y up, (6, -6) puts the shadow to the right of the letters and below them.
    label->enableShadow({255, 0, 0, 255}, {6, -6});
    drawTree(label);
    const auto shot = shoot();
    int whiteLeft = 0, whiteRight = 0, red = 0;
    // Starts 10 units under the box, whose lower edge is at y = 300, to take in the shadow that
    // falls 6 lower. The columns run over the box, 100 to 700, and 400 is its middle.
    for (int y = 290; y < 360; ++y) {
        for (int x = 100; x < 700; ++x) {
            const Rgb c = shot->at(static_cast<float>(x), static_cast<float>(y));
            // The thresholds leave out the darker blended pixels at glyph edges, so the counts
            // rest on solid text and solid shadow.
            if (c.r > 200 && c.g > 200 && c.b > 200) (x < 400 ? whiteLeft : whiteRight)++;
            if (c.r > 200 && c.g < 60 && c.b < 60) ++red;
        }
    }
    EXPECT_EQ(whiteLeft, 0);
    EXPECT_GT(whiteRight, 100);
    EXPECT_GT(red, 50); // the shadow peeks out right and below
}

// A two-glyph bitmap font written next to the test: page 64 x 64 pixels, the
// glyphs white boxes. Metrics are pixels at 2x.
struct BitmapFont {
    // Must stay declared before fnt: members are initialised in declaration order, and fnt asks
    // dir for its path.
    TempDir dir;
    std::string fnt = dir.file("digits.fnt");
    BitmapFont() {
        // The stream is a temporary that closes at the end of this statement, so the description
        // is written out before a label reads it.
        std::ofstream(fnt) << "info face=\"Test\" size=32\n"
                              "common lineHeight=40 base=32 scaleW=64 scaleH=64 pages=1\n"
                              "page id=0 file=\"digits.png\"\n"
                              "chars count=2\n"
                              "char id=65 x=0 y=0 width=20 height=30 xoffset=2 yoffset=8 "
                              "xadvance=24 page=0 chnl=15\n"
                              "char id=66 x=20 y=0 width=20 height=30 xoffset=0 yoffset=8 "
                              "xadvance=22 page=0 chnl=15\n"
                              "kerning first=65 second=66 amount=-4\n";
        // One white area of 40 x 30 holds both glyph boxes side by side, A in columns 0 to 19 and
        // B in 20 to 39; the rest is transparent.
        SDL_Surface* page = rtest::makeSurface(64, 64, [](int x, int y) {
            return (x < 40 && y < 30) ? SDL_Color{255, 255, 255, 255} : SDL_Color{0, 0, 0, 0};
        });
        // The name has to match the page record above, which gives it without a folder.
        IMG_SavePNG(page, dir.file("digits.png").c_str());
        SDL_FreeSurface(page);
    }
};

TEST_F(LabelTest, BitmapFontBoxFromTheMetricsAtHalfScale) {
    BitmapFont font;
    struct Case {
        const char* name;
        const char* text;
        eng::Size size;
    };
    // For "AB" the pixels are 24 - 4 + 22 = 42, so 21 units. "AZB" is just as wide because kerning
    // still joins A and B across the skipped glyph. Empty text keeps the height of one line, 40 /
    // 2 = 20.
    const Case cases[] = {
        {"one glyph: its advance", "A", {12, 20}},
        {"kerning pulls B closer", "AB", {21, 20}},
        {"missing glyph skipped", "AZB", {21, 20}},
        {"two lines", "A\nAB", {21, 40}},
        {"empty", "", {0, 20}},
    };
    for (const Case& c : cases) {
        eng::Label* label = eng::Label::createBMFont(font.fnt, c.text);
        ASSERT_NE(label, nullptr) << c.name;
        EXPECT_EQ(label->contentSize(), c.size) << c.name;
    }
    eng::Label* label = eng::Label::createBMFont(font.fnt, "A");
    label->setString("ABAB");
    // A 12, kern -2, B 11, A 12 (no B-A pair), kern -2, B 11.
    EXPECT_FLOAT_EQ(label->contentSize().width, 42);
}

TEST_F(LabelTest, BitmapFontGlyphsSitWhereTheMetricsPutThem) {
    BitmapFont font;
    eng::Label* label = eng::Label::createBMFont(font.fnt, "A\nA", eng::TextAlign::Left);
    ASSERT_NE(label, nullptr);
    label->setAnchorPoint({0, 0});
    label->setPosition(100, 100);
    // Cancels the half scale, so one font pixel covers one screen pixel.
    label->setScale(2); // box 24 x 80 on screen
    drawTree(label);
    const auto shot = shoot();
    // Lower line's glyph: x 102..122, y from 100 + 2 * (20 - 4 - 15) = 102 up to 132.
    struct Probe {
        const char* where;
        float x, y;
        bool ink;
    };
    // The upper line sits 20 units higher, 40 on screen, so its glyph covers y 142 to 172. The
    // xoffset of 2 font pixels leaves x 100 to 102 empty.
    const Probe probes[] = {
        {"lower glyph, bottom", 112, 104, true},    {"below the lower glyph", 112, 101, false},
        {"lower glyph, top", 112, 130, true},       {"between the lines", 112, 134, false},
        {"left of the xoffset", 101, 115, false},   {"upper glyph", 112, 150, true},
        {"above the upper glyph", 112, 174, false},
    };
    for (const Probe& p : probes) {
        const Rgb c = shot->at(p.x, p.y);
        EXPECT_EQ(c.r > 128, p.ink) << p.where << ": " << c;
    }
}

TEST_F(LabelTest, BitmapFontAlignsLinesInTheWidestLine) {
    BitmapFont font;
    // The glyph of A covers units 1 to 11 of its line. Centred, that becomes 5.5 to 15.5, so 10.5
    // hits ink and 3 is empty; the table doubles these for the scale of 2 and adds the label's
    // left edge, 100.
    struct Case {
        eng::TextAlign align;
        float inkX; // a point inside the short first line's glyph
        float emptyX;
    };
    // Lines "A" (12 wide) over "AB" (21): the short line shifts by 0, 4.5, 9.
    const Case cases[] = {
        {eng::TextAlign::Left, 100 + 2 * 6, 100 + 2 * 15},
        {eng::TextAlign::Center, 100 + 2 * 10.5f, 100 + 2 * 3},
        {eng::TextAlign::Right, 100 + 2 * 15, 100 + 2 * 4},
    };
    for (const Case& c : cases) {
        eng::Label* label = eng::Label::createBMFont(font.fnt, "A\nAB", c.align);
        label->setAnchorPoint({0, 0});
        label->setPosition(100, 100);
        label->setScale(2);
        drawTree(label);
        const auto shot = shoot();
        // The first line is the upper one: its glyph spans y 142..172.
        EXPECT_GT(shot->at(c.inkX, 156).r, 128) << static_cast<int>(c.align);
        EXPECT_LT(shot->at(c.emptyX, 156).r, 128) << static_cast<int>(c.align);
    }
}

} // namespace
