// The submission protocol against a real server on loopback: the game's
// body, ranks, never-lowered bests, refusals, restarts.

#include "ServerFixture.h"

#include "server/hscore/PlayerToken.h"

#include <rapidjson/document.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace hscore::testing {
namespace {

// The members of a 200 answer, checked for their JSON types on the way.
struct Parsed {
    std::string info;
    // The -1 stays when the answer cannot be read, so a comparison with a real version or rank
    // fails.
    int version = -1;
    int rank = -1;
    std::string gift;
    std::string page;
};

// Problems are recorded with EXPECT, since the ASSERT macros only work in functions returning
// void. The caller gets whatever was read, with defaults for the rest.
Parsed parseAnswer(const httplib::Result& res) {
    Parsed out;
    EXPECT_TRUE(res);
    if (!res) return out;
    EXPECT_EQ(res->status, 200) << res->body;
    EXPECT_EQ(res->get_header_value("Content-Type"), "application/json; charset=utf-8");
    rapidjson::Document doc;
    doc.Parse(res->body.c_str());
    EXPECT_FALSE(doc.HasParseError()) << res->body;
    // RapidJSON's member lookup requires an object, so anything else must leave before the lambdas
    // run.
    if (doc.HasParseError() || !doc.IsObject()) return out;
    // The presence check comes first because indexing a missing member trips an assertion in
    // RapidJSON. A missing or mistyped member is reported by name and read as an empty string.
    const auto string = [&doc](const char* name) {
        EXPECT_TRUE(doc.HasMember(name) && doc[name].IsString()) << name;
        return doc.HasMember(name) && doc[name].IsString() ? std::string(doc[name].GetString()) : std::string();
    };
    // IsInt rejects numbers in quotes, fractions and values beyond 32 bits, all of which read as
    // -1.
    const auto integer = [&doc](const char* name) {
        EXPECT_TRUE(doc.HasMember(name) && doc[name].IsInt()) << name;
        return doc.HasMember(name) && doc[name].IsInt() ? doc[name].GetInt() : -1;
    };
    out.info = string("I");
    out.version = integer("V");
    out.rank = integer("R");
    out.gift = string("Gf");
    out.page = string("L");
    // Together with the five reads above this rules out additional members.
    EXPECT_EQ(doc.MemberCount(), 5u);
    return out;
}

// Takes everything after the marker, so the token has to be the last thing in the link.
std::string tokenOf(const std::string& page) {
    const size_t at = page.find("?me=");
    return at == std::string::npos ? std::string() : page.substr(at + 4);
}

TEST(HscoreProtocol, TheGameBodyGetsEveryMemberBack) {
    Config config;
    // The quotes in the text check that it is escaped in the JSON and comes back intact.
    config.info = "Season 2 starts \"now\"";
    config.newestVersion = 26;
    config.giftUrl = "https://mirrapel.example.org/gift?id=1";
    RunningServer server(config);
    ASSERT_TRUE(server.ok());

    const std::string device = "0123456789abcdef0123456789abcdef";
    const Parsed answer = parseAnswer(server.post(gameBody(device, 1234)));
    EXPECT_EQ(answer.info, config.info);
    EXPECT_EQ(answer.version, 26);
    EXPECT_EQ(answer.rank, 1);
    EXPECT_EQ(answer.gift, config.giftUrl);
    // rfind from position 0 can only match at the start, so this tests for a prefix.
    EXPECT_EQ(answer.page.rfind(server.base() + "/leaderboard?me=", 0), 0u) << answer.page;
    const std::string token = tokenOf(answer.page);
    EXPECT_TRUE(isWellFormedToken(token)) << token;
    // The link may be shared or logged, so it must carry the token and not the device id.
    EXPECT_EQ(answer.page.find(device), std::string::npos);

    // The link the game opens is served.
    const auto page = server.get(answer.page.substr(server.base().size()));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    // The mark appears only if the server recognised the token as a player on the board.
    EXPECT_NE(page->body.find("aria-current"), std::string::npos);
}

TEST(HscoreProtocol, RanksFollowBestScoresAndWhoReachedThemFirst) {
    RunningServer server;
    ASSERT_TRUE(server.ok());
    struct Step {
        std::string device;
        int score;
        int rank;
    };
    // After four steps the order is b 300, c 200, d 200, a 100. Then a's 200 puts it behind c and
    // d, at 4. With 400, c passes b, giving c, b, d, a, and e joins last with 0. The expected rank
    // is that of the device's best, not of the score just sent.
    const std::vector<Step> steps = {
        {"a", 100, 1}, {"b", 300, 1}, {"c", 200, 2}, {"d", 200, 3}, // the same score as c, reached later
        {"a", 200, 4},                                              // a reaches 200 last of the three
        {"d", 50, 3},                                               // lower than d's best: nothing changes
        {"c", 400, 1}, {"b", 300, 2}, // sending the same best again keeps b's place before d
        {"d", 200, 3}, {"e", 0, 5},
    };
    std::map<std::string, std::string> tokens;
    for (const Step& s : steps) {
        const Parsed answer = parseAnswer(server.post(gameBody(s.device, s.score)));
        EXPECT_EQ(answer.rank, s.rank) << s.device << " " << s.score;
        tokens[s.device] = tokenOf(answer.page);
    }
    // The page lists them in the same order.
    const auto page = server.get("/leaderboard");
    ASSERT_TRUE(page);
    size_t at = 0;
    for (const std::string device : {"c", "b", "d", "a", "e"}) {
        // Each search starts where the previous name was found, so a name listed too early is not
        // found and the test fails.
        const size_t found = page->body.find(friendlyName(tokens[device]), at);
        ASSERT_NE(found, std::string::npos) << device;
        at = found;
    }
}

TEST(HscoreProtocol, ALowerScoreNeverLowersTheBest) {
    RunningServer server;
    ASSERT_TRUE(server.ok());
    EXPECT_EQ(parseAnswer(server.post(gameBody("high", 500))).rank, 1);
    // Rank 1 proves little while the device is alone on the board; the next submission is what
    // tells the two bests apart.
    EXPECT_EQ(parseAnswer(server.post(gameBody("high", 10))).rank, 1);
    // Were high's best now 10, the newcomer at 400 would be first.
    EXPECT_EQ(parseAnswer(server.post(gameBody("other", 400))).rank, 2);
    const Parsed again = parseAnswer(server.post(gameBody("high", 0)));
    EXPECT_EQ(again.rank, 1);
    // The token is needed because the sentence with the points describes the player who asks.
    const auto page = server.get("/leaderboard?me=" + tokenOf(again.page));
    ASSERT_TRUE(page);
    EXPECT_NE(page->body.find("with <strong>500</strong> points"), std::string::npos);
}

TEST(HscoreProtocol, BadSubmissionsGetStatus600AndAMessageAndStoreNothing) {
    RunningServer server;
    ASSERT_TRUE(server.ok());
    struct Case {
        std::string body;
        std::string message;
    };
    // 2147483648 is one more than the largest 32-bit int, so it has to be passed as text. The last
    // two bodies, padded by 5000 bytes and by 2 MiB (2 << 20), must get the same answer although
    // their sizes differ widely.
    const std::vector<Case> cases = {
        {"not a form", "Malformed submission."},
        {gameBody("abc", 5, "1234567890123456"), "Unknown game."},
        {gameBody("abc", -5), "Score is out of range."},
        {bodyWithScore("abc", "2147483648"), "Score is out of range."},
        {gameBody("a&b", 5), "Invalid device id."},
        {"Di=abc&Gi=4719053826143970&Gv=25&Gr=1&Dt=0&P=", "Missing member S."},
        {gameBody("abc", 5) + "&pad=" + std::string(5000, 'x'), "Submission too large."},
        {gameBody("abc", 5) + "&pad=" + std::string(2 << 20, 'x'), "Submission too large."},
    };
    for (const Case& c : cases) {
        const auto res = server.post(c.body);
        ASSERT_TRUE(res) << c.message;
        EXPECT_EQ(res->status, 600) << c.message;
        EXPECT_EQ(res->body, c.message);
        EXPECT_EQ(res->get_header_value("Content-Type"), "text/plain; charset=utf-8");
    }
    const auto page = server.get("/leaderboard");
    ASSERT_TRUE(page);
    // An empty board shows that none of the refused bodies left a row behind.
    EXPECT_NE(page->body.find("No scores yet"), std::string::npos);
    // The connection is still good after a refusal.
    EXPECT_EQ(parseAnswer(server.post(gameBody("abc", 5))).rank, 1);
}

TEST(HscoreProtocol, OnlyTheKnownGamesAreAccepted) {
    Config config;
    config.gameIds = {"1111222233334444", "5555666677778888"};
    RunningServer server(config);
    ASSERT_TRUE(server.ok());
    EXPECT_EQ(parseAnswer(server.post(gameBody("a", 1, "1111222233334444"))).rank, 1);
    EXPECT_EQ(parseAnswer(server.post(gameBody("b", 2, "5555666677778888"))).rank, 1);
    // Without a third argument gameBody sends its default game id, which the configured list does
    // not contain.
    const auto res = server.post(gameBody("c", 3));
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 600);
    EXPECT_EQ(res->body, "Unknown game.");
}

TEST(HscoreProtocol, BestsAndTokensSurviveARestart) {
    // Declared outside the inner block so that the directory outlives the first server, which is
    // gone before the second opens the same data.
    TempDir data;
    std::string token;
    {
        RunningServer first({}, data.path());
        ASSERT_TRUE(first.ok());
        parseAnswer(first.post(gameBody("keeper", 700)));
        token = tokenOf(parseAnswer(first.post(gameBody("other", 100))).page);
    }
    RunningServer second({}, data.path());
    ASSERT_TRUE(second.ok());
    // A score of 0 cannot raise the stored 100, so the answer shows the old standing: second
    // behind keeper's 700. On an emptied board it would be first.
    const Parsed answer = parseAnswer(second.post(gameBody("other", 0)));
    EXPECT_EQ(answer.rank, 2);
    // An equal token means that links handed out before the restart still lead to the same player.
    EXPECT_EQ(tokenOf(answer.page), token);
    EXPECT_EQ(parseAnswer(second.post(gameBody("keeper", 699))).rank, 1);
}

TEST(HscoreProtocol, ASecondServerCannotTakeAServedPort) {
    RunningServer first;
    ASSERT_TRUE(first.ok());
    // The second server gets a database of its own, so the port is the only thing the two compete
    // for.
    TempDir other;
    auto store = SqliteScoreStore::open(other.file("hscore.db"));
    ASSERT_NE(store, nullptr);
    Config config;
    config.port = first.port();
    config.quiet = true;
    // If the port were shared, as SO_REUSEPORT permits, both would start and the kernel would
    // split new connections between two different boards.
    EXPECT_EQ(HscoreServer::start(config, std::move(store)), nullptr);
    EXPECT_EQ(parseAnswer(first.post(gameBody("still-served", 1))).rank, 1);
}

TEST(HscoreProtocol, OtherMethodsAndPathsAreNotSubmissions) {
    RunningServer server;
    ASSERT_TRUE(server.ok());
    const auto get = server.get("/hscore4");
    ASSERT_TRUE(get);
    // The path exists but takes no GET, hence 405; an unknown path gets 404 below.
    EXPECT_EQ(get->status, 405);
    const auto missing = server.get("/nothing-here");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404);
}

} // namespace
} // namespace hscore::testing
