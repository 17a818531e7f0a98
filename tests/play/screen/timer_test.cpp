// The level timer: its tick rule on float clocks, the warnings, the lose
// tick and the cropped bar.

#include "play/screen/ObjectTime.h"
#include "play/PlayRulesFixture.h"

#include <algorithm>

namespace {

using rulestest::kFrame;

class TimerTest : public rulestest::PlayRulesTest {
protected:
    void SetUp() override {
        PlayRulesTest::SetUp();
        AudioManager::SOUND_ENABLE = true;
        timer = ObjectTime::create();
        ASSERT_NE(timer, nullptr);
        keep = timer;
    }

    /// Warning sounds played since the last call.
    static int warnings() {
        const std::vector<std::string> played = eng::Audio::shared().takePlayed();
        return static_cast<int>(std::count(played.begin(), played.end(), std::string(catalogue::kSoundTiming)));
    }

    ObjectTime* timer = nullptr;
    eng::RefPtr<ObjectTime> keep; // outlives the frame's pool
};

// A whole level at 60 frames a second: the float sum of sixty 1/60 s frames
// stays just under one second, so a tick needs 61 frames (62 for the first).
TEST_F(TimerTest, FullLevelTicksEvery61FramesWarnsOnTheLastTenAndLosesOnThe601st) {
    timer->setTimeMax(600);
    std::vector<long> tickCalls;
    std::vector<int> warnedAt; // seconds the tick found when it warned
    long calls = 0;
    int before = timer->getTimePresent();
    while (!timer->isLose() && calls < 50000) {
        const int found = timer->getTimePresent();
        timer->updateSchedule(kFrame);
        ++calls;
        if (timer->getTimePresent() != before || timer->isLose()) {
            tickCalls.push_back(calls);
            if (warnings() > 0) warnedAt.push_back(found);
            before = timer->getTimePresent();
        }
    }
    ASSERT_TRUE(timer->isLose());
    EXPECT_EQ(calls, 36662);
    ASSERT_EQ(tickCalls.size(), 601u);
    EXPECT_EQ(tickCalls.front(), 62);
    for (std::size_t i = 1; i < tickCalls.size(); ++i) {
        ASSERT_EQ(tickCalls[i] - tickCalls[i - 1], 61) << "tick " << i;
    }
    EXPECT_EQ(warnedAt, (std::vector<int>{10, 9, 8, 7, 6, 5, 4, 3, 2, 1}));
    EXPECT_EQ(timer->getTimePresent(), 0);

    // Out stays out, and repeats no sound; a new time clears it.
    for (int i = 0; i < 200; ++i) timer->updateSchedule(kFrame);
    EXPECT_TRUE(timer->isLose());
    EXPECT_EQ(warnings(), 0);
    timer->setTime(30, 600);
    EXPECT_FALSE(timer->isLose());
}

struct TickCase {
    const char* name;
    int present;
    int max;
    float dt;
    int calls;
    int presentAfter;
    bool loseAfter;
    int warningsAfter;
};

void PrintTo(const TickCase& c, std::ostream* os) { *os << c.name; }

class TimerTickTable : public TimerTest, public ::testing::WithParamInterface<TickCase> {};

TEST_P(TimerTickTable, Walk) {
    const TickCase& c = GetParam();
    timer->setTime(c.present, c.max);
    for (int i = 0; i < c.calls; ++i) timer->updateSchedule(c.dt);
    EXPECT_EQ(timer->getTimePresent(), c.presentAfter);
    EXPECT_EQ(timer->isLose(), c.loseAfter);
    EXPECT_EQ(warnings(), c.warningsAfter);
}

INSTANTIATE_TEST_SUITE_P(Ticks, TimerTickTable,
                         ::testing::Values(
                             // First tick comes on the 62nd frame, not before.
                             TickCase{"first_tick_not_on_61", 600, 600, kFrame, 61, 600, false, 0},
                             TickCase{"first_tick_on_62", 600, 600, kFrame, 62, 599, false, 0},
                             TickCase{"second_tick_61_later", 600, 600, kFrame, 62 + 61, 598, false, 0},
                             // An empty timer is lost on its first tick, about a second in.
                             TickCase{"zero_not_yet", 0, 600, kFrame, 61, 0, false, 0},
                             TickCase{"zero_loses_on_first_tick", 0, 600, kFrame, 62, 0, true, 0},
                             // Five seconds left: the very first tick already warns.
                             TickCase{"five_warns_at_once", 5, 600, kFrame, 62, 4, false, 1},
                             TickCase{"eleven_is_silent", 11, 600, kFrame, 62, 10, false, 0},
                             // Frames of two seconds: every frame after the first is a tick, one
                             // second each, so the timer runs at half the clock's speed.
                             TickCase{"two_second_frames_1", 600, 600, 2.0f, 1, 600, false, 0},
                             TickCase{"two_second_frames_2", 600, 600, 2.0f, 2, 599, false, 0},
                             TickCase{"two_second_frames_11", 600, 600, 2.0f, 11, 590, false, 0},
                             TickCase{"two_second_frames_to_the_end", 3, 600, 2.0f, 5, 0, true, 3},
                             // A negative time freezes the timer: it never loses.
                             TickCase{"negative_freezes", -1, 600, kFrame, 5000, -1, false, 0}),
                         [](const ::testing::TestParamInfo<TickCase>& param) {
                             return std::string(param.param.name);
                         });

TEST_F(TimerTest, NegativeTimeKeepsEverythingAsItWas) {
    timer->setTime(3, 600);
    timer->subTime(3.5f);
    const float gathered = timer->tickElapsed;
    for (int i = 0; i < 1000; ++i) timer->updateSchedule(kFrame);
    EXPECT_FLOAT_EQ(timer->timePresent, -0.5f);
    EXPECT_EQ(timer->tickElapsed, gathered);
    EXPECT_FALSE(timer->isLose());
}

TEST_F(TimerTest, BarTrailsTheCounterByOneTick) {
    timer->setTimeMax(600);
    EXPECT_FLOAT_EQ(timer->barWidth(), 448);
    EXPECT_EQ(timer->getTimePresent(), 600);
    for (int i = 0; i < 62; ++i) timer->updateSchedule(kFrame);
    EXPECT_EQ(timer->getTimePresent(), 599);
    EXPECT_FLOAT_EQ(timer->barWidth(), 448); // drawn from the value before the tick
    for (int i = 0; i < 61; ++i) timer->updateSchedule(kFrame);
    EXPECT_EQ(timer->getTimePresent(), 598);
    EXPECT_FLOAT_EQ(timer->barWidth(), 448.0f * 599 / 600);
}

struct BarCase {
    int present;
    int max;
    float width;
};

class TimerBarTable : public TimerTest, public ::testing::WithParamInterface<BarCase> {};

TEST_P(TimerBarTable, SetTimeCropsAtOnce) {
    const BarCase& c = GetParam();
    timer->setTime(c.present, c.max);
    EXPECT_FLOAT_EQ(timer->barWidth(), c.width);
}

INSTANTIATE_TEST_SUITE_P(Bar, TimerBarTable,
                         ::testing::Values(BarCase{600, 600, 448}, BarCase{42, 600, 448.0f * 42 / 600},
                                           BarCase{0, 600, 0}, BarCase{300, 600, 224},
                                           // Nothing to divide by, or outside the picture.
                                           BarCase{0, 0, 0}, BarCase{-5, 600, 0}, BarCase{900, 600, 448}));

TEST_F(TimerTest, AddAndSubtractKeepTheirBounds) {
    timer->setTime(1, 600);
    timer->subTime(0.1f);
    EXPECT_EQ(timer->getTimePresent(), 0); // 0.9 s truncates to 0
    timer->addTime(1000);
    EXPECT_EQ(timer->getTimePresent(), 600);
    EXPECT_EQ(timer->getTimeMax(), 600);
    timer->subTime(700);
    EXPECT_EQ(timer->getTimePresent(), -100);
}

TEST_F(TimerTest, SetTimeKeepsTheGatheredFraction) {
    timer->setTimeMax(600);
    for (int i = 0; i < 30; ++i) timer->updateSchedule(kFrame);
    const float gathered = timer->tickElapsed;
    timer->setTime(42, 600);
    EXPECT_EQ(timer->tickElapsed, gathered);
}

} // namespace
