/*
 * Feeds eng::parseBMFont font descriptions held in string literals, so no font file has to exist
 * on disk. One well-formed sample is checked value by value and later serves as the seed for
 * damaged inputs, while two tables hold small variants that must be accepted or refused. The
 * result tests true on success; on failure the reason comes back through the optional second
 * argument. The tests share only the constant sample, so they can run in any order.
 */
#include "engine/render/BMFont.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The expected values in the first test come from this text, so the two change together. It has a
// space inside a file name, runs of padding between keys, a negative offset, a second page and a
// glyph outside ASCII.
constexpr const char* kGood =
    "info face=\"Sample Rounded\" size=32 bold=0 italic=0 charset=\"\" unicode=1 "
    "stretchH=100 smooth=1 aa=1 padding=0,0,0,0 spacing=1,1\n"
    "common lineHeight=40 base=31 scaleW=256 scaleH=128 pages=2 packed=0\n"
    "page id=0 file=\"digits 0.png\"\n"
    "page id=1 file=\"digits_1.png\"\n"
    "chars count=3\n"
    "char id=48   x=2     y=4     width=18    height=26    xoffset=1     yoffset=5    "
    "xadvance=20    page=0  chnl=15\n"
    "char id=49 x=22 y=4 width=10 height=26 xoffset=-2 yoffset=5 xadvance=12 page=1 chnl=15\n"
    "char id=233 x=40 y=4 width=16 height=30 xoffset=0 yoffset=1 xadvance=18 page=0 chnl=15\n"
    "kernings count=1\n"
    "kerning first=48 second=49 amount=-3\n";

TEST(BMFontParser, ReadsEveryRecordOfAWellFormedFile) {
    std::string error;
    const auto font = eng::parseBMFont(kGood, &error);
    ASSERT_TRUE(font) << error;
    EXPECT_EQ(font->face, "Sample Rounded");
    EXPECT_EQ(font->size, 32);
    EXPECT_EQ(font->lineHeight, 40);
    EXPECT_EQ(font->base, 31);
    EXPECT_EQ(font->scaleW, 256);
    EXPECT_EQ(font->scaleH, 128);
    // Asserted rather than expected, because indexing a shorter vector below would be undefined
    // behaviour.
    ASSERT_EQ(font->pages.size(), 2u);
    EXPECT_EQ(font->pages[0], "digits 0.png"); // quoted value keeps its space
    EXPECT_EQ(font->pages[1], "digits_1.png");
    ASSERT_EQ(font->glyphs.size(), 3u);
    // U'1' is id 49, the glyph with xoffset=-2 on page 1, so a lost sign or a page left at 0 shows
    // up here.
    const eng::BMFontGlyph& one = font->glyphs.at(U'1');
    EXPECT_EQ(one.x, 22);
    EXPECT_EQ(one.y, 4);
    EXPECT_EQ(one.width, 10);
    EXPECT_EQ(one.height, 26);
    EXPECT_EQ(one.xoffset, -2);
    EXPECT_EQ(one.yoffset, 5);
    EXPECT_EQ(one.xadvance, 12);
    EXPECT_EQ(one.page, 1);
    // Glyphs are keyed by code point: id=233 is 0xE9.
    EXPECT_TRUE(font->glyphs.count(U'\u00e9'));
    EXPECT_EQ(font->kerningAmount(U'0', U'1'), -3);
    // Kerning pairs are ordered: only 48 then 49 has a record, and a pair without one yields 0.
    EXPECT_EQ(font->kerningAmount(U'1', U'0'), 0);
}

TEST(BMFontParser, ToleratesWhatRealToolsWrite) {
    struct Case {
        const char* name;
        std::string text;
    };
    const std::string common = "common lineHeight=20 base=16 scaleW=64 scaleH=64 pages=1\n"
                               "page id=0 file=\"p.png\"\n";
    // Every row must define id 65 with xadvance=6, since the loop checks just that glyph. The rows
    // also fix what is optional: xoffset, yoffset, page and chnl may be missing, a declared count
    // of 99 may precede a single glyph, and a glyph may be 0 by 0.
    const Case cases[] = {
        {"windows line ends", "info face=\"A\" size=10\r\n"
                              "common lineHeight=20 base=16 scaleW=64 scaleH=64 pages=1\r\n"
                              "page id=0 file=\"p.png\"\r\n"
                              "char id=65 x=0 y=0 width=5 height=5 xoffset=0 yoffset=0 "
                              "xadvance=6 page=0 chnl=15\r\n"},
        {"no info line, no trailing newline", common + "char id=65 x=0 y=0 width=5 height=5 xadvance=6"},
        {"unknown tags and keys", common + "extra foo=1 bar\n"
                                           "char id=65 x=0 y=0 width=5 height=5 xoffset=0 "
                                           "yoffset=0 xadvance=6 page=0 chnl=15 letter=\"A\"\n"},
        {"count that does not match", common + "chars count=99\n"
                                               "char id=65 x=0 y=0 width=5 height=5 "
                                               "xadvance=6\n"},
        {"blank lines and tabs", "\n\n" + common +
                                     "\tchar\tid=65 x=0 y=0 width=0 height=0 "
                                     "xadvance=6\n\n"},
    };
    for (const Case& c : cases) {
        std::string error;
        const auto font = eng::parseBMFont(c.text, &error);
        ASSERT_TRUE(font) << c.name << ": " << error;
        // Stops before at(), which would throw on a missing glyph.
        ASSERT_TRUE(font->glyphs.count(U'A')) << c.name;
        EXPECT_EQ(font->glyphs.at(U'A').xadvance, 6) << c.name;
    }
}

TEST(BMFontParser, RefusesMalformedFilesWithTheLine) {
    struct Case {
        const char* name;
        std::string text;
        const char* reasonPart;
    };
    const std::string common = "common lineHeight=20 base=16 scaleW=64 scaleH=64 pages=1\n"
                               "page id=0 file=\"p.png\"\n";
    // A valid glyph, added after a fault so that the row cannot fail merely for having no
    // characters.
    const std::string glyph = "char id=65 x=0 y=0 width=5 height=5 xadvance=6 page=0\n";
    // Each row's last field is a fragment of the expected message. Edges are judged by position
    // plus size: x=60 with width 5 reaches 65 on a 64 wide page, and y=64 with height 1 reaches 65
    // as well. With pages=1 the sole valid page id is 0; with pages=2 both 0 and 1 need a file.
    const Case cases[] = {
        {"empty", "", "no common line"},
        {"only info", "info face=\"A\" size=10\n", "no common line"},
        {"no glyphs", common, "no characters"},
        {"zero line height",
         "common lineHeight=0 base=16 scaleW=64 scaleH=64 pages=1\npage id=0 file=\"p.png\"\n" + glyph, "lineHeight"},
        {"missing lineHeight", "common base=16 scaleW=64 scaleH=64 pages=1\n", "lineHeight"},
        {"letters in a number", common + "char id=65 x=1a y=0 width=5 height=5 xadvance=6\n", "bad number for x"},
        {"a list where a number goes",
         common + "char id=65 x=1,2 y=0 width=5 height=5 "
                  "xadvance=6\n",
         "bad number for x"},
        {"number out of range", common + "char id=65 x=99999999999 y=0 width=5 height=5 xadvance=6\n", "bad number"},
        {"page id out of range", common + "page id=1 file=\"q.png\"\n" + glyph, "page id out of range"},
        {"page without a file",
         "common lineHeight=20 base=16 scaleW=64 scaleH=64 pages=2\npage id=0 file=\"p.png\"\n" + glyph,
         "page 1 has no file"},
        {"glyph on a missing page", common + "char id=65 x=0 y=0 width=5 height=5 xadvance=6 page=3\n",
         "missing page"},
        {"unclosed quote",
         "common lineHeight=20 base=16 scaleW=64 scaleH=64 pages=1\n"
         "page id=0 file=\"p.png\n" +
             glyph,
         "unclosed quote"},
        {"negative size", common + "char id=65 x=0 y=0 width=-5 height=5 xadvance=6\n", "negative"},
        {"missing advance", common + "char id=65 x=0 y=0 width=5 height=5\n", "xadvance"},
        {"page before common", "page id=0 file=\"p.png\"\n" + common + glyph, "page before common"},
        {"too many pages", "common lineHeight=20 base=16 scaleW=64 scaleH=64 pages=65\n", "page count"},
        {"glyph past the page's right edge", common + "char id=65 x=60 y=0 width=5 height=5 xadvance=6\n",
         "outside its page"},
        {"glyph past the page's bottom edge", common + "char id=65 x=0 y=64 width=5 height=1 xadvance=6\n",
         "outside its page"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(eng::parseBMFont(c.text, &error)) << c.name;
        EXPECT_NE(error.find(c.reasonPart), std::string::npos) << c.name << ": got \"" << error << "\"";
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. Even empty input must report a line.
        EXPECT_EQ(error.rfind("line ", 0), 0u) << c.name << ": " << error;
    }
}

TEST(BMFontParser, SurvivesArbitraryBytes) {
    // Truncations and byte flips of a good file: each parses or fails, never crashes.
    const std::string good = kGood;
    // The first cut is 0, which parses an empty string. Staying below size() also keeps the index
    // used for the flip in range.
    for (std::size_t cut = 0; cut < good.size(); cut += 7) {
        (void)eng::parseBMFont(good.substr(0, cut));
        std::string flipped = good;
        // XOR with a nonzero value always changes the byte; the leading 'i' (0x69) becomes '3'
        // (0x33), for example.
        flipped[cut] = static_cast<char>(flipped[cut] ^ 0x5A);
        (void)eng::parseBMFont(flipped);
    }
    // The count constructor is needed for real zero bytes, as a literal would end at its first
    // null.
    std::string zeros(64, '\0');
    EXPECT_FALSE(eng::parseBMFont(zeros));
}

} // namespace
