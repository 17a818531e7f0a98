// Stored numbers the game never writes (a hand-edited or damaged store):
// each reads as its first-start value, and the arithmetic play does on the
// numbers it keeps stays in range at their limits.

#include "play/PlayRulesFixture.h"

#include "play/rules/LevelEnd.h"
#include "play/rules/Score.h"

#include <climits>

namespace {

class StoredLimitsTest : public rulestest::PlayRulesTest {};

TEST_F(StoredLimitsTest, NumbersOutsideWhatPlayReachesReadAsTheirDefaults) {
    struct Case {
        const char* key;
        int stored;
        int* field;
        int loaded;
    };
    const Case cases[] = {
        {keys::kLevel, -1, &DataHolder::level, 1},
        {keys::kLevel, 0, &DataHolder::level, 1},
        {keys::kLevel, 1'000'000, &DataHolder::level, 1},
        {keys::kLevel, 250, &DataHolder::level, 250},
        {keys::kScore, INT_MIN, &DataHolder::score, 0},
        {keys::kScore, INT_MAX, &DataHolder::score, 0},
        {keys::kScore, 12'345, &DataHolder::score, 12'345},
        {keys::kHighscore, -1, &DataHolder::highscore, 0},
        {keys::kLastscore, INT_MAX, &DataHolder::lastscore, 0},
        {keys::kChange, -3, &DataHolder::change, keys::kDefaultChange},
        {keys::kChange, INT_MAX, &DataHolder::change, keys::kDefaultChange},
        {keys::kChange, 0, &DataHolder::change, 0},
        {keys::kMoveType, 8, &DataHolder::moveType, 0},
        {keys::kMoveType, 7, &DataHolder::moveType, 7},
    };
    eng::Settings& store = eng::Settings::shared();
    for (const Case& c : cases) {
        ASSERT_EQ(store.setInteger(c.key, c.stored), eng::WriteResult::Stored);
        DataHolder::load();
        EXPECT_EQ(*c.field, c.loaded) << c.key << " stored as " << c.stored;
        ASSERT_EQ(store.setInteger(c.key, c.loaded), eng::WriteResult::Stored);
    }
}

TEST_F(StoredLimitsTest, PlayStartsAtLevelOneForALevelTheGameNeverWrites) {
    for (int stored : {-1, 0, 1'000'000}) {
        ASSERT_EQ(eng::Settings::shared().setInteger(keys::kLevel, stored), eng::WriteResult::Stored);
        ASSERT_EQ(eng::Settings::shared().setInteger(keys::kScore, INT_MIN), eng::WriteResult::Stored);
        DataHolder::load();
        ScenePlay* play = startPlay();
        ASSERT_NE(play, nullptr);
        ASSERT_NE(play->screen().levelLabel, nullptr);
        EXPECT_EQ(play->screen().levelLabel->string(), "1") << "stored level " << stored;
        EXPECT_EQ(DataHolder::score, 0) << "stored level " << stored;
    }
}

TEST_F(StoredLimitsTest, ArithmeticAtTheLimitsStaysInRange) {
    // The header counts up to the score from ten below it, never below 0.
    EXPECT_EQ(rules::shownScoreAtStart(INT_MIN), 0);
    EXPECT_EQ(rules::shownScoreAtStart(5), 0);
    EXPECT_EQ(rules::shownScoreAtStart(keys::kMaxScore), keys::kMaxScore - 10);

    DataHolder::score = keys::kMaxScore - 5;
    DataHolder::addScore(20);
    EXPECT_EQ(DataHolder::score, keys::kMaxScore);
    DataHolder::addScore(INT_MAX);
    EXPECT_EQ(DataHolder::score, keys::kMaxScore);

    // A win at the last level the game counts stays there, with its hints,
    // and the next start reads back what was stored.
    eng::WriteResult result = eng::WriteResult::Refused;
    for (int level : {keys::kMaxLevel - 1, keys::kMaxLevel}) { // the first even: one more hint
        const rules::Win won = rules::winOf(level, keys::kMaxChange);
        EXPECT_EQ(won.nextLevel, keys::kMaxLevel) << "after level " << level;
        EXPECT_EQ(won.hints, keys::kMaxChange) << "after level " << level;
        DataHolder::storeWin(won.nextLevel, won.hints, [&](eng::WriteResult r) { result = r; });
        rulestest::runFrames(2);
        ASSERT_EQ(result, eng::WriteResult::Stored);
    }
    DataHolder::load();
    EXPECT_EQ(DataHolder::level, keys::kMaxLevel);
    EXPECT_EQ(DataHolder::change, keys::kMaxChange);
    EXPECT_EQ(DataHolder::score, keys::kMaxScore);
}

} // namespace
