// The play scene's half of a highscore submission: the gift rule, the page,
// and an answer that arrives after the scene is gone.

#include "engine/platform/Http.h"
#include "services/BuildSettings.h"
#include "support/OneShotHttpServer.h"
#include "play/PlayRulesFixture.h"

#include <chrono>
#include <thread>

namespace {

// Submits a highscore from the play scene to a local server that answers once, and checks what the
// answer leaves in DataHolder, the store and the recorded host calls. Each test sets the submit
// address before posting and empties the host calls before waiting. The wait ends when the busy
// indicator is hidden, which happens after an answer and after a failed connection alike. It runs
// frames and lets real time pass, as the transfer needs both.
class HighscoreTest : public rulestest::PlayRulesTest {};

using rulestest::runFrames;

/// Runs frames (in real time, so the transfer can finish) until the answer
/// has been handled: the busy indicator was hidden.
bool waitForAnswer(double limitSeconds = 10) {
    // The limit is real time on a clock that never jumps, so a lost answer ends in a failed test
    // and not in an endless loop.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(limitSeconds);
    while (std::chrono::steady_clock::now() < deadline) {
        runFrames(1);
        // Reads the calls without removing them, so tests can still examine them after the wait.
        // An older "[false]" left in the record would end the wait at once, which is why callers
        // empty it first.
        for (const host::Call& call : host::callsSinceTake()) {
            if (call.method == "showLoading" && call.argsJson == "[false]") return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

// Each row gives the gift held before, the member the server sends and the gift expected
// afterwards. `stored` is separate because an unchanged gift must cause no write.
struct GiftCase {
    const char* name;
    const char* storedGift;
    bool storedFlag;
    const char* giftMember; // the "Gf" member as JSON, or null for none
    const char* gift;       // afterwards, memory and store
    bool flag;
    bool stored; // "gift" and "has_gift" were written
};

void PrintTo(const GiftCase& c, std::ostream* os) { *os << c.name; }

class GiftTable : public rulestest::PlayRulesTest, public ::testing::WithParamInterface<GiftCase> {};

TEST_P(GiftTable, AnswerAppliesTheGiftRule) {
    const GiftCase& c = GetParam();
    // The object is left open so that the gift member can be added; the closing brace follows when
    // the server is created.
    std::string body = R"({"I":"hi","V":25,"R":4,"L":"http://127.0.0.1/page")";
    // The member goes in as raw JSON, so a row can send a quoted text, an empty text or the number
    // 7.
    if (c.giftMember) body += std::string(R"(,"Gf":)") + c.giftMember;
    OneShotHttpServer server(200, body + "}");
    ASSERT_TRUE(server.ok());
    settings::setHighscoreSubmitUrl(server.url());
    // The old gift is set in memory only. The store has no gift keys yet, so a later write can be
    // told from no write.
    DataHolder::gift_url = c.storedGift;
    DataHolder::hasGift = c.storedFlag;
    DataHolder::highscore = 1234;

    ScenePlay* play = startPlay();
    ASSERT_NE(play, nullptr);
    host::takeCalls();
    ScenePlayProbe::postHighscoreSubmit(*play);
    EXPECT_EQ(hostCalls("showLoading"), std::vector<std::string>{"[true]"});
    ASSERT_TRUE(waitForAnswer());

    // The separators on both sides make the match exact: a score of 12345 would not pass for 1234.
    EXPECT_NE(server.requestBody().find("&S=1234&"), std::string::npos) << server.requestBody();
    EXPECT_EQ(DataHolder::gift_url, c.gift);
    EXPECT_EQ(DataHolder::hasGift, c.flag);
    const eng::Settings& store = eng::Settings::shared();
    if (c.stored) {
        EXPECT_EQ(store.getString(keys::kGift, "?"), c.gift);
        // The default is the opposite of the expected flag, so a missing key fails here.
        EXPECT_EQ(store.getBool(keys::kHasGift, !c.flag), c.flag);
    } else {
        // Both defaults come back only when neither key was written.
        EXPECT_EQ(store.getString(keys::kGift, "?"), "?");
        EXPECT_EQ(store.getInteger(keys::kHasGift, -1), -1);
    }
    EXPECT_EQ(hostCalls("openHighscore"), std::vector<std::string>{"[\"http://127.0.0.1/page\"]"});
    EXPECT_EQ(DataHolder::rank, 4);
}

// "longer_link" starts with the whole old link, so comparing only the beginnings would wrongly
// treat it as the same gift. In "same_link_cleared" the flag stays false and nothing is written.
INSTANTIATE_TEST_SUITE_P(
    Gifts, GiftTable,
    ::testing::Values(GiftCase{"new_link", "", false, R"("http://g/1")", "http://g/1", true, true},
                      GiftCase{"changed_link", "http://g/1", false, R"("http://g/2")", "http://g/2", true, true},
                      GiftCase{"longer_link", "http://g/1", false, R"("http://g/1x")", "http://g/1x", true, true},
                      // The same link again keeps a cleared flag cleared.
                      GiftCase{"same_link_cleared", "http://g/1", false, R"("http://g/1")", "http://g/1", false,
                               false},
                      GiftCase{"same_link_set", "http://g/1", true, R"("http://g/1")", "http://g/1", true, false},
                      GiftCase{"empty_link", "http://g/1", true, R"("")", "", false, true},
                      // Missing, or not a text: the gift stays as it was.
                      GiftCase{"missing", "http://g/1", true, nullptr, "http://g/1", true, false},
                      GiftCase{"not_a_text", "http://g/1", false, "7", "http://g/1", false, false}),
    [](const ::testing::TestParamInfo<GiftCase>& param) { return std::string(param.param.name); });

// The answer has no "L" member, so there is no page to open, yet its rank is still taken over.
TEST_F(HighscoreTest, AnswerWithoutPageOpensNothing) {
    OneShotHttpServer server(200, R"({"I":"hi","R":2,"Gf":""})");
    settings::setHighscoreSubmitUrl(server.url());
    ScenePlay* play = startPlay();
    ASSERT_NE(play, nullptr);
    host::takeCalls();
    ScenePlayProbe::postHighscoreSubmit(*play);
    ASSERT_TRUE(waitForAnswer());
    EXPECT_TRUE(hostCalls("openHighscore").empty());
    EXPECT_EQ(DataHolder::rank, 2);
}

TEST_F(HighscoreTest, AnswerAfterTheSceneWasReplacedStillStoresAndTouchesNoNode) {
    OneShotHttpServer server(200, R"({"I":"late","V":25,"R":9,"Gf":"http://g/late","L":"http://127.0.0.1/page"})",
                             std::chrono::milliseconds(400));
    settings::setHighscoreSubmitUrl(server.url());
    ScenePlay* play = startPlay();
    ASSERT_NE(play, nullptr);
    eng::WeakPtr<ScenePlay> weak(play);
    ScenePlayProbe::postHighscoreSubmit(*play);
    // The scene goes while the server still holds its answer back.
    eng::Director::shared().replaceScene(eng::Scene::create());
    // The replacement takes effect while frames run, and the old scene has to be destroyed before
    // the answer comes.
    runFrames(2);
    ASSERT_FALSE(weak) << "the play scene should be gone before the answer";
    // The request is still under way, so the answer has not been handled yet and replacing the
    // scene did not cancel it.
    ASSERT_EQ(eng::HttpClient::shared().inFlight(), 1u);
    // Drops the calls made so far, so what is counted below belongs to the late answer.
    host::takeCalls();
    ASSERT_TRUE(waitForAnswer());
    EXPECT_EQ(DataHolder::inform, "late");
    EXPECT_EQ(DataHolder::rank, 9);
    EXPECT_EQ(DataHolder::gift_url, "http://g/late");
    EXPECT_TRUE(DataHolder::hasGift);
    EXPECT_EQ(eng::Settings::shared().getString(keys::kGift, ""), "http://g/late");
    EXPECT_TRUE(eng::Settings::shared().getBool(keys::kHasGift, false));
    EXPECT_EQ(hostCalls("openHighscore").size(), 1u);
}

TEST_F(HighscoreTest, RefusedConnectionShowsNetworkErrorAndHidesTheBusyIndicator) {
    settings::setHighscoreSubmitUrl("http://127.0.0.1:9/hscore4");
    ScenePlay* play = startPlay();
    ASSERT_NE(play, nullptr);
    host::takeCalls();
    ScenePlayProbe::postHighscoreSubmit(*play);
    // A failed connection also hides the busy indicator, so the same wait works without any
    // answer.
    ASSERT_TRUE(waitForAnswer());
    EXPECT_EQ(hostCalls("showToast"), std::vector<std::string>{"[\"Network Error !\",true]"});
    EXPECT_TRUE(hostCalls("openHighscore").empty());
}

} // namespace
