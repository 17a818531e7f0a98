/*
 * Tests conditions such as play.tags.1 == 5: the text is parsed into a path, an operator and a
 * JSON value, the path is resolved in a document, and the two values are compared. holds() chains
 * these steps, so its table checks them together. The remaining tests cover the parser's nesting
 * limit and the conversion of arbitrary bytes into valid UTF-8 text.
 */
#include "app/JsonPath.h"
#include "app/StateDump.h"

#include <gtest/gtest.h>

namespace {

rapidjson::Document parse(const char* text) {
    rapidjson::Document d;
    d.Parse(text);
    EXPECT_FALSE(d.HasParseError());
    return d;
}

bool holds(const rapidjson::Document& root, const std::string& condition) {
    std::string error;
    auto c = parseCondition(condition, error);
    EXPECT_TRUE(c.has_value()) << error;
    return compare(resolvePath(root, c->path), c->op, c->value);
}

TEST(JsonPath, WalksMembersAndIndexes) {
    const auto root = parse(R"({"scene":"play","play":{"tags":[4,5,6],"pointLink":[[3,2],[4,2]],
                                "dialog":null},"menu":null,"data":{"inform":"Hi there"}})");
    struct Case {
        const char* condition;
        bool expected;
    };
    // A path that leads nowhere reads as null: index 3 of three tags, a member of a null, an index
    // that is no number. 5 equals 5.0, "Hi there" sorts before "Hj" because i precedes j, and
    // ordering an array against a number is false, not an error.
    const Case cases[] = {
        {"scene == \"play\"", true},
        {"scene != \"menu\"", true},
        {"play.tags.1 == 5", true},
        {"play.tags.1 == 5.0", true},
        {"play.tags.2 > 5", true},
        {"play.tags.2 >= 7", false},
        {"play.tags.0 < 4", false},
        {"play.tags.0 <= 4", true},
        {"play.pointLink.1.0 == 4", true},
        {"play.pointLink.0 == [3, 2]", true},
        {"play.tags.3 == null", true},
        {"play.dialog == null", true},
        {"play.dialog.type == null", true},
        {"menu.dialog == null", true},
        {"absent.deeper == null", true},
        {"play.tags.x == null", true},
        {"data.inform == \"Hi there\"", true},
        {"data.inform < \"Hj\"", true},
        {"play.tags < 3", false},
    };
    for (const Case& c : cases) EXPECT_EQ(holds(root, c.condition), c.expected) << c.condition;
}

TEST(JsonPath, RefusesValuesNestedDeeperThan64) {
    // nested(2) gives [[]], so the argument is the depth itself: 64 is the last accepted, 65 the
    // first refused.
    const auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    std::string error;
    EXPECT_TRUE(parseCondition("a == " + nested(64), error).has_value()) << error;
    EXPECT_FALSE(parseCondition("a == " + nested(65), error).has_value());
    EXPECT_NE(error.find("deeper than 64"), std::string::npos) << error;
    // Brackets inside a text, escaped quotes included, are no nesting.
    EXPECT_TRUE(parseCondition("a == \"\\\"" + nested(100) + "\"", error).has_value()) << error;
}

TEST(JsonText, InvalidUtf8BytesBecomeLatin1) {
    rapidjson::Document d;
    auto& a = d.GetAllocator();
    struct Case {
        std::string in;
        std::string out;
    };
    // In a broken sequence each byte is converted on its own: C0 AF becomes U+00C0 and U+00AF,
    // four bytes in UTF-8.
    const Case cases[] = {
        {"plain", "plain"},
        {"caf\xC3\xA9", "caf\xC3\xA9"}, // valid UTF-8 stays
        {"caf\xE9", "caf\xC3\xA9"},     // a Latin-1 byte becomes U+00E9
        {"\xFF", "\xC3\xBF"},
        {"\xC0\xAF", "\xC3\x80\xC2\xAF"},             // overlong form is not valid
        {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xC2\x80"}, // surrogate
        {"\xE2\x82", "\xC3\xA2\xC2\x82"},             // cut sequence
    };
    for (const Case& c : cases) {
        const rapidjson::Value v = jsonText(c.in, a);
        EXPECT_EQ(std::string(v.GetString(), v.GetStringLength()), c.out);
    }
}

} // namespace
