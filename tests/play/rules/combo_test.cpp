// Score, combo chain and toast: the combo table, the 3-second window, the
// score run-up and the end of a toast in each status.

#include "engine/input/Menu.h"
#include "play/PlayRulesFixture.h"

namespace {

class ScoreTest : public rulestest::PlayRulesTest {};

using rulestest::kFrame;
using rulestest::runFrames;

// One row of the combo table: the chain length a match reaches, and what addCombo must then show,
// play and add to the score.
struct ComboCase {
    int count;           // comboCount after the match is counted
    const char* picture; // frame of the picture, or null
    const char* sound;   // effect, or null
    int bonus;
};

class ComboTable : public rulestest::PlayRulesTest, public ::testing::WithParamInterface<ComboCase> {};

/// The pictures the layer holds now, by frame name.
std::vector<std::string> pictures(ScenePlay* layer) {
    std::vector<std::string> names;
    for (eng::Node* child : layer->children()) {
        // The layer has children of other kinds too. Those, and sprites without a frame, have no
        // name to report and are passed over.
        auto* sprite = dynamic_cast<eng::Sprite*>(child);
        if (sprite && sprite->spriteFrame()) names.push_back(sprite->spriteFrame()->name());
    }
    return names;
}

TEST_P(ComboTable, AMatchAddsItsBonusSoundAndPicture) {
    const ComboCase& c = GetParam();
    AudioManager::SOUND_ENABLE = true;
    eng::RefPtr<ScenePlay> layer = bareLayer();
    ScenePlayProbe::setWinSize(*layer, eng::Size(1280, 768));
    // addCombo counts the match itself, so the chain starts one short: for the row with count 2 it
    // starts at 1.
    ScenePlayProbe::flow(*layer).comboLength = c.count - 1;
    // A running clock inside the three seconds, and not zero, so that the check for 0 below proves
    // that the match set it back.
    ScenePlayProbe::flow(*layer).sinceLastMatch = 1.5f;
    DataHolder::score = 1000;
    // Empties the list of played effects, so that the comparison below sees only those of this
    // match.
    eng::Audio::shared().takePlayed();

    ScenePlayProbe::addCombo(*layer);

    EXPECT_EQ(layer->flow().comboLength, c.count);
    EXPECT_EQ(layer->flow().sinceLastMatch, 0);
    EXPECT_EQ(DataHolder::score, 1000 + c.bonus);
    const std::vector<std::string> played = eng::Audio::shared().takePlayed();
    if (c.sound) {
        EXPECT_EQ(played, std::vector<std::string>{c.sound});
    } else {
        EXPECT_TRUE(played.empty());
    }
    const std::vector<std::string> shown = pictures(layer.get());
    if (c.picture) {
        ASSERT_EQ(shown, std::vector<std::string>{std::string(c.picture) + ".png"});
        // The picture is the child added last. The ASSERT before this line makes sure that there
        // is one.
        const eng::Node* picture = layer->children().back();
        EXPECT_EQ(picture->position(), eng::Vec2(830, 768 - 58));
        EXPECT_EQ(picture->localZOrder(), 2);
    } else {
        EXPECT_TRUE(shown.empty());
    }
}

// The bonus is 10 * (count - 1) up to 50: count 4 gives 30, while count 9 gives 50 and not 80. The
// first match of a chain earns nothing. The sound stops changing at count 5 and the picture at
// count 6.
INSTANTIATE_TEST_SUITE_P(Table, ComboTable,
                         ::testing::Values(ComboCase{1, nullptr, nullptr, 0},
                                           ComboCase{2, "text-combo", "raw/so-combo-1.mp3", 10},
                                           ComboCase{3, "text-cool", "raw/so-combo-2.mp3", 20},
                                           ComboCase{4, "text-good", "raw/so-combo-3.mp3", 30},
                                           ComboCase{5, "text-excellent", "raw/so-combo-4.mp3", 40},
                                           ComboCase{6, "text-incredible", "raw/so-combo-4.mp3", 50},
                                           ComboCase{9, "text-incredible", "raw/so-combo-4.mp3", 50}));

TEST_F(ScoreTest, ComboPictureLeavesAfterOnePointSevenSeconds) {
    ScenePlay* play = startPlay();
    ASSERT_NE(play, nullptr);
    const std::size_t before = play->children().size();
    // With a chain of 1 the next match is the second, the shortest chain that has a picture.
    ScenePlayProbe::flow(*play).comboLength = 1;
    ScenePlayProbe::addCombo(*play);
    EXPECT_EQ(play->children().size(), before + 1);
    runFrames(100); // 1.67 s
    EXPECT_EQ(play->children().size(), before + 1);
    // 104 frames are 1.73 s, so the two checks enclose the 1.7 s from both sides.
    runFrames(4);
    EXPECT_EQ(play->children().size(), before);
}

// Matches separated by the given numbers of frames, and the chain length
// each one reaches.
struct ChainCase {
    const char* name;
    // Clock steps between one match and the next. The first match comes before them, so counts has
    // one entry more than gaps.
    std::vector<int> gaps;
    std::vector<int> counts;
};

void PrintTo(const ChainCase& c, std::ostream* os) { *os << c.name; }

class ComboChainTable : public rulestest::PlayRulesTest, public ::testing::WithParamInterface<ChainCase> {};

// Drives updateCombo and addCombo by hand on a bare layer, so the clock moves by exactly the steps
// in the table and no scene frame adds to it.
TEST_P(ComboChainTable, TheClockBreaksAChainAfterThreeSeconds) {
    eng::RefPtr<ScenePlay> layer = bareLayer();
    std::vector<int> counts;
    ScenePlayProbe::addCombo(*layer);
    counts.push_back(layer->flow().comboLength);
    for (int gap : GetParam().gaps) {
        for (int i = 0; i < gap; ++i) ScenePlayProbe::updateCombo(*layer, kFrame);
        ScenePlayProbe::addCombo(*layer);
        counts.push_back(layer->flow().comboLength);
    }
    EXPECT_EQ(counts, GetParam().counts);
}

/// Frames after a match until the step that finds more than 3 s.
int framesUntilBreak() {
    // Adds frame by frame in float, as the combo clock gathers its time, because rounding decides
    // which step first passes 3 s. A fixed number of frames could be one off.
    float clock = 0;
    // Starts at 1 because a step looks at the clock before adding to it: the step that carries the
    // clock past 3 s still keeps the chain, and the one after it ends the chain.
    int frames = 1;
    while (!(clock > 3)) {
        clock += kFrame;
        ++frames;
    }
    return frames;
}

// The window starts anew with each match: the gaps of "quick" add up to 371 frames, more than six
// seconds, and the chain still grows to 7. In "pause_in_between" the 400 frames break the chain,
// so the third match counts as 1 and the fourth as 2.
INSTANTIATE_TEST_SUITE_P(Chains, ComboChainTable,
                         ::testing::Values(ChainCase{"quick", {30, 60, 170, 1, 100, 10}, {1, 2, 3, 4, 5, 6, 7}},
                                           ChainCase{"three_and_a_half_seconds", {210}, {1, 1}},
                                           ChainCase{"pause_in_between", {60, 400, 60}, {1, 2, 1, 2}},
                                           // The frame that finds more than 3 s ends it; one before keeps it.
                                           ChainCase{"just_in_time", {framesUntilBreak() - 1}, {1, 2}},
                                           ChainCase{"just_too_late", {framesUntilBreak()}, {1, 1}}),
                         [](const ::testing::TestParamInfo<ChainCase>& param) {
                             // The name becomes part of the test's name, where GoogleTest accepts
                             // only letters, digits and underscores. New cases must keep to these.
                             return std::string(param.param.name);
                         });

TEST_F(ScoreTest, TheClockStopsWhenTheChainBreaks) {
    eng::RefPtr<ScenePlay> layer = bareLayer();
    ScenePlayProbe::updateCombo(*layer, kFrame);
    EXPECT_EQ(layer->flow().sinceLastMatch, -1); // stopped: nothing gathers
    ScenePlayProbe::addCombo(*layer);
    // Goes well past the break, about 6.7 s, so that the steps after it would show a clock that
    // started again.
    for (int i = 0; i < 400; ++i) ScenePlayProbe::updateCombo(*layer, kFrame);
    EXPECT_EQ(layer->flow().sinceLastMatch, -1);
    EXPECT_EQ(layer->flow().comboLength, 0);
}

TEST_F(ScoreTest, ShownScoreRisesOnePointPerFrameAndNeverFalls) {
    ScenePlay* play = startPlay();
    ASSERT_NE(play, nullptr);
    ScenePlayProbe::flow(*play).shownScore = 100;
    DataHolder::score = 160;
    // 59 steps from 100 leave the shown score one short of 160, and the next step reaches it. The
    // steps are called directly, so no scene frame adds points in between.
    for (int i = 0; i < 59; ++i) ScenePlayProbe::updateScore(*play, kFrame);
    EXPECT_EQ(play->flow().shownScore, 159);
    ScenePlayProbe::updateScore(*play, kFrame);
    EXPECT_EQ(play->flow().shownScore, 160);
    EXPECT_EQ(play->screen().scoreLabel->string(), "160");
    // One step more at the target shows that the count does not run past it.
    ScenePlayProbe::updateScore(*play, kFrame);
    EXPECT_EQ(play->flow().shownScore, 160);
    // A score below the shown one must not pull the label down, so 160 stays.
    DataHolder::score = 20;
    ScenePlayProbe::updateScore(*play, kFrame);
    EXPECT_EQ(play->flow().shownScore, 160);
}

TEST_F(ScoreTest, ShownScoreKeepsCountingBehindThePauseDialog) {
    ScenePlay* play = startPlay();
    ASSERT_NE(play, nullptr);
    waitForPlay(play);
    play->createDialog(ScenePlay::DialogType::Pause);
    ScenePlayProbe::flow(*play).shownScore = 0;
    DataHolder::score = 60;
    // One point a frame takes the shown score from 0 to 60 in exactly these frames, though the
    // pause dialog is open.
    runFrames(60);
    EXPECT_EQ(play->flow().shownScore, 60);
    EXPECT_EQ(play->screen().scoreLabel->string(), "60");
}

TEST_F(ScoreTest, LevelToastShowsTheLevelAndEndsTheIntroAfterTwoAndAHalfSeconds) {
    DataHolder::level = 12;
    ScenePlay* play = startPlay();
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(play->toastText(), "LEVEL : 12");
    EXPECT_TRUE(play->screen().toast->isVisible());
    EXPECT_EQ(play->flow().status, ScenePlay::Status::Intro);
    // The scene was set up one frame ago; the call-back comes 2.5 s after it.
    runFrames(144);
    EXPECT_EQ(play->flow().status, ScenePlay::Status::Intro);
    EXPECT_TRUE(play->screen().toast->isVisible());
    // With the set-up frame, 145 frames (2.42 s) have passed at the checks above and 155 (2.58 s)
    // after this, on either side of the 2.5 s.
    runFrames(10);
    EXPECT_EQ(play->flow().status, ScenePlay::Status::ChooseFirst);
    EXPECT_FALSE(play->screen().toast->isVisible());
}

/// The first linkable pair of the board, as the move search left it.
void chooseHintPair(ScenePlay* play) {
    // A failed ASSERT leaves only this helper, not the test. The callers check the status
    // themselves before they rely on the choice.
    ASSERT_TRUE(ScenePlayProbe::searchMove(*play));
    // The search leaves its pair in hintFirst and hintSecond. The first choice must be set before
    // takeFirstTile, which works on the cell stored there.
    ScenePlayProbe::flow(*play).firstChoice = play->flow().hintFirst;
    ScenePlayProbe::takeFirstTile(*play);
}

TEST_F(ScoreTest, NotMoveToastLeavesAChosenTileChosen) {
    ScenePlay* play = startPlay();
    ASSERT_NE(play, nullptr);
    waitForPlay(play);
    ScenePlayProbe::showToast(*play, ScenePlay::Toast::NotMove);
    EXPECT_EQ(play->toastText(), "NOT MOVE");
    chooseHintPair(play);
    ASSERT_EQ(play->flow().status, ScenePlay::Status::ChooseSecond);
    const board::Cell chosen = play->flow().firstChoice;
    // 160 frames are 2.67 s, enough for the toast to end while the tile is still chosen.
    runFrames(160);
    EXPECT_FALSE(play->screen().toast->isVisible());
    EXPECT_EQ(play->flow().status, ScenePlay::Status::ChooseSecond);
    EXPECT_EQ(play->flow().firstChoice, chosen);
    EXPECT_TRUE(play->screen().chooseMarker->isVisible());
}

TEST_F(ScoreTest, NotMoveToastLetsARunningShiftSettle) {
    ScenePlay* play = startPlay();
    ASSERT_NE(play, nullptr);
    waitForPlay(play);
    // Remove a pair 2.3 s into the toast: its call-back comes while the
    // board still shifts, and the settle step must still run after it.
    ScenePlayProbe::showToast(*play, ScenePlay::Toast::NotMove);
    // 138 frames are 2.3 s, so the toast has about 12 frames left when the pair is removed. The 14
    // frames below then pass its end during the shift.
    runFrames(138);
    chooseHintPair(play);
    const board::Cell second = play->flow().hintSecond;
    // Touching the partner of the chosen tile completes the match and starts the shift.
    play->onTouchBegan(eng::Touch{0, play->centreOf(second), {}});
    ASSERT_EQ(play->flow().status, ScenePlay::Status::Settling);
    runFrames(14); // the toast has ended, the shift has not
    EXPECT_FALSE(play->screen().toast->isVisible());
    EXPECT_EQ(play->flow().status, ScenePlay::Status::Settling);
    runFrames(40);
    EXPECT_EQ(play->flow().status, ScenePlay::Status::ChooseFirst);
    // At -1 the settle clock is stopped, so the shift has ended and not just changed the status.
    EXPECT_EQ(play->flow().settleClock, -1);
}

} // namespace
