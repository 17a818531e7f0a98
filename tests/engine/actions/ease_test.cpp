/*
 * Checks the easing curves as plain functions of a time fraction from 0 to 1, without nodes or
 * frames. One table feeds the test of the end points, which all the listed curves must meet. The
 * other tests compare single values with worked results and sample curves in steps of a thousandth
 * for their extremes and swings.
 */
#include "engine/actions/Actions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

// A std::function lets plain functions and lambdas with a fixed elastic period share one table.
struct Curve {
    const char* name;
    std::function<float(float)> f;
};

const Curve kCurves[] = {
    {"quadOut", eng::ease::quadOut},
    {"quarticIn", eng::ease::quarticIn},
    {"quarticOut", eng::ease::quarticOut},
    {"backIn", eng::ease::backIn},
    {"backOut", eng::ease::backOut},
    {"bounceOut", eng::ease::bounceOut},
    {"elasticOut 0.3", [](float t) { return eng::ease::elasticOut(t, 0.3f); }},
    {"elasticOut 0.45", [](float t) { return eng::ease::elasticOut(t, 0.45f); }},
};

TEST(EaseTest, EveryCurveStartsAtZeroAndEndsExactlyAtOne) {
    for (const Curve& c : kCurves) {
        SCOPED_TRACE(c.name);
        // The start may be off by rounding, while the end is compared exactly.
        EXPECT_NEAR(c.f(0.0f), 0.0f, 1e-6f);
        EXPECT_EQ(c.f(1.0f), 1.0f) << "an eased action must land exactly on its target";
    }
}

TEST(EaseTest, KnownValuesAlongTheCurves) {
    struct Case {
        const char* name;
        std::function<float(float)> f;
        float t, want;
    };
    // The values follow from the usual formulas. For example quadOut is t(2 - t), so 0.5 gives
    // 0.75, and the first bounce arc is 7.5625 t², so 0.25 gives 0.47265625.
    const Case cases[] = {
        {"quadOut", eng::ease::quadOut, 0.5f, 0.75f},
        {"quadOut", eng::ease::quadOut, 0.25f, 0.4375f},
        {"quarticIn", eng::ease::quarticIn, 0.5f, 0.0625f},
        {"quarticOut", eng::ease::quarticOut, 0.5f, 0.9375f},
        {"backIn dips below the start", eng::ease::backIn, 0.5f, -0.0876975f},
        {"backOut passes the end", eng::ease::backOut, 0.5f, 1.0876975f},
        {"bounceOut first arc", eng::ease::bounceOut, 0.25f, 0.47265625f},
        {"bounceOut second arc", eng::ease::bounceOut, 0.5f, 0.765625f},
        {"bounceOut lands on the first bounce", eng::ease::bounceOut, 1.0f / 2.75f, 1.0f},
        {"bounceOut third arc landing", eng::ease::bounceOut, 2.0f / 2.75f, 1.0f},
        {"elasticOut period 0.3", [](float t) { return eng::ease::elasticOut(t, 0.3f); }, 0.5f, 1.015625f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(c.f(c.t), c.want, 1e-5f);
    }
}

TEST(EaseTest, BackEasesOvershootByTenPercent) {
    // 1.70158 is the overshoot constant that makes the swing exactly 10 %.
    float lowest = 1, highest = 0;
    for (int i = 0; i <= 1000; ++i) {
        const float t = static_cast<float>(i) / 1000.0f;
        // backIn dips below 0 near its start and backOut mirrors this above 1, so one needs the
        // minimum and the other the maximum.
        lowest = std::min(lowest, eng::ease::backIn(t));
        highest = std::max(highest, eng::ease::backOut(t));
    }
    EXPECT_NEAR(lowest, -0.1f, 1e-3f);
    EXPECT_NEAR(highest, 1.1f, 1e-3f);
}

TEST(EaseTest, ElasticPeriodSetsHowOftenItSwings) {
    // Count the crossings of 1 after the first: a shorter period swings more.
    const auto crossings = [](float period) {
        int n = 0;
        bool above = false;
        // Stops short of t = 1, where the curve is set to exactly 1 and arriving there is no
        // swing.
        for (int i = 1; i < 1000; ++i) {
            const bool now = eng::ease::elasticOut(static_cast<float>(i) / 1000.0f, period) > 1.0f;
            // The first sample has no earlier one to compare with, so it only sets the starting
            // side.
            if (i > 1 && now != above) ++n;
            above = now;
        }
        return n;
    };
    // The curve crosses 1 every half period: about every 0.15 of t for 0.3, but only every 0.3 for
    // 0.6.
    EXPECT_GT(crossings(0.3f), crossings(0.6f));
    EXPECT_GE(crossings(0.6f), 2);
}

} // namespace
