/*
 * Checks how a 1280 x 768 logical screen is fitted into a frame of another shape.
 * ShowAllFit::compute turns a frame size into a scale and a centred viewport, and frameToLogical
 * uses that result to take a frame pixel back to logical units. The tables hold worked results for
 * both steps, and the last test covers frames with a zero side.
 */
#include "engine/platform/Window.h"

#include <gtest/gtest.h>

namespace {

constexpr eng::Size kLogical{1280, 768};

TEST(ShowAllFit, ScalesUniformlyAndCentresWithBands) {
    struct Case {
        const char* name;
        eng::Size frame;
        float scale;
        eng::Rect viewport;
    };
    // The scale is the smaller of the two side ratios: for 1920 x 1080 they are 1.5 and 1.40625,
    // so the viewport is 1280 * 1.40625 = 1800 wide and (1920 - 1800) / 2 = 60 is left on either
    // side.
    const Case cases[] = {
        {"wider: bands left and right", {1920, 1080}, 1.40625f, {60, 0, 1800, 1080}},
        {"taller: bands top and bottom", {1024, 768}, 0.8f, {0, 76.8f, 1024, 614.4f}},
        {"the game's own shape: no bands", {2560, 1536}, 2.0f, {0, 0, 2560, 1536}},
        {"portrait", {768, 1024}, 0.6f, {0, 281.6f, 768, 460.8f}},
        {"exact", {1280, 768}, 1.0f, {0, 0, 1280, 768}},
    };
    for (const Case& c : cases) {
        const eng::ShowAllFit fit = eng::ShowAllFit::compute(c.frame, kLogical);
        EXPECT_FLOAT_EQ(fit.scale, c.scale) << c.name;
        EXPECT_NEAR(fit.viewport.origin.x, c.viewport.origin.x, 1e-3) << c.name;
        EXPECT_NEAR(fit.viewport.origin.y, c.viewport.origin.y, 1e-3) << c.name;
        EXPECT_NEAR(fit.viewport.size.width, c.viewport.size.width, 1e-3) << c.name;
        EXPECT_NEAR(fit.viewport.size.height, c.viewport.size.height, 1e-3) << c.name;
    }
}

TEST(ShowAllFit, MapsFramePixelsToLogicalWithYUp) {
    struct Case {
        const char* name;
        eng::Size frame;
        eng::Vec2 pixel; // top-left origin, y down
        eng::Vec2 logical;
    };
    // Points in the bands are not clamped: in the 1024 x 768 frame, pixel y 0 lies 76.8 above the
    // viewport, which is 96 units at scale 0.8, so y comes out as 768 + 96 = 864.
    const Case cases[] = {
        {"1920x1080 top-left of the game area", {1920, 1080}, {60, 0}, {0, 768}},
        {"1920x1080 bottom-right", {1920, 1080}, {1860, 1080}, {1280, 0}},
        {"1920x1080 centre", {1920, 1080}, {960, 540}, {640, 384}},
        {"1920x1080 in the left band", {1920, 1080}, {30, 540}, {-21.333334f, 384}},
        {"1024x768 lower-left of the game area", {1024, 768}, {0, 691.2f}, {0, 0}},
        {"1024x768 in the top band", {1024, 768}, {512, 0}, {640, 864}},
        {"1280x768 identity but flipped", {1280, 768}, {100, 700}, {100, 68}},
    };
    for (const Case& c : cases) {
        const eng::ShowAllFit fit = eng::ShowAllFit::compute(c.frame, kLogical);
        const eng::Vec2 got = fit.frameToLogical(c.pixel, kLogical);
        EXPECT_NEAR(got.x, c.logical.x, 1e-3) << c.name;
        EXPECT_NEAR(got.y, c.logical.y, 1e-3) << c.name;
    }
}

TEST(ShowAllFit, DegenerateFrameGivesNoArea) {
    for (eng::Size frame : {eng::Size{0, 0}, eng::Size{0, 600}, eng::Size{800, 0}}) {
        const eng::ShowAllFit fit = eng::ShowAllFit::compute(frame, kLogical);
        EXPECT_EQ(fit.scale, 0);
        EXPECT_EQ(fit.viewport.size, (eng::Size{0, 0}));
    }
}

} // namespace
