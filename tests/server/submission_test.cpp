// Decoding and checking of submission bodies, member by member.

#include "server/hscore/FormBody.h"
#include "server/hscore/Submission.h"
#include "services/HighscoreExchange.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

namespace hscore {
namespace {

// Passed to parseSubmission as the known games. With two entries, a body naming the second shows
// that the search goes past the first.
const std::vector<std::string> kGames = {"4719053826143970", "1111222233334444"};

TEST(PercentDecode, DecodesEscapesAndPlusAndRefusesBrokenEscapes) {
    struct Case {
        std::string in;
        bool ok;
        std::string out;
    };
    // An escape needs two hex digits of either case, so "%2d" and "%2D" both give a hyphen, while
    // "100%" and "%4" end too early. The zero byte is built by length, since a plain "\0" literal
    // would convert to an empty string.
    const std::vector<Case> cases = {
        {"abc", true, "abc"},
        {"a%20b+c", true, "a b c"},
        {"%41%62%2d%2D", true, "Ab--"},
        {"%00", true, std::string(1, '\0')},
        {"100%", false, ""},
        {"%4", false, ""},
        {"%zz", false, ""},
        {"%g0", false, ""},
        {"", true, ""},
    };
    for (const Case& c : cases) {
        const auto decoded = percentDecode(c.in);
        ASSERT_EQ(decoded.has_value(), c.ok) << c.in;
        if (c.ok) {
            EXPECT_EQ(*decoded, c.out) << c.in;
        }
    }
}

TEST(ParseForm, KeepsOrderSkipsEmptyPairsAndNeedsAnEqualsSign) {
    // The doubled and the trailing ampersand add no field, "%31" is decoded to "1", and "c=" stays
    // as a key with an empty value, which leaves three fields.
    const auto fields = parseForm("b=2&&a=%31&c=&");
    ASSERT_TRUE(fields);
    ASSERT_EQ(fields->size(), 3u);
    EXPECT_EQ((*fields)[0].key, "b");
    EXPECT_EQ((*fields)[1].value, "1");
    EXPECT_EQ((*fields)[2].value, "");
    EXPECT_FALSE(parseForm("a=1&b"));
    EXPECT_FALSE(parseForm("a=%x1"));
}

TEST(ParseSubmission, AcceptsTheGameBodyInAnyOrderAndEncoding) {
    struct Case {
        std::string body;
        std::string device;
        int score;
    };
    const std::string id64(64, 'z');
    // Members are judged in decoded form: "%34" completes the game id, "%30" is score 0 and
    // "a%2Eb_c-D%39" becomes "a.b_c-D9". Leading zeros do not matter, so "0007" is 7. The id of 64
    // characters and the number 2147483647 sit at the upper limits.
    const std::vector<Case> cases = {
        {"Di=0123456789abcdef0123456789abcdef&Gi=4719053826143970&Gv=25&Gr=1&Dt=0&S=1234&P=",
         "0123456789abcdef0123456789abcdef", 1234},
        {"P=&S=7&Dt=0&Gr=1&Gv=25&Gi=1111222233334444&Di=abc", "abc", 7},
        {"Di=a%2Eb_c-D%39&Gi=%34719053826143970&Gv=25&Gr=1&Dt=0&S=%30&P=", "a.b_c-D9", 0},
        {"Di=" + id64 + "&Gi=4719053826143970&Gv=1&Gr=1&Dt=0&S=2147483647&P=", id64, 2147483647},
        {"Di=x&Gi=4719053826143970&Gv=2147483647&Gr=1&Dt=0&S=0007&P=&", "x", 7},
    };
    for (const Case& c : cases) {
        const auto parsed = parseSubmission(c.body, kGames);
        const auto* s = std::get_if<Submission>(&parsed);
        // The text after the assertion is evaluated only when it fails, so std::get does not throw
        // for an accepted body.
        ASSERT_NE(s, nullptr) << c.body << " -> " << std::get<Refusal>(parsed).message;
        EXPECT_EQ(s->deviceId, c.device);
        EXPECT_EQ(s->score, c.score);
    }
}

TEST(ParseSubmission, RefusesEveryBadMemberWithAShortMessage) {
    const std::string ok = "Di=abc&Gi=4719053826143970&Gv=25&Gr=1&Dt=0&S=5&P=";
    // Swaps one value in the valid body and leaves the rest alone, so with("Gv", "0") turns
    // "Gv=25" into "Gv=0". The value goes in as written, escapes included. The member must occur
    // in the body, or replace would throw.
    const auto with = [](const std::string& member, const std::string& value) {
        std::string body = "Di=abc&Gi=4719053826143970&Gv=25&Gr=1&Dt=0&S=5&P=";
        const size_t at = body.find(member + "=");
        const size_t end = body.find('&', at);
        // P comes last with no ampersand after it, so its value runs to the end of the body.
        body.replace(at, (end == std::string::npos ? body.size() : end) - at, member + "=" + value);
        return body;
    };
    struct Case {
        std::string body;
        std::string message;
    };
    // A number with too many digits counts as out of range, not as malformed, whatever its sign.
    // "%2B12" decodes to "+12", and a leading plus is refused. The last body shows that size is
    // checked before form: its tail of plain letters has no equals sign and would otherwise be
    // malformed.
    const std::vector<Case> cases = {
        {"", "Missing member Di."},
        {"hello", "Malformed submission."},
        {"Di=abc&Gi", "Malformed submission."},
        {"Di=ab%2", "Malformed submission."},
        {"Di=abc&Gi=4719053826143970&Gv=25&Gr=1&Dt=0&P=", "Missing member S."},
        {"Di=abc&Gi=4719053826143970&Gv=25&Gr=1&Dt=0&S=5", "Missing member P."},
        {ok + "&S=6", "Repeated member S."},
        {ok + "&X=1", "Unknown member in submission."},
        {ok + "&di=abc", "Unknown member in submission."},
        {with("Di", ""), "Invalid device id."},
        {with("Di", std::string(65, 'a')), "Invalid device id."},
        {with("Di", "a%20b"), "Invalid device id."},
        {with("Di", "a%2Fb"), "Invalid device id."},
        {with("Di", "%C3%A9t%C3%A9"), "Invalid device id."},
        {with("Gi", "9999"), "Unknown game."},
        {with("Gi", ""), "Unknown game."},
        {with("Gi", "4719053826143970%20"), "Unknown game."},
        {with("Gv", "abc"), "Gv is not a whole number."},
        {with("Gv", "0"), "Gv is out of range."},
        {with("Gv", "2147483648"), "Gv is out of range."},
        {with("Gr", "2"), "Gr is out of range."},
        {with("Gr", ""), "Gr is not a whole number."},
        {with("Dt", "1"), "Dt is out of range."},
        {with("S", "-1"), "Score is out of range."},
        {with("S", "2147483648"), "Score is out of range."},
        {with("S", "99999999999999999999999"), "Score is out of range."},
        {with("S", "-99999999999999999999999"), "Score is out of range."},
        {with("S", "12a"), "Score is not a whole number."},
        {with("S", "%2012"), "Score is not a whole number."},
        {with("S", "%2B12"), "Score is not a whole number."},
        {with("S", "0x10"), "Score is not a whole number."},
        {with("S", "1.5"), "Score is not a whole number."},
        {with("S", ""), "Score is not a whole number."},
        {with("P", "x"), "P must be empty."},
        {ok + "&" + std::string(kMaxSubmissionBytes, 'a'), "Submission too large."},
    };
    for (const Case& c : cases) {
        const auto parsed = parseSubmission(c.body, kGames);
        const auto* r = std::get_if<Refusal>(&parsed);
        ASSERT_NE(r, nullptr) << c.body.substr(0, 120);
        EXPECT_EQ(r->message, c.message) << c.body.substr(0, 120);
    }
}

// The game's replay request, as the game builds it, and what the server
// refuses of it.
TEST(ReplaySubmission, ReadsTheGamesRequestAndRefusesTheRest) {
    // Every byte value, and lengths that end on each of base64's remainders.
    for (std::size_t length : {1u, 2u, 3u, 4u, 255u, 256u}) {
        std::vector<std::uint8_t> replay(length);
        for (std::size_t i = 0; i < length; ++i) replay[i] = static_cast<std::uint8_t>(i * 37 + 11);
        const auto parsed = parseReplaySubmission(highscore::replayBody("dev-1", kGames[0], 4321, replay), kGames);
        ASSERT_TRUE(std::holds_alternative<ReplaySubmission>(parsed)) << std::get<Refusal>(parsed).message;
        const auto& r = std::get<ReplaySubmission>(parsed);
        EXPECT_EQ(r.deviceId, "dev-1");
        EXPECT_EQ(r.score, 4321);
        EXPECT_EQ(r.replay, std::string(replay.begin(), replay.end())) << length;
    }
    const std::string big(kMaxReplayBytes / 3 * 4 + 8, 'A');
    struct Case {
        std::string body;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"Di=d&Gi=4719053826143970&S=1&Rp=QUJD%3D", ""}, // padding allowed
        {"Di=d&Gi=4719053826143970&S=1&Rp=QUJD+", "Malformed replay."},
        {"Di=d&Gi=4719053826143970&S=1&Rp=Q", "Malformed replay."},
        {"Di=d&Gi=4719053826143970&S=1&Rp=", "Malformed replay."},
        {"Di=d&Gi=4719053826143970&S=1&Rp=QU/D", "Malformed replay."},
        {"Di=d&Gi=4719053826143970&S=1&Rp=" + big, "Replay too large."},
        {"Di=d&Gi=4719053826143970&S=1", "Missing member Rp."},
        {"Di=d&Gi=4719053826143970&S=1&Rp=QUJD&Rp=QUJD", "Repeated member Rp."},
        {"Di=d&Gi=4719053826143970&S=1&Rp=QUJD&Gv=25", "Unknown member in submission."},
        {"Di=d d&Gi=4719053826143970&S=1&Rp=QUJD", "Invalid device id."},
        {"Di=d&Gi=9&S=1&Rp=QUJD", "Unknown game."},
        {"Di=d&Gi=4719053826143970&S=-1&Rp=QUJD", "Score is out of range."},
    };
    for (const Case& c : cases) {
        const auto parsed = parseReplaySubmission(c.body, kGames);
        if (c.message.empty()) {
            EXPECT_TRUE(std::holds_alternative<ReplaySubmission>(parsed)) << c.body;
        } else {
            ASSERT_TRUE(std::holds_alternative<Refusal>(parsed)) << c.body.substr(0, 80);
            EXPECT_EQ(std::get<Refusal>(parsed).message, c.message) << c.body.substr(0, 80);
        }
    }
}

} // namespace
} // namespace hscore
