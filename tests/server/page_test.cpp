// The leaderboard page: escaped texts, no identifiers, the own row.

#include "ServerFixture.h"

#include "server/hscore/LeaderboardPage.h"
#include "server/hscore/PlayerToken.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

namespace hscore::testing {
namespace {

// Cuts the token out of the page link in a submit answer: it starts four characters past the start
// of "?me=" and runs to the next double quote. A failed request or an answer without a link gives
// an empty string, and the EXPECT marks the test failed without stopping it.
std::string tokenFrom(const httplib::Result& res) {
    EXPECT_TRUE(res && res->status == 200);
    if (!res) return {};
    const size_t at = res->body.find("?me=");
    const size_t end = res->body.find('"', at);
    return at == std::string::npos ? std::string() : res->body.substr(at + 4, end - at - 4);
}

// Moves on by one character after a match, so overlapping matches would count too.
size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// The data-rank values of the table rows, in document order.
std::vector<int> ranksOf(const std::string& page) {
    std::vector<int> ranks;
    // The raw string needs its own delimiter because the pattern itself contains )" after the
    // digits. [^>]* keeps a match inside one tag, so class and aria-current may stand before
    // data-rank.
    const std::regex row(R"re(<tr[^>]*data-rank="(\d+)")re");
    for (auto it = std::sregex_iterator(page.begin(), page.end(), row); it != std::sregex_iterator(); ++it) {
        ranks.push_back(std::stoi((*it)[1]));
    }
    return ranks;
}

TEST(HtmlEscape, EscapesTheFiveSpecialCharacters) {
    struct Case {
        std::string in;
        std::string out;
    };
    // Text that is already escaped is escaped again, so "&amp;" must come out as "&amp;amp;". The
    // UTF-8 bytes of the last case pass unchanged.
    const std::vector<Case> cases = {
        {"plain text", "plain text"},
        {"<b>&</b>", "&lt;b&gt;&amp;&lt;/b&gt;"},
        {"\"quoted\" 'single'", "&quot;quoted&quot; &#39;single&#39;"},
        {"&amp;", "&amp;amp;"},
        {"gr\xC3\xBC\xC3\x9F", "gr\xC3\xBC\xC3\x9F"},
    };
    for (const Case& c : cases) EXPECT_EQ(htmlEscape(c.in), c.out);
}

TEST(FriendlyName, IsShortStableAndSpreadOverTheLists) {
    const std::regex shape(R"(^[A-Z][a-z]+ [A-Z][a-z]+ [0-9A-F]{2}$)");
    std::set<std::string> names;
    for (int i = 0; i < 2000; ++i) {
        // Key and device ids are constants, so each run checks the same 2000 inputs and the bound
        // on collisions below does not depend on chance.
        const std::string token = deviceToken("fixed test key", "device-" + std::to_string(i));
        const std::string name = friendlyName(token);
        EXPECT_TRUE(std::regex_match(name, shape)) << name;
        EXPECT_LE(name.size(), 24u);
        EXPECT_EQ(name, friendlyName(token));
        names.insert(name);
    }
    // A million combinations: 2000 tokens collide a few times at most.
    EXPECT_GE(names.size(), 1990u);
}

TEST(LeaderboardPage, TextsAreEscapedAndNoIdentifierIsShown) {
    Config config;
    // Holds all five characters that need escaping, in an operator's text rather than a player's.
    config.info = "<script>alert('x')</script> & \"friends\"";
    RunningServer server(config);
    ASSERT_TRUE(server.ok());
    const std::vector<std::string> devices = {"0123456789abcdef0123456789abcdef",
                                              "fedcba9876543210fedcba9876543210", "Device.With-Odd_Chars", "x"};
    std::string token;
    int score = 0;
    // Scores rise by 100 per device and token is overwritten each time, so it ends as that of "x",
    // whose 400 points put it at rank 1.
    for (const std::string& device : devices) token = tokenFrom(server.post(gameBody(device, score += 100)));

    const auto res = server.get("/leaderboard?me=" + token);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->get_header_value("Content-Type"), "text/html; charset=utf-8");
    const std::string& page = res->body;
    EXPECT_NE(page.find("&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt; &amp; &quot;friends&quot;"),
              std::string::npos);
    EXPECT_EQ(page.find("<script"), std::string::npos);
    for (const std::string& device : devices) {
        // The one-letter id is left out because "x" occurs in the page anyway, for one in the info
        // text.
        if (device.size() > 1) {
            EXPECT_EQ(page.find(device), std::string::npos) << device;
        }
    }
    // Names instead, ranks in order, the player's own row marked once.
    EXPECT_EQ(ranksOf(page), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(count(page, "class=\"me\""), 1u);
    EXPECT_NE(page.find("<tr class=\"me\" aria-current=\"true\" data-rank=\"1\">"), std::string::npos);
    EXPECT_NE(page.find(friendlyName(token)), std::string::npos);
    EXPECT_NE(page.find("name=\"viewport\""), std::string::npos);
    EXPECT_EQ(res->get_header_value("Content-Security-Policy"), "default-src 'none'; style-src 'unsafe-inline'");
}

// Below the top, the player's row comes with the two above and below it.
TEST(LeaderboardPage, AnOwnRowBelowTheTopComesAfterItWithItsNeighbours) {
    RunningServer server;
    ASSERT_TRUE(server.ok());
    std::vector<std::string> tokens;
    // Scores fall by one per device, so the device at index i holds rank i + 1.
    for (int i = 0; i < kTopRows + 5; ++i) {
        tokens.push_back(tokenFrom(server.post(gameBody("d" + std::to_string(i), 10000 - i))));
    }
    struct Case {
        int index;             // the device whose page it is
        std::vector<int> tail; // the last ranks listed
        bool gap;
    };
    // Index kTopRows + 4 is the last rank, kTopRows + 5: its two upper neighbours start at
    // kTopRows + 3, which leaves two ranks out and needs the gap. For index kTopRows + 2 the
    // neighbours start at kTopRows + 1, right after the top, so there is none. The last two
    // devices are inside the top and add no rows.
    const std::vector<Case> cases = {
        {kTopRows + 4, {kTopRows + 3, kTopRows + 4, kTopRows + 5}, true},
        {kTopRows + 2, {kTopRows + 3, kTopRows + 4, kTopRows + 5}, false},
        {kTopRows, {kTopRows + 1, kTopRows + 2, kTopRows + 3}, false},
        {kTopRows - 1, {kTopRows - 2, kTopRows - 1, kTopRows}, false},
        {0, {kTopRows - 2, kTopRows - 1, kTopRows}, false},
    };
    for (const Case& c : cases) {
        const auto res = server.get("/leaderboard?me=" + tokens[static_cast<size_t>(c.index)]);
        ASSERT_TRUE(res);
        const std::vector<int> ranks = ranksOf(res->body);
        // Must stop the test here, since end() - 3 below is invalid on a shorter list.
        ASSERT_GE(ranks.size(), 3u);
        EXPECT_EQ(std::vector<int>(ranks.end() - 3, ranks.end()), c.tail) << c.index;
        EXPECT_EQ(ranks.front(), 1);
        EXPECT_EQ(res->body.find("class=\"gap\"") != std::string::npos, c.gap) << c.index;
        EXPECT_NE(res->body.find("aria-current=\"true\" data-rank=\"" + std::to_string(c.index + 1) + "\""),
                  std::string::npos)
            << c.index;
    }
}

TEST(LeaderboardPage, AnUnknownPlayerSeesTheBoardWithANote) {
    RunningServer server;
    ASSERT_TRUE(server.ok());
    const std::string device = "0123456789abcdef0123456789abcdef";
    // Called for its check that the submission was accepted; the token is not needed.
    tokenFrom(server.post(gameBody(device, 42)));
    // The third has the form of a token, 24 hex digits, but belongs to no device. The fourth is
    // the id of the device on the board, which must not work in place of its token.
    const std::vector<std::string> strangers = {"", "zzz", "0123456789abcdef01234567", device, "%3Cscript%3E"};
    for (const std::string& me : strangers) {
        const auto res = server.get("/leaderboard?me=" + me);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200) << me;
        EXPECT_NE(res->body.find("not on this board yet"), std::string::npos) << me;
        EXPECT_EQ(res->body.find("class=\"me\""), std::string::npos) << me;
        EXPECT_EQ(ranksOf(res->body), std::vector<int>{1}) << me;
        EXPECT_EQ(res->body.find("<script"), std::string::npos) << me;
    }
}

} // namespace
} // namespace hscore::testing
