/*
 * Checks that lenient decoding turns well-formed UTF-8 into code points and each byte of an
 * invalid sequence into the character with that byte's value, and that sanitising yields the same
 * text as valid UTF-8.
 */
#include "engine/render/Utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(Utf8, InvalidBytesReadAsLatin1) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<char32_t> expected;
    };
    // The last case splits its literal because A is a hex digit and would otherwise be read as
    // part of the escape before it.
    const Case cases[] = {
        {"ascii", "Ab 1", {U'A', U'b', U' ', U'1'}},
        {"two-byte", "\xC3\xA9", {0xE9}},
        {"three-byte", "\xE2\x82\xAC", {0x20AC}},
        {"four-byte", "\xF0\x9F\x90\x9D", {0x1F41D}},
        {"lone Latin-1 byte", "caf\xE9", {U'c', U'a', U'f', 0xE9}},
        {"truncated sequence at the end", "a\xE2\x82", {U'a', 0xE2, 0x82}},
        {"continuation without lead", "\x80x", {0x80, U'x'}},
        {"overlong slash", "\xC0\xAF", {0xC0, 0xAF}},
        {"surrogate", "\xED\xA0\x80", {0xED, 0xA0, 0x80}},
        {"above U+10FFFF", "\xF4\x90\x80\x80", {0xF4, 0x90, 0x80, 0x80}},
        {"lead then ascii",
         "\xC3"
         "A",
         {0xC3, U'A'}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(eng::utf8::decodeLenient(c.bytes), c.expected) << c.name;
        // Sanitised text is valid UTF-8 that decodes to the same characters.
        const std::string clean = eng::utf8::sanitize(c.bytes);
        EXPECT_EQ(eng::utf8::decodeLenient(clean), c.expected) << c.name;
        // A second pass must change nothing: a lone E9 becomes C3 A9, and those two bytes must not
        // be encoded again.
        EXPECT_EQ(eng::utf8::sanitize(clean), clean) << c.name;
    }
}

} // namespace
