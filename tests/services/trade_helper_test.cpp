/*
 * Checks how TradeHelper's static calls reach the host through the bridge. Handlers registered
 * with add() append what they receive to `seen`, while the desktop host keeps a separate list,
 * read with host::takeCalls() and host::callsSinceTake(). The tests compare the two: ordinary
 * operations must arrive at a handler of the right class, name and signature, a missing handler
 * must leave both lists empty, and the advert hooks must appear in the host's list alone.
 */
#include "services/TradeHelper.h"
#include "engine/context/EngineContext.h"

#include "engine/platform/HostBridge.h"
#include "services/DesktopHost.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

/// A host that records what reached it, registered with exact names and
/// signatures (or, for one test, a wrong one).
class RecordingHost : public ::testing::Test {
protected:
    // The host's list and its recording switch outlive a test, so both are set here and put back
    // in TearDown; otherwise calls from an earlier test would be counted in this one.
    void SetUp() override {
        host::takeCalls();
        host::setRecording(true);
    }
    void TearDown() override {
        host::takeCalls();
        host::setRecording(false);
    }

    eng::EngineContext engine; // a bridge of its own

    void add(const std::string& method, const std::string& signature, eng::HostValue result = {}) {
        // The handler keeps a pointer to this fixture. That holds because the bridge storing it
        // belongs to `engine`, a member of the same fixture, so the two go together.
        eng::HostBridge::shared().registerStatic(
            AppActivityClassName, method, signature,
            [this, method, result](const std::vector<eng::HostValue>& args) -> eng::HostValue {
                seen.push_back({method, args});
                return result;
            });
    }

    struct Seen {
        std::string method;
        std::vector<eng::HostValue> args;
    };
    std::vector<Seen> seen;
};

TEST_F(RecordingHost, TheClassNameIsTheHostActivity) {
    EXPECT_STREQ(AppActivityClassName, "com.brackwood.mirrapel.AppActivity");
}

TEST_F(RecordingHost, EachOperationCallsItsMethodWithItsArgumentsInOrder) {
    struct Case {
        const char* method;
        const char* signature;
        std::function<void()> call;
        std::vector<eng::HostValue> args;
    };
    const std::vector<Case> cases = {
        {"showToast",
         "(Ljava/lang/String;Z)V",
         [] { TradeHelper::showToast("Auto-saved", false); },
         {std::string("Auto-saved"), false}},
        {"share",
         "(Ljava/lang/String;Ljava/lang/String;)V",
         [] { TradeHelper::share("Can you beat me with 40 score ?", "https://s/p"); },
         {std::string("Can you beat me with 40 score ?"), std::string("https://s/p")}},
        {"showNotification",
         "(Ljava/lang/String;Ljava/lang/String;)V",
         [] { TradeHelper::showNotification("New version", "https://s/p"); },
         {std::string("New version"), std::string("https://s/p")}},
        {"openHighscore",
         "(Ljava/lang/String;)V",
         [] { TradeHelper::openHighscore("https://h"); },
         {std::string("https://h")}},
        {"openStore",
         "(Ljava/lang/String;)V",
         [] { TradeHelper::openStore("https://st"); },
         {std::string("https://st")}},
        {"showLoading", "(Z)V", [] { TradeHelper::showLoading(true); }, {true}},
        {"traceScene", "(Ljava/lang/String;)V", [] { TradeHelper::traceScene("07"); }, {std::string("07")}},
        {"traceGameClick", "(Ljava/lang/String;)V", [] { TradeHelper::traceGameClick("c"); }, {std::string("c")}},
        {"traceButton", "(Ljava/lang/String;)V", [] { TradeHelper::traceButton("b"); }, {std::string("b")}},
    };
    // All methods are registered before the first call, so an operation that reached the wrong one
    // would show up in `seen` under that name instead of vanishing.
    for (const auto& c : cases) add(c.method, c.signature);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        // Cleared for each case, so the size check below also catches an operation that calls the
        // host twice.
        seen.clear();
        c.call();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].method, c.method);
        EXPECT_EQ(seen[0].args, c.args);
    }
}

TEST_F(RecordingHost, ResultsAreConvertedAndAWrongKindGivesTheEmptyResult) {
    add("getDeviceId", "()Ljava/lang/String;", std::string("abc"));
    add("getDeviceResolution", "()[I", std::vector<int>{1920, 1080});
    EXPECT_EQ(TradeHelper::getDeviceId(), "abc");
    EXPECT_EQ(TradeHelper::getDeviceResolution(), (eng::Size{1920, 1080}));

    struct Case {
        const char* what;
        eng::HostValue id, resolution;
    };
    // The last row differs by column: for the id an array is the wrong kind altogether, while for
    // the resolution it is the right kind with one number where two are needed. Both must give the
    // empty result, and 640 must not survive as a width.
    const std::vector<Case> cases = {
        {"nothing returned", {}, {}},
        {"the other kind", true, std::string("1920x1080")},
        {"an array too short", std::vector<int>{1}, std::vector<int>{640}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Registering the same name and signature again replaces the handler, so each case gets
        // its own result and not the "abc" from above.
        add("getDeviceId", "()Ljava/lang/String;", c.id);
        add("getDeviceResolution", "()[I", c.resolution);
        EXPECT_EQ(TradeHelper::getDeviceId(), "");
        EXPECT_EQ(TradeHelper::getDeviceResolution(), (eng::Size{0, 0}));
    }
}

TEST_F(RecordingHost, AMissingMethodMakesEveryOperationDoNothing) {
    // Right names under wrong signatures, and a wrong class: none may match.
    add("showToast", "(Ljava/lang/String;)V");
    // If the bridge matched by name alone, getDeviceId would return "abc" below instead of an
    // empty string.
    add("getDeviceId", "()V", std::string("abc"));
    eng::HostBridge::shared().registerStatic("com.other.Activity", "showLoading", "(Z)V",
                                             [this](const std::vector<eng::HostValue>&) -> eng::HostValue {
                                                 seen.push_back({"other", {}});
                                                 return {};
                                             });
    TradeHelper::showToast("x", true);
    TradeHelper::share("a", "b");
    TradeHelper::showNotification("a", "b");
    TradeHelper::openHighscore("h");
    TradeHelper::openStore("s");
    TradeHelper::showLoading(true);
    TradeHelper::traceScene("01");
    TradeHelper::traceGameClick("c");
    TradeHelper::traceButton("b");
    EXPECT_EQ(TradeHelper::getDeviceId(), "");
    EXPECT_EQ(TradeHelper::getDeviceResolution(), (eng::Size{0, 0}));
    EXPECT_TRUE(seen.empty());
    // A call that finds no method is not written to the host's own list either.
    EXPECT_TRUE(host::callsSinceTake().empty());
}

TEST_F(RecordingHost, TheAdvertHooksReachNoHostButAreWrittenDown) {
    // Both hooks get a handler that would match, so an empty `seen` shows that they do not go
    // through the bridge, not merely that nobody was listening.
    add("showAdmob", "(Z)V");
    add("showIntertitial", "()V");
    TradeHelper::showAdmob(true);
    TradeHelper::showIntertitial();
    TradeHelper::showAdmob(false);
    EXPECT_TRUE(seen.empty());
    const auto calls = host::takeCalls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].method, "showAdmob");
    EXPECT_EQ(calls[0].argsJson, "[true]");
    EXPECT_EQ(calls[1].method, "showIntertitial");
    EXPECT_EQ(calls[1].argsJson, "[]");
    EXPECT_EQ(calls[2].argsJson, "[false]");
}

// A game that is not scripted keeps no list that grows for its whole life.
TEST_F(RecordingHost, NothingIsWrittenDownWhileNotRecording) {
    add("showToast", "(Ljava/lang/String;Z)V");
    host::setRecording(false);
    TradeHelper::showAdmob(true);
    // Recording directly must be dropped just like recording through a hook.
    host::record("showToast", "[\"x\",false]");
    EXPECT_TRUE(host::callsSinceTake().empty());
    host::setRecording(true);
    TradeHelper::showAdmob(true);
    // One and not three: the two calls made while recording was off were discarded, not held back
    // until it was switched on.
    EXPECT_EQ(host::takeCalls().size(), 1u);
}

} // namespace
