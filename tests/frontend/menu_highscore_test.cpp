// The menu's highscore button against a real server on loopback: the request
// it sends, and what each kind of answer does to the store, the badge and
// the host.

#include "FrontendHarness.h"
#include "LoopbackServer.h"

#include "engine/platform/HostBridge.h"
#include "engine/render/Label.h"
#include "frontend/MenuDump.h"
#include "frontend/SceneMenu.h"
#include "services/BuildSettings.h"
#include "services/HighscoreExchange.h"
#include "services/TradeHelper.h"
#include "support/OneShotHttpServer.h"

#include <rapidjson/document.h>

#include <string>
#include <vector>

namespace {

using fe::FrontendTest;
using testing_support::LoopbackServer;

// Each server test points the global submit address at a local server, starts the menu, clicks the
// button and runs frames until the busy indicator is switched off. The outcome is then read from
// the recorded host calls, the stored settings, the DataHolder statics and a JSON dump of the
// menu's nodes. The address has to be set before the click. The fixture puts the old one back
// afterwards, because it outlives the test.
class MenuHighscoreTest : public FrontendTest {
protected:
    void SetUp() override {
        FrontendTest::SetUp();
        oldUrl_ = settings::HighscoreSubmitUrl();
    }
    void TearDown() override {
        settings::setHighscoreSubmitUrl(oldUrl_);
        FrontendTest::TearDown();
    }

    SceneMenu* startMenu() {
        eng::Director::shared().runWithScene(SceneMenu::createScene());
        frames(1);
        // Records are drained last, so whatever a test reads afterwards begins with its own click.
        seconds(1.0f); // the buttons have slid in
        drainRecords();
        return SceneMenu::fromScene(eng::Director::shared().runningScene());
    }

    /// Presses the highscore button and runs frames until the answer was handled.
    static bool submitAndWait() {
        if (!click("bt-highscore")) return false;
        return runUntil(
            [] { return !hostCalls("showLoading").empty() && hostCalls("showLoading").back() == "[false]"; }, 3000);
    }

    /// The host calls since the last take, "method args" each, in order.
    static std::vector<std::string> calls() {
        std::vector<std::string> out;
        for (const host::Call& c : host::callsSinceTake()) {
            // The lookup of the device id is left out, as it would shift the positions that the
            // tests compare.
            if (c.method == "getDeviceId") continue;
            out.push_back(c.method + " " + c.argsJson);
        }
        return out;
    }

    // Replaces the host's device id method for the test. The id is captured by value because the
    // handler is called long after this function has returned.
    static void useDeviceId(const std::string& id) {
        eng::HostBridge::shared().registerStatic(
            AppActivityClassName, "getDeviceId", "()Ljava/lang/String;",
            [id](const std::vector<eng::HostValue>&) -> eng::HostValue { return id; });
    }

    // The returned reference points at value_, so the next dump overwrites it; read what is needed
    // first.
    rapidjson::Value& dump(const SceneMenu& menu) {
        doc_.SetObject();
        value_ = dumpMenu(menu, doc_.GetAllocator());
        return value_;
    }

    std::string oldUrl_;
    // Supplies the memory for value_, so it is declared first and destroyed last.
    rapidjson::Document doc_;
    rapidjson::Value value_;
};

TEST_F(MenuHighscoreTest, PostsTheBestScoreAsAForm) {
    EXPECT_EQ(eng::Settings::shared().setInteger(keys::kHighscore, 1234), eng::WriteResult::Stored);
    useDeviceId("abc");
    LoopbackServer server;
    server.answer(200, R"({"I":"ok","V":25,"R":9,"L":"http://127.0.0.1/page"})");
    settings::setHighscoreSubmitUrl(server.url());
    SceneMenu* menu = startMenu();
    ASSERT_NE(menu, nullptr);

    // Clicks directly instead of using submitAndWait, since the state between the click and the
    // answer is checked as well.
    ASSERT_TRUE(click("bt-highscore"));
    // The click, then the busy indicator, before anything comes back.
    EXPECT_EQ(eng::Audio::shared().playedSinceTake(), std::vector<std::string>{"raw/so-button.mp3"});
    EXPECT_EQ(hostCalls("showLoading"), std::vector<std::string>{"[true]"});
    EXPECT_TRUE(host::isBusyIndicatorShown());
    // The second showLoading call is the one that switches the indicator off.
    ASSERT_TRUE(runUntil([] { return hostCalls("showLoading").size() == 2; }, 3000));
    EXPECT_FALSE(host::isBusyIndicatorShown());

    const std::vector<LoopbackServer::Request> requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, "/hscore4");
    EXPECT_EQ(requests[0].contentType, "application/x-www-form-urlencoded");
    // The body is compared whole, so the order of the members counts too. The stored best score of
    // 1234 turns up as S=1234, and P comes last with no value.
    EXPECT_EQ(requests[0].body,
              std::string("Di=abc&Gi=") + settings::HighscoreGameId + "&Gv=25&Gr=1&Dt=0&S=1234&P=");
}

// The id contains the form's own separators. Sent as it is, "x&S=999999=" would add a second S
// member ahead of the real score; encoded, & becomes %26 and = becomes %3D, so it remains one
// value of Di.
TEST_F(MenuHighscoreTest, DeviceIdCannotForgeMembers) {
    EXPECT_EQ(eng::Settings::shared().setInteger(keys::kHighscore, 10), eng::WriteResult::Stored);
    useDeviceId("x&S=999999=");
    LoopbackServer server;
    // No answer is set, so the server sends its default: status 200 with an empty object.
    settings::setHighscoreSubmitUrl(server.url());
    ASSERT_NE(startMenu(), nullptr);
    ASSERT_TRUE(submitAndWait());
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    // rfind with position 0 matches at the start only, so this is a prefix test. Together with the
    // check of the ending it shows that the real score of 10 is still sent as S.
    EXPECT_EQ(requests[0].body.rfind("Di=x%26S%3D999999%3D&Gi=", 0), 0u) << requests[0].body;
    EXPECT_TRUE(requests[0].body.ends_with("&S=10&P=")) << requests[0].body;
}

// One server answer and the state expected after it. The fields for inform, rank and badge hold
// the old values where the answer must change nothing.
struct AnswerCase {
    const char* name;
    int status;
    const char* body;
    std::vector<std::string> hostCalls; // after showLoading(false), in order
    const char* inform;                 // stored and shown afterwards
    int rank;                           // stored afterwards
    const char* badge;
    const char* label;
    bool labelVisible;
};

const std::string kPage = "http://127.0.0.1/board";
// Has to stay above kAnswers: both are built at start-up in order of definition, and the
// NewerVersion case joins this string into its expected call.
const std::string kStore = settings::GameStorePageUrl;

// Before each case: inform "Old text", rank 5 (badge "rank-text", "5").
const AnswerCase kAnswers[] = {
    {"Full",
     200,
     R"({"I":"Hello","V":25,"R":7,"L":"http://127.0.0.1/board"})",
     {"openHighscore [\"http://127.0.0.1/board\"]"},
     "Hello",
     7,
     "rank-text",
     "7",
     true},
    {"NewerVersion",
     200,
     R"({"I":"Update me","V":26,"R":7,"L":"http://127.0.0.1/board"})",
     {"showNotification [\"Update me\",\"" + kStore + "\"]", "openHighscore [\"http://127.0.0.1/board\"]"},
     "Update me",
     7,
     "rank-text",
     "7",
     true},
    {"SecondPlace",
     200,
     R"({"I":"Hi","V":1,"R":2,"L":"http://127.0.0.1/board"})",
     {"openHighscore [\"http://127.0.0.1/board\"]"},
     "Hi",
     2,
     "rank-2",
     "2",
     false},
    {"NoRank",
     200,
     R"({"I":"Hi","L":"http://127.0.0.1/board"})",
     {"openHighscore [\"http://127.0.0.1/board\"]"},
     "Hi",
     0,
     "rank-text",
     "???",
     true},
    {"RankZero", 200, R"({"I":"Hi","R":0})", {}, "Hi", 0, "rank-text", "???", true},
    {"RankAsText", 200, R"({"I":"Hi","R":"3"})", {}, "Hi", 0, "rank-text", "???", true},
    {"FirstOfTwoRanks", 200, R"({"R":3,"R":9})", {}, "Old text", 3, "rank-3", "3", false},
    {"NoInformNoPage", 200, R"({"R":7})", {}, "Old text", 7, "rank-text", "7", true},
    {"InformNotText", 200, R"({"I":12,"R":7,"L":4})", {}, "Old text", 7, "rank-text", "7", true},
    {"ServerMessage", 600, "Try again later", {"showToast [\"Try again later\",true]"}, "Old text", 5, "rank-text", "5", true},
    {"ServerError", 500, R"({"I":"no","R":1})", {}, "Old text", 5, "rank-text", "5", true},
    {"NotFound", 404, "", {}, "Old text", 5, "rank-text", "5", true},
    {"NotJson",
     200,
     "<html>busy</html>",
     {"showToast [\"Fail with error message !\",false]"},
     "Old text",
     5,
     "rank-text",
     "5",
     true},
    {"EmptyBody", 200, "", {"showToast [\"Fail with error message !\",false]"}, "Old text", 5, "rank-text", "5", true},
    {"RootNotObject",
     200,
     R"([{"I":"x","R":1}])",
     {"showToast [\"Fail with error message !\",false]"},
     "Old text",
     5,
     "rank-text",
     "5",
     true},
};

class AnswerTest : public MenuHighscoreTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(AnswerTest, UpdatesStoreBadgeAndHost) {
    const AnswerCase& c = GetParam();
    // Stored before the menu starts, so that the menu loads these values and an answer that
    // changes nothing leaves them visible.
    EXPECT_EQ(eng::Settings::shared().setString(keys::kInform, "Old text"), eng::WriteResult::Stored);
    EXPECT_EQ(eng::Settings::shared().setInteger(keys::kRank, 5), eng::WriteResult::Stored);
    LoopbackServer server;
    server.answer(c.status, c.body);
    settings::setHighscoreSubmitUrl(server.url());
    SceneMenu* menu = startMenu();
    ASSERT_NE(menu, nullptr);

    ASSERT_TRUE(submitAndWait());
    std::vector<std::string> seen = calls();
    // Must be an assertion that stops the test: the indexing and the erase below need two entries.
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen[0], "showLoading [true]");
    EXPECT_EQ(seen[1], "showLoading [false]");
    // What remains is exactly what the answer caused, in order. For NewerVersion, where V is 26
    // and the game sends 25, that is the notification first and then the page.
    seen.erase(seen.begin(), seen.begin() + 2);
    EXPECT_EQ(seen, c.hostCalls);

    EXPECT_EQ(DataHolder::inform, c.inform);
    EXPECT_EQ(eng::Settings::shared().getString(keys::kInform, ""), c.inform);
    EXPECT_EQ(DataHolder::rank, c.rank);
    // The fallback of -1 is no case's rank, so a missing key fails even where 0 is expected.
    EXPECT_EQ(eng::Settings::shared().getInteger(keys::kRank, -1), c.rank);
    rapidjson::Value& d = dump(*menu);
    EXPECT_STREQ(d["inform_label"].GetString(), c.inform);
    EXPECT_STREQ(d["rank_frame"].GetString(), c.badge);
    EXPECT_STREQ(d["rank_label"].GetString(), c.label);
    EXPECT_EQ(d["rank_label_visible"].GetBool(), c.labelVisible);
}

INSTANTIATE_TEST_SUITE_P(Answers, AnswerTest, ::testing::ValuesIn(kAnswers),
                         [](const auto& p) { return std::string(p.param.name); });

// The header announces 100 bytes but only the 11 of "Server busy" arrive before the connection
// closes. The transfer counts as failed, yet status and partial body are still used, so two toasts
// follow: the network error first, then the server's message.
TEST_F(MenuHighscoreTest, FailedTransferStillReadsTheStatusThatCameBack) {
    // A message answer whose body is cut short of its announced length.
    OneShotHttpServer server(OneShotHttpServer::RawAnswer{
        "HTTP/1.1 600 Busy\r\nContent-Length: 100\r\nConnection: close\r\n\r\nServer busy"});
    ASSERT_TRUE(server.ok());
    settings::setHighscoreSubmitUrl(server.url());
    ASSERT_NE(startMenu(), nullptr);
    ASSERT_TRUE(submitAndWait());
    EXPECT_EQ(calls(), (std::vector<std::string>{"showLoading [true]", "showLoading [false]",
                                                 "showToast [\"Network Error !\",true]",
                                                 "showToast [\"Server busy\",true]"}));
}

TEST_F(MenuHighscoreTest, RefusedConnectionIsANetworkError) {
    std::string deadUrl;
    {
        // Lives just long enough to be given a port. Once the block ends nothing listens there, so
        // connecting is refused.
        LoopbackServer gone;
        deadUrl = gone.url();
    }
    settings::setHighscoreSubmitUrl(deadUrl);
    // A refusal must be seen as one, not waited out as a time-out.
    eng::HttpLimits patient = eng::HttpClient::shared().limits();
    // Two minutes is meant to exceed the wait in submitAndWait, so a pass means that the refusal
    // itself was reported.
    patient.connectTimeoutMs = 120000;
    patient.totalTimeoutMs = 120000;
    eng::HttpClient::shared().setLimits(patient);
    SceneMenu* menu = startMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(submitAndWait());
    EXPECT_EQ(calls(), (std::vector<std::string>{"showLoading [true]", "showLoading [false]",
                                                 "showToast [\"Network Error !\",true]"}));
    EXPECT_FALSE(host::isBusyIndicatorShown());
    EXPECT_EQ(host::currentToastText(), "Network Error !");
    // No rank was stored and none came back, so the badge keeps its placeholder.
    EXPECT_STREQ(dump(*menu)["rank_label"].GetString(), "???");
}

// Calls the reader directly, without a menu or a click, which is why no "[true]" comes before the
// "[false]". A null answer must still switch the indicator off and return no value.
TEST_F(MenuHighscoreTest, NoAnswerObjectIsANetworkError) {
    EXPECT_FALSE(highscore::readAnswer(nullptr, DataHolder::inform).has_value());
    EXPECT_EQ(calls(), (std::vector<std::string>{"showLoading [false]", "showToast [\"Network Error !\",true]"}));
}

TEST_F(MenuHighscoreTest, LateAnswerStoresButTouchesNoNode) {
    EXPECT_EQ(eng::Settings::shared().setString(keys::kInform, "Old text"), eng::WriteResult::Stored);
    LoopbackServer server;
    server.answer(200, R"({"I":"Late news","V":25,"R":2,"L":"http://127.0.0.1/board"})",
                  std::chrono::milliseconds(400));
    settings::setHighscoreSubmitUrl(server.url());
    SceneMenu* menu = startMenu();
    ASSERT_NE(menu, nullptr);
    // A weak pointer does not keep the menu alive, so it can show when the menu is gone. The raw
    // pointer must not be used after the scene is replaced.
    const eng::WeakPtr<SceneMenu> watch(menu);

    ASSERT_TRUE(click("bt-highscore"));
    eng::Director::shared().replaceScene(eng::Scene::create());
    // Without this check the answer might reach a living menu, and the test would pass without
    // covering the late case.
    ASSERT_TRUE(runUntil([&watch] { return !watch; }, 60)) << "the old menu is still alive";
    ASSERT_TRUE(runUntil([] { return hostCalls("showLoading").size() == 2; }, 3000));

    // The result belongs to the player, not to the scene: statics and settings are updated and the
    // page still opens, though no menu is left to show the new rank.
    EXPECT_EQ(DataHolder::inform, "Late news");
    EXPECT_EQ(eng::Settings::shared().getString(keys::kInform, ""), "Late news");
    EXPECT_EQ(DataHolder::rank, 2);
    EXPECT_EQ(eng::Settings::shared().getInteger(keys::kRank, 0), 2);
    EXPECT_FALSE(host::isBusyIndicatorShown());
    EXPECT_EQ(hostCalls("openHighscore"), std::vector<std::string>{"[\"http://127.0.0.1/board\"]"});
}

} // namespace
