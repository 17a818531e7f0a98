// The menu: what it shows on a given stored state, its buttons, and the
// back key with the rate prompt.

#include "FrontendHarness.h"

#include "frontend/Dialog.h"
#include "frontend/MenuDump.h"
#include "frontend/SceneLoading.h"
#include "frontend/SceneMenu.h"
#include "engine/render/Label.h"
#include "play/ScenePlay.h"
#include "services/BuildSettings.h"

#include <rapidjson/document.h>

#include <algorithm>

namespace {

using fe::FrontendTest;

// Shared helpers for the menu tests. They start the menu directly or find it in the running scene,
// and read its state through dumpMenu() or its child nodes.
class MenuTest : public FrontendTest {
protected:
    // Skips the loading scene, so the launch counter does not move; tests that depend on it set
    // DataHolder::rate themselves. One frame has already run on return, so the entry animations
    // are one step in. Stored values must be set before this call for the menu to be built from
    // them.
    SceneMenu* startMenu() {
        eng::Director::shared().runWithScene(SceneMenu::createScene());
        frames(1);
        return SceneMenu::fromScene(eng::Director::shared().runningScene());
    }

    static SceneMenu* runningMenu() { return SceneMenu::fromScene(eng::Director::shared().runningScene()); }

    /// The menu's dump member, as a script would read it.
    rapidjson::Value& dump(const SceneMenu& menu) {
        // The strings and members of value_ are allocated from doc_, so the document has to
        // outlive it. The returned reference is to the fixture's own value: the next dump()
        // overwrites what an earlier reference showed.
        doc_.SetObject();
        value_ = dumpMenu(menu, doc_.GetAllocator());
        return value_;
    }

    // Counts dialogs among the children instead of trusting menu.dialog, which can point at only
    // one and would hide a second.
    static int dialogsOn(const SceneMenu& menu) {
        int n = 0;
        for (eng::Node* child : menu.children()) n += dynamic_cast<Dialog*>(child) ? 1 : 0;
        return n;
    }

    // A dialog member that is not a string, such as the null of a menu without a dialog, reads as
    // "none".
    static std::string dialogKind(rapidjson::Value& menuDump) {
        const rapidjson::Value& d = menuDump["dialog"];
        return d.IsString() ? d.GetString() : "none";
    }

    rapidjson::Document doc_;
    // Declared after doc_ so that it is destroyed first, while the allocator it used still exists.
    rapidjson::Value value_;
};

// A stored rank and the badge it must give: the frame's name, the label's text, and whether that
// text is shown.
struct BadgeCase {
    int rank;
    const char* frame;
    const char* label;
    bool labelVisible;
};

class RankBadgeTest : public MenuTest, public ::testing::WithParamInterface<BadgeCase> {};

TEST_P(RankBadgeTest, ShowsMedalOrNumber) {
    const BadgeCase& c = GetParam();
    EXPECT_EQ(eng::Settings::shared().setInteger(keys::kRank, c.rank), eng::WriteResult::Stored);
    SceneMenu* menu = startMenu();
    ASSERT_NE(menu, nullptr);
    rapidjson::Value& d = dump(*menu);
    EXPECT_STREQ(d["rank_frame"].GetString(), c.frame);
    EXPECT_STREQ(d["rank_label"].GetString(), c.label);
    EXPECT_EQ(d["rank_label_visible"].GetBool(), c.labelVisible);
}

INSTANTIATE_TEST_SUITE_P(Ranks, RankBadgeTest,
                         ::testing::Values(BadgeCase{0, "rank-text", "???", true},
                                           BadgeCase{1, "rank-1", "1", false}, BadgeCase{2, "rank-2", "2", false},
                                           BadgeCase{3, "rank-3", "3", false}, BadgeCase{4, "rank-text", "4", true},
                                           BadgeCase{17, "rank-text", "17", true},
                                           BadgeCase{-5, "rank-text", "-5", true}),
                         [](const auto& p) {
                             // Test names may not hold a minus sign, so -5 becomes "Minus5" and 17
                             // becomes "Rank17".
                             const int r = p.param.rank;
                             return (r < 0 ? "Minus" : "Rank") + std::to_string(r < 0 ? -r : r);
                         });

// Nothing is stored beforehand, so the values checked first are the defaults for absent keys.
TEST_F(MenuTest, FirstStartLoadsTheDefaultsAndAnimatesIn) {
    SceneMenu* menu = startMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(DataHolder::level, 1);
    EXPECT_EQ(DataHolder::change, 10);
    EXPECT_TRUE(AudioManager::SOUND_ENABLE);
    EXPECT_TRUE(AudioManager::MUSIC_ENABLE);
    EXPECT_EQ(eng::Audio::shared().musicState(), eng::MusicState::Playing);
    EXPECT_EQ(hostCalls("showAdmob"), std::vector<std::string>{"[true]"});

    rapidjson::Value& d = dump(*menu);
    EXPECT_TRUE(d["dialog"].IsNull());
    EXPECT_STREQ(d["inform_label"].GetString(), keys::kDefaultInform);
    EXPECT_TRUE(d["buttons_enabled"].GetBool());

    ASSERT_NE(menu->informLabel, nullptr);
    const eng::Node* strip = menu->informLabel->parent();
    ASSERT_NE(strip, nullptr);
    // One frame of 1/60 s in a 2 s fade gives about 255 / 120, or 2, so below 5 means the strip
    // started out transparent.
    EXPECT_LT(strip->opacity(), 5); // one frame into its 2 s fade

    // Just past the 2 s fade, so the strip must be fully opaque and the buttons must have stopped
    // moving.
    seconds(2.1f);
    EXPECT_EQ(strip->opacity(), 255);
    // Buttons at rest, relative to their group at (-50, 20).
    struct Rest {
        const char* frame;
        eng::Vec2 at;
    };
    for (const Rest& r : {Rest{"bt-play", {880, 350}}, Rest{"bt-highscore", {840, 200}},
                          Rest{"bt-rate", {970, 200}}, Rest{"bt-setting", {1100, 200}}}) {
        const eng::MenuItem* item = button(r.frame);
        ASSERT_NE(item, nullptr) << r.frame;
        EXPECT_EQ(item->position(), r.at) << r.frame;
    }
    EXPECT_EQ(menu->buttonMenu->position(), eng::Vec2(-50, 20));

    // The play button keeps pulsing between 1.0 and 1.05.
    const eng::MenuItem* play = button("bt-play");
    ASSERT_NE(play, nullptr);
    // Both start outside the range of the pulse, so the first sample replaces them.
    float smallest = 2, largest = 0;
    // 130 frames are a little over 2 s at 60 frames a second. That has to cover both ends of the
    // pulse, because each is compared with a tolerance of 0.01.
    for (int i = 0; i < 130; ++i) {
        frames(1);
        smallest = std::min(smallest, play->scaleX());
        largest = std::max(largest, play->scaleX());
    }
    EXPECT_NEAR(smallest, 1.0f, 0.01f);
    EXPECT_NEAR(largest, 1.05f, 0.01f);
}

TEST_F(MenuTest, TickerCrossesTheStripIn19SecondsAndStartsOver) {
    EXPECT_EQ(eng::Settings::shared().setString(keys::kInform, "A short text"), eng::WriteResult::Stored);
    SceneMenu* menu = startMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(menu->informLabel, nullptr);
    const eng::Node* strip = menu->informLabel->parent();
    // The route runs 10 units past each edge: a strip 1280 wide gives 1290 for the entry, and the
    // exit is the label's width plus 10 to the left of zero. The width must be measured here,
    // before the longer text changes it.
    const float entryX = strip->contentSize().width + 10;
    const float exitX = -menu->informLabel->contentSize().width - 10;
    EXPECT_EQ(entryX, 1290);
    EXPECT_EQ(menu->informLabel->position().y, strip->contentSize().height / 2);
    // A later text keeps the route worked out for this one.
    menu->informLabel->setString("A much, much longer text than the one the menu was built with");

    std::vector<float> xs;
    // 21 s of frames: the crossing of 19 s and about two seconds of the next round. Each position
    // is read before its frame runs, so index / 60 is the time since the menu's first frame.
    for (int i = 0; i < 21 * 60; ++i) {
        xs.push_back(menu->informLabel->position().x);
        frames(1);
    }
    const auto lowest = std::min_element(xs.begin(), xs.end());
    EXPECT_NEAR(*lowest, exitX, 0.5f);
    const auto index = lowest - xs.begin();
    EXPECT_NEAR(static_cast<float>(index) / 60.0f, 19.0f, 0.1f);
    // Makes sure the two samples after the lowest one exist. The larger of them is taken as the
    // restart, with a tolerance of 2 because the text may already have moved on by then.
    ASSERT_LT(index + 3, static_cast<long>(xs.size()));
    // Straight back to the entry, then moving left again.
    const float after = *std::max_element(lowest + 1, lowest + 3);
    EXPECT_NEAR(after, entryX, 2.0f);
    // The last sample is well into the second round, so it must lie left of the entry; a ticker
    // that stopped there would fail.
    EXPECT_LT(xs.back(), entryX);
}

TEST_F(MenuTest, LogoBouncesDownToItsPlace) {
    SceneMenu* menu = startMenu();
    ASSERT_NE(menu, nullptr);
    eng::Node* logo = nullptr;
    // The logo is looked up by the name of its sprite frame. Sprites without a frame are passed
    // over before the name is read.
    for (eng::Node* child : menu->children()) {
        auto* s = dynamic_cast<eng::Sprite*>(child);
        if (s && s->spriteFrame() && s->spriteFrame()->name() == "logo.png") logo = s;
    }
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(logo->localZOrder(), 2);
    // After one frame the logo is still above the 768 high picture, so it really drops in and is
    // not just placed.
    EXPECT_GT(logo->position().y, 768);
    seconds(1.0f);
    // Compared exactly: after the bounce the logo must rest on its target without any remainder.
    EXPECT_EQ(logo->position(), eng::Vec2(31, 350));
    EXPECT_FLOAT_EQ(logo->scaleX(), 0.8f);
}

TEST_F(MenuTest, PlayDisablesEveryButtonAndFadesToPlay) {
    SceneMenu* menu = startMenu();
    ASSERT_NE(menu, nullptr);
    seconds(1.0f);
    ASSERT_TRUE(click("bt-play"));
    EXPECT_FALSE(menu->buttonMenu->isEnabled());
    for (const char* frame : {"bt-play", "bt-highscore", "bt-rate", "bt-setting"}) {
        // The button stays in the menu; the lookup finds nothing because its group no longer takes
        // touches.
        EXPECT_EQ(button(frame), nullptr) << frame << " still takes touches";
    }
    EXPECT_EQ(eng::Audio::shared().playedSinceTake(), std::vector<std::string>{"raw/so-button.mp3"});
    EXPECT_TRUE(eng::Director::shared().isInTransition());
    // The play scene already counts as the running one while the fade is still going on.
    EXPECT_NE(ScenePlay::fromScene(eng::Director::shared().runningScene()), nullptr);
    // A second press during the fade does nothing.
    drainRecords();
    // The resting place of bt-highscore is (840 - 50, 200 + 20) = (790, 220), close to this point,
    // so the tap would reach it if the group were still enabled. The back key is tried as well,
    // since it does not go through the buttons.
    tap({790, 250});
    backKey();
    EXPECT_TRUE(hostCalls("showLoading").empty());
    EXPECT_TRUE(eng::Audio::shared().playedSinceTake().empty());
    // Longer than the fade, so the transition must be over and must have ended in the play scene.
    seconds(0.6f);
    EXPECT_FALSE(eng::Director::shared().isInTransition());
    EXPECT_NE(ScenePlay::fromScene(eng::Director::shared().runningScene()), nullptr);
}

TEST_F(MenuTest, RateButtonOpensTheStorePageOnly) {
    EXPECT_EQ(eng::Settings::shared().setInteger(keys::kSaveRate, 3), eng::WriteResult::Stored);
    // The store and the holder are set alike because startMenu() does not run the loading scene.
    // Both must still be 3 after the click; the button of the same name in the rate prompt writes
    // -1 instead.
    DataHolder::rate = 3;
    SceneMenu* menu = startMenu();
    ASSERT_NE(menu, nullptr);
    seconds(1.0f);
    ASSERT_TRUE(click("bt-rate"));
    EXPECT_EQ(eng::links::openedSinceTake(), std::vector<std::string>{settings::GameStorePageUrl});
    EXPECT_EQ(DataHolder::rate, 3);
    EXPECT_EQ(eng::Settings::shared().getInteger(keys::kSaveRate, 0), 3);
    EXPECT_EQ(dialogsOn(*menu), 0);
}

TEST_F(MenuTest, DoubleBackKeyOpensOneDialogAndNoneWhileClosing) {
    SceneMenu* menu = startMenu();
    ASSERT_NE(menu, nullptr);
    // Both presses reach the menu in the same frame.
    eng::Director::shared().queueKey(eng::KeyCode::Back, true);
    eng::Director::shared().queueKey(eng::KeyCode::Back, false);
    eng::Director::shared().queueKey(eng::KeyCode::Back, true);
    eng::Director::shared().queueKey(eng::KeyCode::Back, false);
    frames(1);
    // The second release arrives before any frame has passed, so the menu must already know about
    // the first dialog when it handles it.
    EXPECT_EQ(dialogsOn(*menu), 1);
    EXPECT_EQ(dialogKind(dump(*menu)), "exit");
    EXPECT_FALSE(dump(*menu)["buttons_enabled"].GetBool());
    backKey();
    EXPECT_EQ(dialogsOn(*menu), 1);

    // Gives the dialog time to finish opening before the tap that closes it.
    seconds(0.5f);
    tap({30, 700});
    // Closing takes time, so menu->dialog is still set right after the tap. This is the interval
    // in which another back key must be ignored.
    const Dialog* closing = menu->dialog;
    ASSERT_NE(closing, nullptr);
    backKey();
    // Comparing pointers shows a replaced dialog; the count on the next line shows an added one.
    EXPECT_EQ(menu->dialog, closing);
    EXPECT_EQ(dialogsOn(*menu), 1);

    seconds(0.5f);
    // Once closed, the dialog and its dim layer are both forgotten and the buttons work again.
    // Without that, the last back key of this test could not open a new dialog.
    EXPECT_EQ(menu->dialog, nullptr);
    EXPECT_EQ(menu->dimLayer, nullptr);
    EXPECT_EQ(dialogsOn(*menu), 0);
    EXPECT_TRUE(dump(*menu)["buttons_enabled"].GetBool());
    backKey();
    EXPECT_EQ(dialogKind(dump(*menu)), "exit");
}

// A foreign key is sent as press and release, since a press alone would prove nothing for a menu
// that acts on release.
TEST_F(MenuTest, OtherKeysDoNothing) {
    SceneMenu* menu = startMenu();
    ASSERT_NE(menu, nullptr);
    eng::Director::shared().queueKey(eng::KeyCode::Other, true);
    eng::Director::shared().queueKey(eng::KeyCode::Other, false);
    frames(1);
    EXPECT_EQ(menu->dialog, nullptr);
    // The back key acts on release, not on press.
    eng::Director::shared().queueKey(eng::KeyCode::Back, true);
    frames(1);
    EXPECT_EQ(menu->dialog, nullptr);
    eng::Director::shared().queueKey(eng::KeyCode::Back, false);
    frames(1);
    EXPECT_NE(menu->dialog, nullptr);
}

TEST_F(MenuTest, SixthStartPromptsOnceThenTheExitDialog) {
    // The loading scene turns the stored 5 into 6, the value at which the back key brings up the
    // rate prompt.
    EXPECT_EQ(eng::Settings::shared().setInteger(keys::kSaveRate, 5), eng::WriteResult::Stored);
    eng::Director::shared().runWithScene(SceneLoading::createScene());
    ASSERT_TRUE(runUntil([] { return runningMenu() != nullptr; }, 2000));
    SceneMenu* menu = runningMenu();
    EXPECT_EQ(DataHolder::rate, 6);

    backKey();
    EXPECT_EQ(dialogKind(dump(*menu)), "rate");
    // The counter goes back to 0 when the prompt opens, before any answer, in the holder and in
    // the store. Starting from 0, it takes six more starts to reach 6 again.
    EXPECT_EQ(DataHolder::rate, 0);
    EXPECT_EQ(eng::Settings::shared().getInteger(keys::kSaveRate, -100), 0);

    seconds(0.5f);
    tap({30, 700});
    seconds(0.6f);
    ASSERT_EQ(menu->dialog, nullptr);
    // The same key in the same run now finds 0 and opens the exit dialog.
    backKey();
    EXPECT_EQ(dialogKind(dump(*menu)), "exit");
}

TEST_F(MenuTest, RatePromptActions) {
    EXPECT_EQ(eng::Settings::shared().setInteger(keys::kHighscore, 1234), eng::WriteResult::Stored);
    SceneMenu* menu = startMenu();
    ASSERT_NE(menu, nullptr);
    // Stands in for the sixth start; the menu reads the holder when the key comes, so setting it
    // after the menu was built is enough.
    DataHolder::rate = 6;
    backKey();
    ASSERT_EQ(dialogKind(dump(*menu)), "rate");
    seconds(0.5f);
    // Clears earlier sounds and host calls, so the two sounds counted below belong to the two
    // clicks.
    drainRecords();

    ASSERT_TRUE(click("bt-share"));
    // The host receives the arguments as one JSON array: the text with the stored score, then the
    // store page.
    EXPECT_EQ(hostCalls("share"), std::vector<std::string>{std::string("[\"Can you beat me with 1234 score ?\",\"") +
                                                           settings::GameStorePageUrl + "\"]"});
    ASSERT_TRUE(click("bt-rate"));
    EXPECT_EQ(eng::links::openedSinceTake(), std::vector<std::string>{settings::GameStorePageUrl});
    // Rating replaces the 0 written when the prompt opened by -1, the value that later starts
    // leave alone.
    EXPECT_EQ(DataHolder::rate, -1);
    EXPECT_EQ(eng::Settings::shared().getInteger(keys::kSaveRate, 0), -1);
    // Both leave the prompt open; each played the click.
    EXPECT_EQ(dialogKind(dump(*menu)), "rate");
    EXPECT_EQ(eng::Audio::shared().playedSinceTake().size(), 2u);
    EXPECT_FALSE(eng::Director::shared().isEndRequested());

    ASSERT_TRUE(click("bt-exit"));
    EXPECT_TRUE(eng::Director::shared().isEndRequested());

    // Rated: later starts never count again.
    SceneLoading::createScene();
    EXPECT_EQ(DataHolder::rate, -1);
}

TEST_F(MenuTest, ExitDialogOkEndsTheApplication) {
    SceneMenu* menu = startMenu();
    ASSERT_NE(menu, nullptr);
    backKey();
    seconds(0.5f);
    drainRecords();
    ASSERT_TRUE(click("bt-ok"));
    // Only the request is recorded; the process goes on, which is why the test can still check the
    // sound.
    EXPECT_TRUE(eng::Director::shared().isEndRequested());
    EXPECT_EQ(eng::Audio::shared().playedSinceTake(), std::vector<std::string>{"raw/so-button.mp3"});
}

} // namespace
