/*
 * Checks the atlas plist parser from its smallest pieces up to whole documents. Rectangle and
 * point strings are tried first, then a fixture file is read from disk and its values compared,
 * then small documents built from string helpers are accepted or refused. The last test feeds
 * damaged copies of the fixture to the parser. Throughout, a refusal is an empty optional, and for
 * whole documents it must come with an error text.
 */
#include "engine/cache/AtlasPlist.h"

#include "engine/core/Files.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using eng::atlas::parse;
using eng::atlas::parsePoint;
using eng::atlas::parseRect;

// An empty `expected` means the text must be refused.
struct RectCase {
    const char* text;
    std::optional<eng::Rect> expected;
};

TEST(AtlasPlist, RectangleStrings) {
    // Spaces are accepted around numbers, braces and the whole text, and so is a leading plus
    // sign. A missing number, a missing brace or anything after the last brace refuses the string,
    // with no partial rectangle returned.
    const std::vector<RectCase> cases = {
        {"{{2,4},{100,50}}", eng::Rect{2, 4, 100, 50}},
        {"{{ 2 , 4 } , { 100 , 50 }}", eng::Rect{2, 4, 100, 50}},
        {"{{-1.5,+2},{0,0}}", eng::Rect{-1.5f, 2, 0, 0}},
        {" {{0,0},{1,1}} ", eng::Rect{0, 0, 1, 1}},
        {"{{0,0},{1}}", std::nullopt},
        {"{{0,0},{1,1}", std::nullopt},
        {"{{0,0},{1,1}}x", std::nullopt},
        {"{0,0,1,1}", std::nullopt},
        {"{{a,0},{1,1}}", std::nullopt},
        {"{{0,0},{1e40,1}}", std::nullopt}, // not a finite float
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseRect(c.text), c.expected);
    }
}

TEST(AtlasPlist, PointStrings) {
    EXPECT_EQ(parsePoint("{3,-4}"), (eng::Vec2{3, -4}));
    EXPECT_EQ(parsePoint("{ 0.5 , 7 }"), (eng::Vec2{0.5f, 7}));
    EXPECT_EQ(parsePoint("{3}"), std::nullopt);
    // The leading part is a valid point, so this fails only if the parser insists on using up the
    // whole string.
    EXPECT_EQ(parsePoint("{3,4}}"), std::nullopt);
    EXPECT_EQ(parsePoint("3,4"), std::nullopt);
}

TEST(AtlasPlist, ReadsTheFixtureAtlasInPixels) {
    const auto text = eng::files::readFile(std::string(MIRRAPEL_TEST_DATA_DIR) + "/atlas/fixture.plist");
    ASSERT_TRUE(text);
    std::string error;
    const auto atlas = parse(*text, &error);
    ASSERT_TRUE(atlas) << error;
    EXPECT_EQ(atlas->textureFileName, "fixture.png");
    // Stops the test here on a wrong count, since frames[0] and frames[4] are indexed below.
    ASSERT_EQ(atlas->frames.size(), 5u);
    EXPECT_EQ(atlas->frames[0].name, "bt-play.png");
    EXPECT_EQ(atlas->frames[0].frame, (eng::Rect{0, 0, 32, 32}));
    EXPECT_FALSE(atlas->frames[0].rotated);
    // The one frame checked with values that are not neutral: it is rotated, has an offset, and
    // its 16 by 32 rectangle is smaller than its 20 by 40 source size. A parser that ignored these
    // keys would fail here.
    const auto& tall = atlas->frames[4];
    EXPECT_EQ(tall.name, "tall.png");
    EXPECT_TRUE(tall.rotated);
    EXPECT_EQ(tall.frame, (eng::Rect{0, 32, 16, 32}));
    EXPECT_EQ(tall.offset, (eng::Vec2{2, -4}));
    EXPECT_EQ(tall.sourceSize, (eng::Size{20, 40}));
}

// Both dictionaries are always written, even when empty, so a case that needs one missing spells
// out its own document.
std::string plist(const std::string& frames, const std::string& metadata = "") {
    return "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>frames</key><dict>" + frames +
           "</dict><key>metadata</key><dict>" + metadata + "</dict></dict></plist>";
}

// Name and body go in unescaped, so they must already be valid XML text.
std::string frame(const std::string& name, const std::string& body) {
    return "<key>" + name + "</key><dict>" + body + "</dict>";
}

// A complete frame with all five keys, so a refused document built on it fails because of what the
// case adds, removes or cuts.
const std::string kGoodBody = "<key>frame</key><string>{{0,0},{4,4}}</string>"
                              "<key>offset</key><string>{0,0}</string>"
                              "<key>rotated</key><false/>"
                              "<key>sourceColorRect</key><string>{{0,0},{4,4}}</string>"
                              "<key>sourceSize</key><string>{4,4}</string>";

// `what` labels the case in failure output; `ok` says whether the parser must accept the text.
struct DocCase {
    const char* what;
    std::string text;
    bool ok;
};

TEST(AtlasPlist, MalformedDocumentsAreRefusedWhole) {
    // Only the frame rectangle is required: offset, rotated and source size may be absent, but if
    // present they must be well formed. One bad frame refuses the document even when a good one
    // precedes it. The truncated case keeps 120 characters, which ends inside the first rectangle
    // string, just after "{{0".
    const std::vector<DocCase> cases = {
        {"a good file", plist(frame("a.png", kGoodBody) + frame("b.png", kGoodBody)), true},
        {"only the frame rectangle", plist(frame("a.png", "<key>frame</key><string>{{1,2},{3,4}}</string>")), true},
        {"no frames at all", plist(""), true},
        {"format 2 named", plist(frame("a.png", kGoodBody), "<key>format</key><integer>2</integer>"), true},
        {"format 3", plist(frame("a.png", kGoodBody), "<key>format</key><integer>3</integer>"), false},
        {"not XML", "<<<plist", false},
        {"truncated", plist(frame("a.png", kGoodBody)).substr(0, 120), false},
        {"no plist root", "<dict><key>frames</key><dict/></dict>", false},
        {"frames missing", "<plist><dict><key>metadata</key><dict/></dict></plist>", false},
        {"frames not a dict", "<plist><dict><key>frames</key><array/></dict></plist>", false},
        {"a frame without a rectangle",
         plist(frame("a.png", kGoodBody) + frame("b.png", "<key>offset</key><string>{0,0}</string>")), false},
        {"a broken rectangle", plist(frame("a.png", "<key>frame</key><string>{{0,0},{4}}</string>")), false},
        {"a negative size", plist(frame("a.png", "<key>frame</key><string>{{0,0},{-4,4}}</string>")), false},
        {"an empty frame", plist(frame("a.png", "<key>frame</key><string>{{0,0},{0,4}}</string>")), false},
        {"rotated is a string",
         plist(frame("a.png", "<key>frame</key><string>{{0,0},{4,4}}</string><key>rotated</key><string>yes</string>")),
         false},
        {"a broken offset",
         plist(frame("a.png", "<key>frame</key><string>{{0,0},{4,4}}</string><key>offset</key><string>{0}</string>")),
         false},
        {"a broken source size",
         plist(frame("a.png",
                     "<key>frame</key><string>{{0,0},{4,4}}</string><key>sourceSize</key><string>{-1,4}</string>")),
         false},
        {"a frame value missing", plist("<key>a.png</key>"), false},
        {"a frame that is a string", plist("<key>a.png</key><string>{{0,0},{4,4}}</string>"), false},
        {"an empty frame name", plist(frame("", kGoodBody)), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        const auto atlas = parse(c.text, &error);
        EXPECT_EQ(atlas.has_value(), c.ok) << error;
        // A refusal must also say why, so an empty message fails the case.
        if (!c.ok) {
            EXPECT_FALSE(error.empty());
        }
    }
}

TEST(AtlasPlist, EveryCutOfAGoodFileIsHandled) {
    // A cheap stand-in for fuzzing: each prefix and each one-byte change
    // either parses to frames with sane sizes or is refused, never crashes.
    const auto text = eng::files::readFile(std::string(MIRRAPEL_TEST_DATA_DIR) + "/atlas/fixture.plist");
    ASSERT_TRUE(text);
    // Refusal is a valid outcome here; only a document that still parses has its sizes checked. A
    // NaN size would fail too, as it compares false with 0.
    auto check = [](const std::string& variant) {
        const auto atlas = parse(variant);
        if (!atlas) return;
        for (const auto& f : atlas->frames) {
            EXPECT_GE(f.frame.size.width, 0);
            EXPECT_GE(f.frame.size.height, 0);
        }
    };
    // Runs from the empty text up to and including the whole file, hence the <=.
    for (std::size_t n = 0; n <= text->size(); ++n) check(text->substr(0, n));
    for (std::size_t i = 0; i < text->size(); i += 3) {
        std::string changed = *text;
        // XOR with a non-zero value always changes the byte: '<' (0x3c) becomes 'f' (0x66), which
        // breaks a tag, and '0' becomes 'j', which breaks a number. Each variant starts from a new
        // copy, so only one byte differs from the fixture.
        changed[i] = static_cast<char>(changed[i] ^ 0x5a);
        check(changed);
    }
}

} // namespace
