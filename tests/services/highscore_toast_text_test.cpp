// A status-600 message becomes a toast the player can read and nothing else:
// short, cut on a character, without the characters that hide, reorder or
// forge text, and with broken UTF-8 shown as such.

#include "services/HighscoreExchange.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

TEST(HighscoreToastText, KeepsWhatCanBeReadAndDropsTheRest) {
    struct Case {
        const char* what;
        std::string body, shown;
    };
    const std::string ellipsis = "\xe2\x80\xa6";
    const std::vector<Case> cases = {
        {"plain text", "Server closed for maintenance", "Server closed for maintenance"},
        {"empty", "", ""},
        {"only white space and controls", std::string(" \t\r\n\x01\x7f", 6), ""},
        {"NUL and terminal escapes", std::string("a\0b\x1b[2Jc\x1b]0;t\x07", 14), "ab[2Jc]0;t"},
        {"C1 controls", "x\xc2\x85y\xc2\x9bz", "xyz"},
        {"line breaks and runs of spaces are one space", "one\r\n\ttwo   three  ", "one two three"},
        {"bidirectional overrides, embeddings, isolates and marks",
         "\xe2\x80\xae"
         "abc\xe2\x80\xac \xe2\x81\xa6"
         "d\xe2\x81\xa9 \xe2\x80\x8f"
         "e\xd8\x9c",
         "abc d e"},
        {"byte-order mark", "\xef\xbb\xbfhi", "hi"},
        {"a stray byte", "a\xffz", "a\xef\xbf\xbdz"},
        {"an overlong slash", "a\xc0\xafz", "a\xef\xbf\xbd\xef\xbf\xbdz"},
        {"a surrogate", "a\xed\xa0\x80z", "a\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbdz"},
        {"cut short at the end", "ab\xe2\x82", "ab\xef\xbf\xbd\xef\xbf\xbd"},
        {"kept non-ASCII", "Caf\xc3\xa9 \xf0\x9f\x8e\x89 \xe6\x97\xa5", "Caf\xc3\xa9 \xf0\x9f\x8e\x89 \xe6\x97\xa5"},
        {"exactly the limit is not cut", std::string(200, 'x'), std::string(200, 'x')},
        {"one more is cut with a mark", std::string(201, 'x'), std::string(199, 'x') + ellipsis},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(highscore::toastText(c.body), c.shown);
    }
}

TEST(HighscoreToastText, CutsOnACharacterBoundaryNotAByte) {
    // 300 three-byte characters: a byte cut would split one.
    std::string body;
    for (int i = 0; i < 300; ++i) body += "\xe6\x97\xa5";
    const std::string shown = highscore::toastText(body);
    std::string want;
    for (int i = 0; i < 199; ++i) want += "\xe6\x97\xa5";
    EXPECT_EQ(shown, want + "\xe2\x80\xa6");
    // A space just before the cut does not stand before the mark.
    EXPECT_EQ(highscore::toastText(std::string(199, 'y') + " tail"), std::string(199, 'y') + "\xe2\x80\xa6");
}

} // namespace
