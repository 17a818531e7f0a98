// The menu's dialogs: entrance, the settings switches, and the rule that a
// touch ending outside the dialog closes it.

#include "FrontendHarness.h"

#include "engine/input/Menu.h"
#include "engine/render/LayerColor.h"
#include "frontend/DialogExit.h"
#include "frontend/DialogSetting.h"
#include "frontend/SceneMenu.h"

#include <optional>

namespace {

using fe::FrontendTest;

// These tests drive the real menu scene through its dialogs using simulated clicks, back keys and
// raw touches. The fixture starts the scene and can open the settings dialog, and time then moves
// only as the tests run frames. Settings, audio state and the static AudioManager flags are shared
// state, so a switch click is checked in all of them as well as in the frame it shows. The
// dismissal tests use the dialog that the back key opens, and watch the menu's dialog and dimLayer
// pointers and its button menu.
class DialogTest : public FrontendTest {
protected:
    SceneMenu* startMenu() {
        eng::Director::shared().runWithScene(SceneMenu::createScene());
        frames(1);
        return SceneMenu::fromScene(eng::Director::shared().runningScene());
    }

    /// Opens the settings dialog with the menu's button and lets it arrive.
    DialogSetting* openSettings(SceneMenu& menu) {
        // The menu's own buttons need time to arrive before a click can find them. A failed click
        // gives null, which callers must check.
        seconds(1.0f);
        if (!click("bt-setting")) return nullptr;
        seconds(0.5f);
        // Drops the sound of the click that opened the dialog, so that a later takePlayed holds
        // just the switch clicks.
        drainRecords();
        // Also null when some other dialog is open, so the callers' null check covers the wrong
        // type too.
        return dynamic_cast<DialogSetting*>(menu.dialog);
    }
};

struct SwitchCase {
    const char* name;
    // An empty optional leaves the key unwritten, which tests the default; false is written and
    // tests the stored value.
    std::optional<bool> sound, music; // nothing: never stored
    const char* soundFrame;
    const char* musicFrame;
};

class SettingSwitchesTest : public DialogTest, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(SettingSwitchesTest, StartFromTheStoredValues) {
    const SwitchCase& c = GetParam();
    SceneMenu* menu = startMenu();
    ASSERT_NE(menu, nullptr);
    // Stored after the menu loaded: the dialog reads the store itself.
    if (c.sound) {
        EXPECT_EQ(eng::Settings::shared().setBool(keys::kSound, *c.sound), eng::WriteResult::Stored);
    }
    if (c.music) {
        EXPECT_EQ(eng::Settings::shared().setBool(keys::kMusic, *c.music), eng::WriteResult::Stored);
    }
    DialogSetting* dialog = openSettings(*menu);
    ASSERT_NE(dialog, nullptr);
    ASSERT_NE(dialog->soundSwitch, nullptr);
    ASSERT_NE(dialog->musicSwitch, nullptr);
    EXPECT_EQ(shownFrame(*dialog->soundSwitch), c.soundFrame);
    EXPECT_EQ(shownFrame(*dialog->musicSwitch), c.musicFrame);
    // An unwritten key counts as on: NothingStored expects true here and the "-o" frames above,
    // while BothOff expects false and the "-f" frames.
    EXPECT_EQ(AudioManager::SOUND_ENABLE, c.sound.value_or(true));
    EXPECT_EQ(AudioManager::MUSIC_ENABLE, c.music.value_or(true));
}

INSTANTIATE_TEST_SUITE_P(Stored, SettingSwitchesTest,
                         ::testing::Values(SwitchCase{"NothingStored", {}, {}, "bt-sound-o", "bt-music-o"},
                                           SwitchCase{"SoundOffMusicOn", false, true, "bt-sound-f", "bt-music-o"},
                                           SwitchCase{"SoundOnMusicOff", true, false, "bt-sound-o", "bt-music-f"},
                                           SwitchCase{"BothOff", false, false, "bt-sound-f", "bt-music-f"}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(DialogTest, SoundSwitchClicksBeforeItMutes) {
    SceneMenu* menu = startMenu();
    ASSERT_NE(menu, nullptr);
    DialogSetting* dialog = openSettings(*menu);
    ASSERT_NE(dialog, nullptr);

    // On -> off: the click is still heard.
    ASSERT_TRUE(click("bt-sound-o"));
    // Taking empties the record, so the later check for silence sees the second click alone.
    EXPECT_EQ(eng::Audio::shared().takePlayed(), std::vector<std::string>{"raw/so-button.mp3"});
    EXPECT_FALSE(AudioManager::SOUND_ENABLE);
    // The fallback is the opposite of the expected value: had the click stored nothing, this would
    // read true and fail. The check after switching on uses false for the same reason.
    EXPECT_FALSE(eng::Settings::shared().getBool(keys::kSound, true));
    EXPECT_EQ(shownFrame(*dialog->soundSwitch), "bt-sound-f");

    // Off -> on: silent, then on.
    ASSERT_TRUE(click("bt-sound-f"));
    EXPECT_TRUE(eng::Audio::shared().takePlayed().empty());
    EXPECT_TRUE(AudioManager::SOUND_ENABLE);
    EXPECT_TRUE(eng::Settings::shared().getBool(keys::kSound, false));
    EXPECT_EQ(shownFrame(*dialog->soundSwitch), "bt-sound-o");
}

TEST_F(DialogTest, MusicSwitchPausesAndStartsAfresh) {
    SceneMenu* menu = startMenu();
    ASSERT_NE(menu, nullptr);
    DialogSetting* dialog = openSettings(*menu);
    ASSERT_NE(dialog, nullptr);
    // The pause below proves something only if the music is running beforehand.
    ASSERT_EQ(eng::Audio::shared().musicState(), eng::MusicState::Playing);

    ASSERT_TRUE(click("bt-music-o"));
    EXPECT_EQ(eng::Audio::shared().takePlayed(), std::vector<std::string>{"raw/so-button.mp3"});
    EXPECT_FALSE(AudioManager::MUSIC_ENABLE);
    EXPECT_FALSE(eng::Settings::shared().getBool(keys::kMusic, true));
    EXPECT_EQ(eng::Audio::shared().musicState(), eng::MusicState::Paused);
    EXPECT_EQ(shownFrame(*dialog->musicSwitch), "bt-music-f");

    ASSERT_TRUE(click("bt-music-f"));
    EXPECT_TRUE(AudioManager::MUSIC_ENABLE);
    EXPECT_EQ(eng::Audio::shared().musicState(), eng::MusicState::Playing);
    // Playing alone would not show what is being played; the track must be the catalogue's music
    // again after the pause.
    EXPECT_EQ(eng::Audio::shared().musicTrack(), std::string(catalogue::kMusic));
    EXPECT_EQ(shownFrame(*dialog->musicSwitch), "bt-music-o");
}

TEST_F(DialogTest, EntersFromAboveAndReportsItsCurrentBox) {
    SceneMenu* menu = startMenu();
    ASSERT_NE(menu, nullptr);
    // No time passes after the key, so the first checks see the dialog at its starting point above
    // the screen.
    backKey();
    Dialog* dialog = menu->dialog;
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->localZOrder(), 3);
    ASSERT_NE(menu->dimLayer, nullptr);
    EXPECT_EQ(menu->dimLayer->localZOrder(), 3);
    EXPECT_EQ(menu->dimLayer->opacity(), 157);
    EXPECT_EQ(menu->dimLayer->color(), eng::Color3B::BLACK);
    // Still high above the screen: the centre is not inside it yet.
    EXPECT_GT(dialog->position().y, 768);
    // The same point is tested before and after the entrance. The answer changes from false to
    // true because the hit box follows the dialog's current position, not its resting place.
    EXPECT_FALSE(dialog->isTouched({640, 384}));
    seconds(0.5f);
    EXPECT_EQ(dialog->position(), eng::Vec2(640, 384));
    EXPECT_TRUE(dialog->isTouched({640, 384}));
    EXPECT_FALSE(dialog->isTouched({5, 5}));
}

struct DismissCase {
    const char* name;
    eng::Vec2 begin, end;
    bool closes;
};

// The back key opens the dialog used here, and 0.5 seconds bring it to rest at (640, 384) before
// the touch begins.
class DismissTest : public DialogTest, public ::testing::WithParamInterface<DismissCase> {};

TEST_P(DismissTest, OnlyATouchEndingOutsideCloses) {
    const DismissCase& c = GetParam();
    SceneMenu* menu = startMenu();
    ASSERT_NE(menu, nullptr);
    backKey();
    seconds(0.5f);
    ASSERT_NE(dynamic_cast<DialogExit*>(menu->dialog), nullptr);

    // Began, moved and ended each get a frame of their own, so the dialog handles them as separate
    // steps.
    eng::Director::shared().queueTouchBegan(c.begin);
    frames(1);
    eng::Director::shared().queueTouchMoved(c.end);
    frames(1);
    eng::Director::shared().queueTouchEnded(c.end);
    frames(1);
    if (!c.closes) {
        // Waits longer than the closing slide takes, so a dialog that had wrongly begun to close
        // would be gone by now.
        seconds(1.0f);
        EXPECT_NE(menu->dialog, nullptr);
        // The menu's buttons stay disabled for as long as the dialog is open.
        EXPECT_FALSE(menu->buttonMenu->isEnabled());
        EXPECT_FALSE(eng::Director::shared().isEndRequested());
        return;
    }
    // Closing: the dialog's buttons are dead while it slides out.
    ASSERT_NE(menu->dialog, nullptr);
    EXPECT_FALSE(menu->dialog->menu->isEnabled());
    EXPECT_EQ(button("bt-ok"), nullptr);
    // Roughly halfway out: the dialog has dropped below its resting height of 384 and the dimming
    // is fading from 157. After 0.55 seconds in total both are gone and the menu's buttons work
    // again.
    seconds(0.25f);
    EXPECT_LT(menu->dialog->position().y, 384);
    EXPECT_LT(menu->dimLayer->opacity(), 157);
    seconds(0.3f);
    EXPECT_EQ(menu->dialog, nullptr);
    EXPECT_EQ(menu->dimLayer, nullptr);
    EXPECT_TRUE(menu->buttonMenu->isEnabled());
}

// Where the touch begins makes no difference. Both touches that end at the top, at y 700, close
// the dialog, whether they start on it or not; a touch from (30, 700) to the centre leaves it
// open.
INSTANTIATE_TEST_SUITE_P(Touches, DismissTest,
                         ::testing::Values(DismissCase{"OnDialogToOutside", {640, 384}, {30, 700}, true},
                                           DismissCase{"OutsideToOutside", {30, 700}, {1250, 700}, true},
                                           DismissCase{"OutsideToDialog", {30, 700}, {640, 384}, false},
                                           DismissCase{"WithinTheDialog", {640, 384}, {650, 390}, false}),
                         [](const auto& p) { return std::string(p.param.name); });

// The release point is that of OnDialogToOutside, which does close the dialog. Here the press
// starts on the OK button, so the touch belongs to the button: leaving it cancels the press
// without counting as a touch outside.
TEST_F(DialogTest, OkPressedAndReleasedOutsideNeitherEndsNorCloses) {
    SceneMenu* menu = startMenu();
    ASSERT_NE(menu, nullptr);
    backKey();
    seconds(0.5f);
    eng::MenuItem* ok = button("bt-ok");
    ASSERT_NE(ok, nullptr);
    press(centre(*ok));
    release({30, 700});
    seconds(1.0f);
    EXPECT_NE(menu->dialog, nullptr);
    EXPECT_FALSE(eng::Director::shared().isEndRequested());
}

} // namespace
