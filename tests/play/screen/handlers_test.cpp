// What each button of the pause and finish dialogs does, and the header's
// pause button, in a running play scene.

#include "engine/input/Menu.h"
#include "frontend/SceneMenu.h"
#include "play/screen/DialogGame.h"
#include "play/screen/ObjectTime.h"
#include "services/BuildSettings.h"
#include "play/PlayRulesFixture.h"

namespace {

using rulestest::runFrames;

// Presses dialog and header buttons in a running play scene and checks what follows in the store,
// the audio, the recorded host calls and the next scene. The fixture starts a scene; its press
// helper opens a dialog if none is open, finds the button by its image and empties the records
// just before activating it, so later checks see only that press. Scene changes need frames, which
// afterFade runs before it reads the running scene. After that the raw scene pointer must not be
// used, and the weak one tells whether the old scene is gone.
std::string frameOf(const eng::Sprite* sprite) {
    // The name keeps its extension here, so the tests compare with full names such as "item.png".
    if (!sprite || !sprite->spriteFrame()) return {};
    return sprite->spriteFrame()->name();
}

// Takes the frame without its extension: "bt-back" matches an item showing "bt-back.png". The
// result is null when no item shows that image at the moment.
eng::MenuItem* itemShowing(const eng::Menu* menu, const std::string& frame) {
    for (eng::Node* child : menu->children()) {
        auto* item = dynamic_cast<eng::MenuItem*>(child);
        if (item && frameOf(item->displayedImage()) == frame + ".png") return item;
    }
    return nullptr;
}

class HandlersTest : public rulestest::PlayRulesTest {
protected:
    void SetUp() override {
        PlayRulesTest::SetUp();
        // Both flags are on so that clicks can be heard and music plays; with sound off, clicked()
        // would find nothing.
        AudioManager::SOUND_ENABLE = true;
        AudioManager::MUSIC_ENABLE = true;
        play = startPlay();
        // A fatal failure here makes GoogleTest skip the test body, so tests may use `play`
        // without checking it again.
        ASSERT_NE(play, nullptr);
        waitForPlay(play);
        weak = play;
    }

    /// Opens dialog `type` and presses the button showing `frame` in it.
    void press(int type, const std::string& frame) {
        // An open dialog is reused and `type` is then ignored. This lets a test press twice in one
        // pause dialog, or open a finish dialog first and read the store before pressing.
        if (!play->screen().dialog) play->createDialog(static_cast<ScenePlay::DialogType>(type));
        ASSERT_NE(play->screen().dialog, nullptr);
        eng::MenuItem* item = itemShowing(play->screen().dialog->menu, frame);
        // A fatal failure leaves only this helper; the calling test runs on with its own checks.
        ASSERT_NE(item, nullptr) << frame;
        // The records are emptied after the dialog is open, so calls and sounds from opening it
        // are not taken for effects of the press.
        host::takeCalls();
        eng::Audio::shared().takePlayed();
        item->activate();
    }

    // Looks at the first sound since the last take, so the click must come before any other sound
    // the handler causes.
    static bool clicked() {
        const std::vector<std::string>& played = eng::Audio::shared().playedSinceTake();
        return !played.empty() && played.front() == catalogue::kSoundButton;
    }

    /// After a scene change: the scene now running.
    static eng::Scene* afterFade() {
        // The frames let the change of scene finish; read earlier, the running scene might not be
        // the new one yet.
        runFrames(40);
        return eng::Director::shared().runningScene();
    }

    ScenePlay* play = nullptr;
    // Turns false once the scene is destroyed, which the raw pointer cannot show.
    eng::WeakPtr<ScenePlay> weak;
};

TEST_F(HandlersTest, SoundSwitchInvertsAndStores) {
    press(0, "bt-sound-o");
    EXPECT_TRUE(clicked()); // still clicks: gated by the old value
    EXPECT_FALSE(AudioManager::SOUND_ENABLE);
    // The default is the opposite of the expected value, so a key that was never written fails the
    // check. The other stored flags here are read the same way.
    EXPECT_FALSE(eng::Settings::shared().getBool(keys::kSound, true));
    // The dialog is still open and its switch now shows the off image, so the second press has to
    // look for "bt-sound-f".
    press(0, "bt-sound-f");
    EXPECT_TRUE(AudioManager::SOUND_ENABLE);
    EXPECT_TRUE(eng::Settings::shared().getBool(keys::kSound, false));
}

TEST_F(HandlersTest, MusicSwitchPausesAndRestarts) {
    // Without this precondition the paused state below would not prove that the press caused it.
    ASSERT_EQ(eng::Audio::shared().musicState(), eng::MusicState::Playing);
    press(0, "bt-music-o");
    EXPECT_TRUE(clicked());
    EXPECT_FALSE(AudioManager::MUSIC_ENABLE);
    EXPECT_FALSE(eng::Settings::shared().getBool(keys::kMusic, true));
    EXPECT_EQ(eng::Audio::shared().musicState(), eng::MusicState::Paused);
    press(0, "bt-music-f");
    EXPECT_TRUE(AudioManager::MUSIC_ENABLE);
    EXPECT_EQ(eng::Audio::shared().musicState(), eng::MusicState::Playing);
    EXPECT_EQ(eng::Audio::shared().musicTrack(), catalogue::kMusic);
}

TEST_F(HandlersTest, BackFromPauseSavesAndGoesToTheMenu) {
    // Set in memory only; the 250 read from the store below can come only from the save.
    DataHolder::score = 250;
    press(0, "bt-back");
    EXPECT_TRUE(clicked());
    EXPECT_TRUE(eng::Settings::shared().getBool(keys::kConti, false));
    EXPECT_EQ(eng::Settings::shared().getInteger(keys::kScore, 0), 250);
    EXPECT_EQ(hostCalls("showToast"), std::vector<std::string>{"[\"Auto-saved\",false]"});
    eng::Scene* now = afterFade();
    EXPECT_NE(SceneMenu::fromScene(now), nullptr);
    // Holds only after afterFade() has run its frames, since the old scene lives on during the
    // change.
    EXPECT_FALSE(weak);
    EXPECT_TRUE(DataHolder::conti); // reloaded by the menu
}

// Closing the window stores the very group the home button stores, without
// the toast; over a finish dialog it stores nothing more.
TEST_F(HandlersTest, ClosingStoresWhatHomeStoresWithoutAToast) {
    const char* const saveKeys[] = {keys::kConti, keys::kLevel,    keys::kMoveType, keys::kChange, keys::kScore,
                                    keys::kTime,  keys::kSaveBool, keys::kSaveStr,  keys::kWin};
    // Reads each key both as text and as an integer, so a change in either reading shows. An
    // absent key gives an entry ending in "?/-99".
    const auto stored = [&] {
        std::vector<std::string> values;
        eng::Settings& store = eng::Settings::shared();
        for (const char* key : saveKeys) {
            values.push_back(key + std::string("=") + store.getString(key, "?") + "/" +
                             std::to_string(store.getInteger(key, -99)));
        }
        return values;
    };
    DataHolder::score = 250;
    host::takeCalls();
    play->storeOnClose();
    EXPECT_TRUE(hostCalls("showToast").empty());
    EXPECT_TRUE(eng::Settings::shared().getBool(keys::kConti, false));
    // No frame runs between the two saves, so play does not move on and the values can be compared
    // exactly.
    const std::vector<std::string> byClose = stored();
    // Clears the flag after the snapshot was taken, so the home button has to write it again for
    // the two lists to match.
    ASSERT_EQ(eng::Settings::shared().setBool(keys::kConti, false), eng::WriteResult::Stored);
    press(0, "bt-back");
    EXPECT_EQ(stored(), byClose);
}

TEST_F(HandlersTest, ClosingOverAFinishDialogKeepsItsLevelEnd) {
    play->createDialog(ScenePlay::DialogType::Won);
    // Read after the dialog opened, because opening the won form already stores the level's end;
    // closing must then leave that value alone.
    const int level = eng::Settings::shared().getInteger(keys::kLevel, -1);
    play->storeOnClose();
    EXPECT_EQ(eng::Settings::shared().getInteger(keys::kLevel, -1), level);
    // An ordinary save would set this flag to true, as the test above shows, so false means that
    // closing did not save over the finished level.
    EXPECT_FALSE(eng::Settings::shared().getBool(keys::kConti, true));
    EXPECT_TRUE(eng::Settings::shared().getBool(keys::kWin, false));
}

TEST_F(HandlersTest, BackFromAFinishDialogGoesToTheMenuStoringNothingMore) {
    play->createDialog(ScenePlay::DialogType::Won);
    // Taken once the finish dialog has stored its group, so any later write to the level would
    // show as a difference.
    const int level = eng::Settings::shared().getInteger(keys::kLevel, -1);
    press(1, "bt-back");
    EXPECT_TRUE(clicked());
    EXPECT_TRUE(hostCalls("showToast").empty());
    EXPECT_NE(SceneMenu::fromScene(afterFade()), nullptr);
    EXPECT_EQ(eng::Settings::shared().getInteger(keys::kLevel, -1), level);
    EXPECT_FALSE(eng::Settings::shared().getBool(keys::kConti, true));
}

TEST_F(HandlersTest, RetryStartsTheLevelAgainFromItsFirstScoreInMemoryOnly) {
    // The level began at 400 and 60 points were made since; retry drops those 60 and goes back to
    // 400.
    DataHolder::lastscore = 400;
    DataHolder::score = 460;
    DataHolder::change = 3; // hints spent stay spent
    DataHolder::conti = true;
    press(0, "bt-replay");
    EXPECT_TRUE(clicked());
    EXPECT_EQ(DataHolder::score, 400);
    EXPECT_FALSE(DataHolder::conti);
    // The default comes back, so the restored score was not written to the store.
    EXPECT_EQ(eng::Settings::shared().getInteger(keys::kScore, -1), -1);
    ScenePlay* fresh = ScenePlay::fromScene(afterFade());
    ASSERT_NE(fresh, nullptr);
    EXPECT_FALSE(weak);
    EXPECT_EQ(fresh->screen().changeLabel->string(), "3");
    EXPECT_EQ(fresh->screen().timer->getTimePresent(), 600);
}

TEST_F(HandlersTest, ContinueSlidesTheDialogOutThenPlayGoesOn) {
    play->createDialog(ScenePlay::DialogType::Pause);
    runFrames(40); // slid in; tiles face down
    for (int n = 0; n < board::kCells; ++n) {
        {
            eng::Sprite* cell = play->view().sprite(board::cellAt(n));
            // Cells without a tile have hidden sprites and are passed over; only visible ones must
            // show the back.
            if (cell->isVisible()) {
                ASSERT_EQ(frameOf(cell), "item.png");
            }
        }
    }
    press(0, "bt-conti");
    EXPECT_TRUE(clicked());
    // The menu is off from the moment of the press, so no second button can be pressed while the
    // dialog slides out.
    EXPECT_FALSE(play->screen().dialog->menu->isEnabled());
    runFrames(20);
    // Still closing: the board, the timer and the header wait.
    EXPECT_TRUE(play->flow().dialogOpen);
    EXPECT_FALSE(play->screen().headerMenu->isEnabled());
    // The first 20 frames end in the middle of the closing and these 20 complete it; only then are
    // the dialog and its shade gone and the header usable.
    runFrames(20);
    EXPECT_FALSE(play->flow().dialogOpen);
    EXPECT_EQ(play->screen().dialog, nullptr);
    EXPECT_EQ(play->screen().dialogShade, nullptr);
    EXPECT_TRUE(play->screen().headerMenu->isEnabled());
    for (int n = 0; n < board::kCells; ++n) {
        {
            eng::Sprite* cell = play->view().sprite(board::cellAt(n));
            if (!cell->isVisible()) continue;
            // Each visible tile shows its face again, and the face must match the kind the board
            // holds for that cell.
            ASSERT_EQ(frameOf(cell), faceName(play->board().kind(board::cellAt(n))) + ".png");
        }
    }
    // Play goes on: the timer runs again.
    const float gathered = play->screen().timer->tickElapsed;
    runFrames(1);
    // One frame is enough to show that the timer runs; the check asks for a change, not for
    // growth.
    EXPECT_NE(play->screen().timer->tickElapsed, gathered);
}

TEST_F(HandlersTest, SubmitSendsTheBestScore) {
    // Set before the press, which starts the submission. The test checks only that the busy
    // indicator appears and does not wait for an answer.
    settings::setHighscoreSubmitUrl("http://127.0.0.1:9/hscore4");
    play->createDialog(ScenePlay::DialogType::Won);
    press(1, "bt-submit");
    EXPECT_TRUE(clicked());
    EXPECT_EQ(hostCalls("showLoading"), std::vector<std::string>{"[true]"});
}

TEST_F(HandlersTest, ReplayStartsOverAtLevelOne) {
    // Level 6 makes the "1" below meaningful: it can come only from starting over.
    DataHolder::level = 6;
    play->createDialog(ScenePlay::DialogType::Lost);
    press(2, "bt-replay");
    EXPECT_TRUE(clicked());
    EXPECT_FALSE(DataHolder::conti);
    ScenePlay* fresh = ScenePlay::fromScene(afterFade());
    ASSERT_NE(fresh, nullptr);
    EXPECT_FALSE(weak);
    EXPECT_EQ(fresh->screen().levelLabel->string(), "1");
    EXPECT_EQ(fresh->screen().scoreLabel->string(), "0");
}

// `won` is the level just finished; the level dealt next is one higher, and the advert depends on
// that one.
struct NextCase {
    int won;
    bool advert;
};

// Builds on HandlersTest, so every case gets a running scene and the press helper.
class NextTable : public HandlersTest, public ::testing::WithParamInterface<NextCase> {};

TEST_P(NextTable, NextDealsTheAdvancedLevelWithAnAdvertOnOddLevels) {
    // The scene is already running, so the level is changed in memory before the won dialog works
    // out the next one.
    DataHolder::level = GetParam().won;
    play->createDialog(ScenePlay::DialogType::Won);
    // Set after the dialog opened, so the false found below is the work of the button's handler.
    DataHolder::conti = true;
    press(1, "bt-next");
    EXPECT_TRUE(clicked());
    EXPECT_FALSE(DataHolder::conti);
    EXPECT_EQ(hostCalls("showIntertitial").size(), GetParam().advert ? 1u : 0u);
    ScenePlay* fresh = ScenePlay::fromScene(afterFade());
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->screen().levelLabel->string(), std::to_string(GetParam().won + 1));
}

// Winning level 2 leads to level 3, which is odd and brings an advert; winning level 5 leads to
// level 6, which brings none.
INSTANTIATE_TEST_SUITE_P(Next, NextTable,
                         ::testing::Values(NextCase{1, false}, NextCase{2, true}, NextCase{5, false},
                                           NextCase{8, true}));

TEST_F(HandlersTest, PauseButtonOpensThePauseDialogAndTurnsTheTilesOver) {
    // Leave a gap to see that empty cells stay empty.
    ScenePlayProbe::board(*play).clear({0, 0});
    // The test empties the cell in the board and hides its sprite itself, so that both agree
    // before the tiles turn over.
    play->view().sprite({0, 0})->setVisible(false);
    eng::MenuItem* pause = itemShowing(play->screen().headerMenu, "bt-pause");
    ASSERT_NE(pause, nullptr);
    // This button is pressed without the helper, so earlier sounds have to be dropped here for
    // clicked() to be meaningful.
    eng::Audio::shared().takePlayed();
    pause->activate();
    EXPECT_TRUE(clicked());
    ASSERT_NE(play->screen().dialog, nullptr);
    EXPECT_EQ(play->screen().dialog->type(), DialogGame::Type::Pause);
    EXPECT_TRUE(play->flow().dialogOpen);
    EXPECT_FALSE(play->screen().headerMenu->isEnabled());
    EXPECT_NE(play->screen().dialogShade, nullptr);
    runFrames(32);
    // Turning the tiles over must not make the sprite of an empty cell visible again.
    EXPECT_FALSE(play->view().sprite({0, 0})->isVisible());
    for (int n = 0; n < board::kCells; ++n) {
        {
            eng::Sprite* cell = play->view().sprite(board::cellAt(n));
            if (cell->isVisible()) {
                EXPECT_EQ(frameOf(cell), "item.png");
            }
        }
    }
}

} // namespace
