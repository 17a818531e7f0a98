// What each end of a level stores, and when the loss dialog opens.

#include "engine/input/Menu.h"
#include "engine/render/Label.h"
#include "play/screen/DialogGame.h"
#include "play/screen/ObjectTime.h"
#include "play/PlayRulesFixture.h"

namespace {

// For the cases written out by hand; the table of level ends has its own fixture, because it needs
// a store filled beforehand.
class LevelEndTest : public rulestest::PlayRulesTest {};

using rulestest::runFrames;

// One way a level can end: the counters before the dialog opens, then what must be found
// afterwards. The fields ending in 2 are checked both in DataHolder and in the settings store.
struct EndCase {
    const char* name;
    // Cast to ScenePlay::DialogType for the call and compared as a number with the type of the
    // opened dialog, so both enums must number the kinds alike. The rows use 1 for a win and 2 for
    // a loss.
    int type;
    int level;
    int score;
    int best;
    // Expected afterwards, in memory and in the store.
    int level2;
    // The hint count starts at 7 in every row: an odd win leaves 7, an even win makes it 8, and a
    // loss sets it to 10.
    int change2;
    int score2;
    // The score that ended the level after a win, but 0 after a loss, like score2.
    int last2;
    int best2;
    bool win2;
    const char* toast; // host toast of the bookkeeping, or null
    const char* sound;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in a failure, so it
// has to stay in the namespace of EndCase.
void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class LevelEndTable : public rulestest::PlayRulesTest, public ::testing::WithParamInterface<EndCase> {
protected:
    // Seeds the store with values that differ from what a level end would write, so that a stray
    // write to one of these keys shows up. The level, score and best keys are left out on purpose:
    // the test reads them with -1 as the default.
    void SetUp() override {
        PlayRulesTest::SetUp();
        // Keys no level end may touch, and a stale save.
        eng::Settings& store = eng::Settings::shared();
        EXPECT_EQ(store.setString(keys::kInform, "hello"), eng::WriteResult::Stored);
        EXPECT_EQ(store.setInteger(keys::kRank, 4), eng::WriteResult::Stored);
        EXPECT_EQ(store.setString(keys::kGift, "https://gift.example/1"), eng::WriteResult::Stored);
        EXPECT_EQ(store.setBool(keys::kHasGift, true), eng::WriteResult::Stored);
        EXPECT_EQ(store.setBool(keys::kSound, true), eng::WriteResult::Stored);
        EXPECT_EQ(store.setBool(keys::kMusic, false), eng::WriteResult::Stored);
        EXPECT_EQ(store.setInteger(keys::kSaveRate, 3), eng::WriteResult::Stored);
        EXPECT_EQ(store.setString(keys::kSaveStr, "1,1,"), eng::WriteResult::Stored);
        EXPECT_EQ(store.setString(keys::kSaveBool, "11"), eng::WriteResult::Stored);
        EXPECT_EQ(store.setInteger(keys::kTime, 77), eng::WriteResult::Stored);
        // Loaded only after the writes above, so memory and store start out from the same seeded
        // values.
        DataHolder::load();
        AudioManager::SOUND_ENABLE = true;
    }
};

TEST_P(LevelEndTable, StoresItsGroup) {
    const EndCase& c = GetParam();
    // The counters are put in memory before the scene is started, so the level begins with the
    // row's numbers already in place.
    DataHolder::level = c.level;
    DataHolder::score = c.score;
    DataHolder::highscore = c.best;
    DataHolder::change = 7;
    ScenePlay* play = rulestest::PlayRulesTest::startPlay();
    ASSERT_NE(play, nullptr);
    waitForPlay(play);
    // Drains what starting the level recorded, both here and for the sounds below; the later
    // checks then see only what createDialog caused.
    host::takeCalls();
    eng::Audio::shared().takePlayed();

    play->createDialog(static_cast<ScenePlay::DialogType>(c.type));

    ASSERT_NE(play->screen().dialog, nullptr);
    EXPECT_EQ(static_cast<int>(play->screen().dialog->type()), c.type);
    EXPECT_TRUE(play->flow().dialogOpen);
    EXPECT_FALSE(play->screen().headerMenu->isEnabled());
    EXPECT_EQ(DataHolder::level, c.level2);
    EXPECT_EQ(DataHolder::change, c.change2);
    EXPECT_EQ(DataHolder::score, c.score2);
    EXPECT_EQ(DataHolder::lastscore, c.last2);
    EXPECT_EQ(DataHolder::highscore, c.best2);
    EXPECT_EQ(DataHolder::win, c.win2);
    // False after a win as well as after a loss: a finished level must not be resumed.
    EXPECT_FALSE(DataHolder::conti);

    const eng::Settings& store = eng::Settings::shared();
    // With -1 as the default, a key that was never written fails the comparison instead of passing
    // by accident.
    EXPECT_EQ(store.getInteger(keys::kLevel, -1), c.level2);
    EXPECT_EQ(store.getInteger(keys::kChange, -1), c.change2);
    EXPECT_EQ(store.getInteger(keys::kScore, -1), c.score2);
    EXPECT_EQ(store.getInteger(keys::kLastscore, -1), c.last2);
    // Stored only when beaten.
    EXPECT_EQ(store.getInteger(keys::kHighscore, -1), c.score > c.best ? c.best2 : -1);
    // The default is the opposite of the expected value, so a missing key fails here too.
    EXPECT_EQ(store.getBool(keys::kWin, !c.win2), c.win2);
    EXPECT_FALSE(store.getBool(keys::kConti, true));
    if (c.type == 2) {
        // The game starts over.
        EXPECT_EQ(store.getInteger(keys::kMoveType, -1), 0);
        EXPECT_EQ(store.getInteger(keys::kTime, -1), 0);
        EXPECT_EQ(store.getString(keys::kSaveStr, "?"), "");
        EXPECT_EQ(store.getString(keys::kSaveBool, "?"), "");
        EXPECT_EQ(play->flow().shownScore, 0);
        EXPECT_EQ(play->screen().scoreLabel->string(), "0");
    } else {
        // The save is left stale; "conti" false keeps it from being read.
        EXPECT_EQ(store.getString(keys::kSaveStr, "?"), "1,1,");
        EXPECT_EQ(store.getInteger(keys::kTime, -1), 77);
        EXPECT_EQ(play->screen().changeLabel->string(), std::to_string(c.change2));
    }
    EXPECT_EQ(store.getString(keys::kInform, ""), "hello");
    EXPECT_EQ(store.getInteger(keys::kRank, 0), 4);
    EXPECT_EQ(store.getString(keys::kGift, ""), "https://gift.example/1");
    EXPECT_TRUE(store.getBool(keys::kHasGift, false));
    EXPECT_FALSE(store.getBool(keys::kMusic, true));
    EXPECT_EQ(store.getInteger(keys::kSaveRate, 0), 3);

    if (c.toast) {
        // Compares the whole list of calls, so a second toast would fail as well as a wrong text.
        EXPECT_EQ(hostCalls("showToast"), std::vector<std::string>{"[\"" + std::string(c.toast) + "\",false]"});
    } else {
        EXPECT_TRUE(hostCalls("showToast").empty());
    }
    const std::vector<std::string> played = eng::Audio::shared().takePlayed();
    // Only asks that the sound is among those played; others may have been recorded with it.
    EXPECT_NE(std::find(played.begin(), played.end(), std::string(c.sound)), played.end());

    // The dialog shows the score that ended the level, even after a loss
    // set it to 0.
    eng::Node* plate = nullptr;
    // The plate has no accessor, so it is found by the name of its sprite frame. The score label
    // must be the plate's first child for the lookup below to work.
    for (eng::Node* child : play->screen().dialog->children()) {
        auto* sprite = dynamic_cast<eng::Sprite*>(child);
        if (sprite && sprite->spriteFrame() && sprite->spriteFrame()->name() == "lb-score.png") plate = child;
    }
    ASSERT_NE(plate, nullptr);
    ASSERT_FALSE(plate->children().empty());
    auto* shown = dynamic_cast<eng::Label*>(plate->children().front());
    ASSERT_NE(shown, nullptr);
    // Compared with the score before the end, not score2: in the row lost_new_best the dialog must
    // say 1500 although the stored score is already 0.
    EXPECT_EQ(shown->string(), std::to_string(c.score));
}

// The best score moves only when beaten: 1500 against 1000 makes it 1500 even in a loss, while 340
// or 20 leaves 1000 and writes no key. A win goes up one level, from 1 to 2 or 2 to 3; a loss
// falls back to 1 from 5 and from 9 alike.
INSTANTIATE_TEST_SUITE_P(
    Ends, LevelEndTable,
    ::testing::Values(
        // An odd level: the next level, no hint.
        EndCase{"won_odd", 1, 1, 340, 1000, 2, 7, 340, 340, 1000, true, "Auto-saved", "raw/so-win.mp3"},
        // An even level: one more hint, shown at once.
        EndCase{"won_even", 1, 2, 1200, 1000, 3, 8, 1200, 1200, 1200, true, "Bonus find-item", "raw/so-win.mp3"},
        // A loss starts over; the best still takes the final score first.
        EndCase{"lost_new_best", 2, 5, 1500, 1000, 1, 10, 0, 0, 1500, false, nullptr, "raw/so-fail.mp3"},
        EndCase{"lost_lower", 2, 9, 20, 1000, 1, 10, 0, 0, 1000, false, nullptr, "raw/so-fail.mp3"}),
    [](const ::testing::TestParamInfo<EndCase>& param) { return std::string(param.param.name); });

// createDialog must do nothing while a dialog is open. Without that rule the Lost call would start
// the game over underneath the pause dialog.
TEST_F(LevelEndTest, ASecondDialogChangesNothing) {
    ScenePlay* play = startPlay();
    ASSERT_NE(play, nullptr);
    waitForPlay(play);
    play->createDialog(ScenePlay::DialogType::Pause);
    DialogGame* first = play->screen().dialog;
    const int level = DataHolder::level;
    play->createDialog(ScenePlay::DialogType::Lost);
    EXPECT_EQ(play->screen().dialog, first);
    EXPECT_EQ(DataHolder::level, level);
    // Still the default, so the refused loss did not reach the store either.
    EXPECT_EQ(eng::Settings::shared().getInteger(keys::kLevel, -1), -1);
}

TEST_F(LevelEndTest, LossDialogOpensInTheFrameAfterTheTickThatFoundZero) {
    ScenePlay* play = startPlay();
    ASSERT_NE(play, nullptr);
    waitForPlay(play);
    // No seconds left out of 600, so the next tick of the timer is the one that finds zero.
    play->screen().timer->setTime(0, 600);
    int frames = 0;
    // The cap of 200 frames keeps a timer that never reports a loss from hanging the test; the
    // real bound is the 62 frames checked below.
    while (!play->screen().timer->isLose() && frames < 200) {
        runFrames(1);
        ++frames;
    }
    ASSERT_TRUE(play->screen().timer->isLose());
    EXPECT_LE(frames, 62);
    // The flag is up but the dialog is not: the step acts on a loss one frame after the timer has
    // found it.
    EXPECT_EQ(play->screen().dialog, nullptr);
    runFrames(1);
    ASSERT_NE(play->screen().dialog, nullptr);
    EXPECT_EQ(play->screen().dialog->type(), DialogGame::Type::Lost);
    EXPECT_EQ(DataHolder::level, 1);
}

TEST_F(LevelEndTest, PausedLevelStandsStill) {
    ScenePlay* play = startPlay();
    ASSERT_NE(play, nullptr);
    waitForPlay(play);
    // Runs past the first tick, so the values kept below come from a timer already in motion and
    // not from its starting point.
    runFrames(70);
    const float present = play->screen().timer->timePresent;
    const float gathered = play->screen().timer->tickElapsed;
    play->createDialog(ScenePlay::DialogType::Pause);
    // Far more frames than the 62 within which a tick must fall, so a timer that still ran would
    // show. The comparisons can be exact because nothing may be added while paused.
    runFrames(600);
    EXPECT_EQ(play->screen().timer->timePresent, present);
    EXPECT_EQ(play->screen().timer->tickElapsed, gathered);
}

} // namespace
