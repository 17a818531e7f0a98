#include "services/DesktopHost.h"

#include "engine/director/Director.h"
#include "engine/core/Node.h"
#include "engine/core/Log.h"
#include "engine/platform/Clipboard.h"
#include "engine/platform/LinkOpener.h"
#include "engine/platform/Window.h"
#include "services/DeviceId.h"
#include "services/HostJson.h"
#include "services/TradeHelper.h"
#include "support/GameEnvironment.h"

#include <filesystem>
#include <fstream>
#include <functional>

namespace {

using DesktopHost = GameTest;

// Advances the director in steps of a sixtieth of a second. Adding 0.5 rounds to the nearest
// frame, so 1.9 seconds gives 114 frames even if the float product lands just below that.
void runFrames(float seconds) {
    const int frames = static_cast<int>(seconds * 60.0f + 0.5f);
    for (int i = 0; i < frames; ++i) eng::Director::shared().runFrame(1.0f / 60.0f, nullptr);
}

TEST_F(DesktopHost, EveryCallIsRecordedWithItsArguments) {
    // Drops calls recorded during set-up, so that the first case finds its own call alone.
    host::takeCalls();
    struct Case {
        std::function<void()> call;
        const char* method;
        const char* args;
    };
    // The arguments are compared as exact JSON text, without spaces after commas and with quotes
    // and line breaks escaped. Calls without arguments record an empty array, and the two getters
    // are recorded although their results are thrown away here.
    const std::vector<Case> cases = {
        {[] { TradeHelper::showToast("Auto-saved", false); }, "showToast", R"(["Auto-saved",false])"},
        {[] { TradeHelper::showToast("say \"hi\"\n", true); }, "showToast", R"(["say \"hi\"\n",true])"},
        {[] { TradeHelper::showLoading(true); }, "showLoading", "[true]"},
        {[] { TradeHelper::showLoading(false); }, "showLoading", "[false]"},
        {[] { TradeHelper::share("Can you beat me with 5 score ?", "https://x/p"); }, "share",
         R"(["Can you beat me with 5 score ?","https://x/p"])"},
        {[] { TradeHelper::showNotification("New", "https://x/p"); }, "showNotification", R"(["New","https://x/p"])"},
        {[] { TradeHelper::openHighscore("https://x/h"); }, "openHighscore", R"(["https://x/h"])"},
        {[] { TradeHelper::openStore("https://x/s"); }, "openStore", R"(["https://x/s"])"},
        {[] { TradeHelper::traceScene("07"); }, "traceScene", R"(["07"])"},
        {[] { TradeHelper::traceGameClick("tile"); }, "traceGameClick", R"(["tile"])"},
        {[] { TradeHelper::traceButton("bt-play"); }, "traceButton", R"(["bt-play"])"},
        {[] { static_cast<void>(TradeHelper::getDeviceId()); }, "getDeviceId", "[]"},
        {[] { static_cast<void>(TradeHelper::getDeviceResolution()); }, "getDeviceResolution", "[]"},
        {[] { TradeHelper::showAdmob(true); }, "showAdmob", "[true]"},
        {[] { TradeHelper::showIntertitial(); }, "showIntertitial", "[]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        c.call();
        const auto calls = host::takeCalls();
        // Stops the test before calls[0] is read from an empty list.
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].method, c.method);
        EXPECT_EQ(calls[0].argsJson, c.args);
    }
}

TEST_F(DesktopHost, ToastsLastShortOrLongAndTheNewestReplaces) {
    struct Case {
        bool flag;
        float after;
        bool shown;
    };
    // Short 2 s, long 3.5 s, then a quarter-second fade.
    const std::vector<Case> cases = {
        {false, 1.9f, true}, {false, 2.5f, false}, {true, 2.5f, true}, {true, 3.6f, true}, {true, 4.0f, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.flag ? "long" : "short") + " after " + std::to_string(c.after));
        TradeHelper::showToast("hello", c.flag);
        EXPECT_EQ(host::currentToastText(), "hello");
        runFrames(c.after);
        EXPECT_EQ(host::currentToastText(), c.shown ? "hello" : "");
        // A toast may still be up at this point, as after 1.9 seconds, so the director is reset
        // before the next case.
        eng::Director::shared().reset();
    }
    TradeHelper::showToast("first", true);
    runFrames(1.0f);
    TradeHelper::showToast("second", false);
    EXPECT_EQ(host::currentToastText(), "second");
    // The first toast has been up for 1 second when it is replaced, so this reaches 3.5 seconds on
    // its clock, before its end at 3.75. The text is empty only if the second toast runs on its
    // own 2.25 seconds.
    runFrames(2.5f);
    EXPECT_EQ(host::currentToastText(), "") << "the first toast's time does not carry over";
}

TEST_F(DesktopHost, TheBusyIndicatorAndTheBannerShowInTheOverlay) {
    EXPECT_FALSE(host::isBusyIndicatorShown());
    TradeHelper::showLoading(true);
    // The second call must not add another indicator. Calls are not counted either, since a single
    // showLoading(false) below hides it.
    TradeHelper::showLoading(true);
    EXPECT_TRUE(host::isBusyIndicatorShown());
    EXPECT_EQ(eng::Director::shared().overlay()->children().size(), 1u) << "shown once";
    runFrames(10.0f);
    EXPECT_TRUE(host::isBusyIndicatorShown()) << "until the game hides it";
    TradeHelper::showLoading(false);
    EXPECT_FALSE(host::isBusyIndicatorShown());

    TradeHelper::showNotification("Version 26 is out", "https://x/p");
    EXPECT_EQ(host::currentBannerText(), "Version 26 is out");
    runFrames(6.0f);
    EXPECT_EQ(host::currentBannerText(), "");
}

// Text and link are joined by one space on the clipboard, and a toast tells the player about it.
TEST_F(DesktopHost, ShareCopiesTextAndLinkAndSaysSo) {
    TradeHelper::share("Can you beat me with 120 score ?", "https://x/p");
    EXPECT_EQ(eng::clipboard::text(), "Can you beat me with 120 score ? https://x/p");
    EXPECT_EQ(host::currentToastText(), "Copied to the clipboard");
}

TEST_F(DesktopHost, PagesOpenThroughTheLinkOpenerOnlyForWebAddresses) {
    eng::links::takeOpened();
    TradeHelper::openHighscore("https://x/board");
    TradeHelper::openStore("http://x/store");
    // The refused address must leave a message on standard error. It is captured just around that
    // call, so nothing else can satisfy the check.
    testing::internal::CaptureStderr();
    TradeHelper::openHighscore("file:///etc/passwd");
    EXPECT_FALSE(testing::internal::GetCapturedStderr().empty());
    // One comparison at the end covers both sides: the http and https pages arrive in order, and
    // the file address is missing.
    EXPECT_EQ(eng::links::takeOpened(), (std::vector<std::string>{"https://x/board", "http://x/store"}));
}

TEST_F(DesktopHost, TheResolutionIsTheWindowsPixelSize) {
    const eng::Size px = GameEnvironment::window()->pixelSize();
    EXPECT_EQ(TradeHelper::getDeviceResolution(), px);
    EXPECT_EQ(px, (eng::Size{1280, 768}));
}

TEST_F(DesktopHost, TracesGoToStandardErrorOnlyWhenVerbose) {
    testing::internal::CaptureStderr();
    TradeHelper::traceScene("07");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // Verbose logging is a global setting, so it is switched off again below before other tests
    // run.
    eng::log::setVerbose(true);
    testing::internal::CaptureStderr();
    TradeHelper::traceScene("12");
    const std::string log = testing::internal::GetCapturedStderr();
    eng::log::setVerbose(false);
    EXPECT_NE(log.find("traceScene 12"), std::string::npos) << log;
}

TEST_F(DesktopHost, TheDeviceIdIsMadeOnceAndKept) {
    const std::string id = TradeHelper::getDeviceId();
    EXPECT_TRUE(host::isDeviceId(id)) << id;
    EXPECT_EQ(TradeHelper::getDeviceId(), id);
    std::ifstream file(GameEnvironment::dataDir() + "/device-id");
    std::string stored;
    // Reading with >> stops at white space, so a line break after the id does not enter the
    // comparison.
    file >> stored;
    EXPECT_EQ(stored, id);

    // Another folder gets its own; a folder holding one keeps it; a damaged
    // file is replaced.
    const std::string other = GameEnvironment::dataDir() + "/other";
    const std::string kept = GameEnvironment::dataDir() + "/kept";
    const std::string damaged = GameEnvironment::dataDir() + "/damaged";
    const std::string upper = GameEnvironment::dataDir() + "/upper";
    // The folder "other" is left out on purpose, so deviceIdFor also meets a folder that does not
    // exist yet.
    for (const auto& d : {kept, damaged, upper}) std::filesystem::create_directories(d);
    std::ofstream(kept + "/device-id") << "0123456789abcdef0123456789abcdef\n";
    // Written in upper case by hand or another tool: the same identity, kept.
    std::ofstream(upper + "/device-id") << "0123456789ABCDEF0123456789ABCDEF\n";
    testing::internal::CaptureStderr();
    // The id comes back in lower case, while the file keeps its upper-case text, as the check
    // further down shows.
    EXPECT_EQ(host::deviceIdFor(upper), "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "an upper-case identifier is no damage";
    std::ifstream upperFile(upper + "/device-id");
    std::string upperKept;
    upperFile >> upperKept;
    EXPECT_EQ(upperKept, "0123456789ABCDEF0123456789ABCDEF");
    std::ofstream(damaged + "/device-id") << "not an id";
    const std::string otherId = host::deviceIdFor(other);
    EXPECT_TRUE(host::isDeviceId(otherId));
    EXPECT_NE(otherId, id);
    EXPECT_EQ(host::deviceIdFor(kept), "0123456789abcdef0123456789abcdef");
    // Output about the damaged file is captured and thrown away, so it does not clutter the test
    // run.
    testing::internal::CaptureStderr();
    const std::string fresh = host::deviceIdFor(damaged);
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(host::isDeviceId(fresh));
    // The new id must also be in the file, or the next call would find the damage again and the
    // identity would change.
    std::ifstream rewritten(damaged + "/device-id");
    std::string again;
    rewritten >> again;
    EXPECT_EQ(again, fresh);
}

// The check is stricter than reading a stored file: upper case is refused here, though deviceIdFor
// accepts it and lowers it. The other cases are one digit short, one digit too long, and a "g"
// outside the hex range.
TEST(DeviceIdForm, ExactlyThirtyTwoLowercaseHexDigits) {
    struct Case {
        const char* text;
        bool ok;
    };
    for (const Case& c : std::vector<Case>{{"0123456789abcdef0123456789abcdef", true},
                                           {"0123456789ABCDEF0123456789abcdef", false},
                                           {"0123456789abcdef0123456789abcde", false},
                                           {"0123456789abcdef0123456789abcdef0", false},
                                           {"0123456789abcdeg0123456789abcdef", false},
                                           {"", false}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(host::isDeviceId(c.text), c.ok);
    }
}

TEST(HostJson, TextsBecomeValidJsonStrings) {
    struct Case {
        std::string in, out;
    };
    const std::vector<Case> cases = {
        {"", R"("")"},
        {"Auto-saved", R"("Auto-saved")"},
        {"a\"b\\c", R"("a\"b\\c")"},
        {"line\nnext\ttab\r", R"("line\nnext\ttab\r")"},
        {std::string("\x01\x1f\x7f", 3), R"("\u0001\u001f\u007f")"},
        {"\xc3\xa9t\xc3\xa9 \xe2\x82\xac \xf0\x9f\x90\x9d", "\"\xc3\xa9t\xc3\xa9 \xe2\x82\xac \xf0\x9f\x90\x9d\""},
        // Bytes that are not UTF-8 read as Latin-1.
        {"\xe9t\xe9", "\"\xc3\xa9t\xc3\xa9\""},
        {"\xff", "\"\xc3\xbf\""},
        {"\xc3", "\"\xc3\x83\""},                         // a sequence cut short
        {"\xc0\xaf", "\"\xc3\x80\xc2\xaf\""},             // an overlong form
        {"\xed\xa0\x80", "\"\xc3\xad\xc2\xa0\xc2\x80\""}, // a surrogate
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(host::json::quote(c.in), c.out);
    }
    EXPECT_EQ(host::json::array({}), "[]");
    // Strings are quoted and booleans stay bare, the same form the recorded arguments above have.
    EXPECT_EQ(host::json::array({std::string("a"), true, false}), R"(["a",true,false])");
}

} // namespace
