// A frame that would draw the same picture as the one before is not sent to
// SDL again, and the window does not present it; anything that changes the
// picture is sent, and drawn again only where it changed.
#include "engine/render/render_test_support.h"

#include "engine/render/LayerColor.h"
#include "engine/render/Sprite.h"

#include <functional>
#include <string>
#include <vector>

namespace {

using rtest::Rgb;

constexpr SDL_Color kRed{255, 0, 0, 255};
constexpr SDL_Color kBlue{0, 0, 255, 255};

// Draws a tree by hand, without the Director, so that a test decides exactly when a frame is made
// and can ask afterwards what the renderer did with it.
class FrameReuseTest : public rtest::HeadlessTest {
protected:
    // Runs one frame and returns whether the renderer sent it. The answer is read after endFrame,
    // as the picture is known in full only then and can be compared with the one before.
    bool drawTree(eng::Node* root) {
        window_->prepareFrame();
        renderer().beginFrame();
        root->visit(renderer(), eng::AffineTransform::identity());
        renderer().endFrame();
        window_->present();
        return renderer().lastFrameDrawn();
    }
};

TEST_F(FrameReuseTest, OnlyAFrameThatChangesThePictureIsSent) {
    eng::Texture* red = rtest::makeTexture(
        40, 40, [](int, int) { return kRed; }, "red");
    // The same size as the red one, so exchanging them on the sprite leaves the geometry alone.
    // Later its image is swapped while the sprite keeps the same texture object, a change that
    // comparing texture pointers alone would miss.
    eng::Texture* blue = rtest::makeTexture(
        40, 40, [](int, int) { return kBlue; }, "blue");
    ASSERT_TRUE(red && blue);
    eng::RefPtr<eng::Node> root = eng::Node::create();
    eng::Sprite* sprite = eng::Sprite::createWithTexture(red);
    sprite->setPosition(100, 100);
    root->addChild(sprite);
    // Held by the test from the start, but part of the tree only once a step adds it.
    eng::RefPtr<eng::LayerColor> shade = eng::LayerColor::create({0, 0, 0, 100}, {50, 50});

    struct Step {
        const char* what;
        std::function<void()> change;
        bool drawn;
    };
    // The rows run in order on one tree, and each is judged against the picture left by the row
    // before. So the same tint set twice gives true and then false, and the layer's colour can
    // matter only after the row that adds the layer.
    const std::vector<Step> steps = {
        {"the first frame", [] {}, true},
        {"nothing changed", [] {}, false},
        {"moved by a unit", [&] { sprite->setPosition(101, 100); }, true},
        {"nothing changed after the move", [] {}, false},
        {"tinted",
         [&] {
             sprite->setColor({200, 200, 200});
         },
         true},
        {"set to the same tint again",
         [&] {
             sprite->setColor({200, 200, 200});
         },
         false},
        {"faded", [&] { sprite->setOpacity(128); }, true},
        {"hidden", [&] { sprite->setVisible(false); }, true},
        {"shown", [&] { sprite->setVisible(true); }, true},
        {"a colour layer added", [&] { root->addChild(shade.get()); }, true},
        {"the layer's colour changed",
         [&] {
             shade->setColor({10, 0, 0});
         },
         true},
        {"another texture, same geometry", [&] { sprite->setTexture(blue); }, true},
        {"the texture's image swapped in place", [&] { blue->swapImage(*red); }, true},
        {"nothing changed after the swap", [] {}, false},
        {"the target invalidated", [&] { renderer().invalidate(); }, true},
    };
    for (const Step& step : steps) {
        step.change();
        EXPECT_EQ(drawTree(root.get()), step.drawn) << step.what;
    }
}

TEST_F(FrameReuseTest, AFrameNotSentLeavesTheLastPictureInTheTarget) {
    eng::Texture* red = rtest::makeTexture(
        40, 40, [](int, int) { return kRed; }, "red");
    ASSERT_NE(red, nullptr);
    eng::RefPtr<eng::Node> root = eng::Node::create();
    eng::Sprite* sprite = eng::Sprite::createWithTexture(red);
    sprite->setPosition(100, 100);
    root->addChild(sprite);
    ASSERT_TRUE(drawTree(root.get()));
    // This identical frame is the one not sent; the shot taken after it must still show the first.
    ASSERT_FALSE(drawTree(root.get()));
    const auto shot = shoot();
    // A 40-pixel texture is 20 units wide, so the sprite covers 90 to 110 in both directions:
    // (100, 100) is its middle and (10, 10) is background.
    EXPECT_TRUE(rtest::near(shot->at(100, 100), Rgb{255, 0, 0})) << shot->at(100, 100);
    EXPECT_EQ(shot->at(10, 10), (Rgb{0, 0, 0}));
}

// Only where a frame differs from the one before is it drawn again; what
// the target then holds is exactly what drawing the whole frame gives.
TEST_F(FrameReuseTest, AChangeInOnePlaceRedrawsOnlyThatPlaceAndMatchesAWholeRedraw) {
    eng::Texture* red = rtest::makeTexture(
        40, 40, [](int, int) { return kRed; }, "red");
    eng::Texture* blue = rtest::makeTexture(
        40, 40, [](int x, int y) { return (x + y) % 2 ? kBlue : kRed; }, "blue");
    // A gradient, so that a patch redrawn with a shift shows up as different pixels. The largest
    // value is 63 * 4 = 252, which still fits a byte.
    eng::Texture* ground = rtest::makeTexture(
        64, 64,
        [](int x, int y) {
            return SDL_Color{static_cast<Uint8>(x * 4), static_cast<Uint8>(y * 4), 90, 255};
        },
        "ground");
    eng::Texture* green = rtest::makeTexture(
        40, 40,
        [](int, int) {
            return SDL_Color{0, 255, 0, 255};
        },
        "green");
    ASSERT_TRUE(red && blue && ground && green);
    eng::RefPtr<eng::Node> root = eng::Node::create();
    eng::Sprite* back = eng::Sprite::createWithTexture(ground);
    back->setPosition(480, 384);
    back->setScale(30, 24); // the 64-pixel picture is 32 units: the left three quarters
    root->addChild(back);
    eng::Sprite* mover = eng::Sprite::createWithTexture(red);
    mover->setPosition(100, 100);
    root->addChild(mover);
    eng::Sprite* over = eng::Sprite::createWithTexture(blue);
    // Spans 100.5 to 120.5 across and so overlaps the mover at 90 to 110. Being translucent, it
    // would come out too dense if it were drawn again over its own old pixels.
    over->setPosition(110.5f, 104.25f);
    over->setOpacity(160);
    root->addChild(over);
    eng::Sprite* far = eng::Sprite::createWithTexture(blue);
    // Lies right of the background, which ends at x = 960, and far from the mover.
    far->setPosition(1000, 600);
    root->addChild(far);
    eng::RefPtr<eng::LayerColor> shade = eng::LayerColor::create({0, 0, 0, 100}, {50, 50});

    struct Step {
        const char* what;
        std::function<void()> change;
        bool partly; // drawn again only in places
    };
    const std::vector<Step> steps = {
        {"moved under a translucent sprite", [&] { mover->setPosition(103.5f, 98); }, true},
        {"two apart at once",
         [&] {
             // One box around both changes would be about 930 x 530 units, roughly half the frame.
             // The limit of a tenth below therefore holds only if the two places are redrawn
             // separately.
             mover->setPosition(90, 90);
             far->setRotation(30);
         },
         true},
        {"faded", [&] { over->setOpacity(60); }, true},
        {"another picture in the same place", [&] { mover->setTexture(green); }, true},
        {"the picture swapped in place", [&] { green->swapImage(*red); }, true},
        {"a layer added: quads came", [&] { root->addChild(shade.get()); }, false},
        {"the background moved: most of the frame", [&] { back->setPosition(490, 384); }, false},
    };
    // 983040 pixels at one pixel per unit; a partial redraw has to stay under a tenth of that,
    // 98304.
    const std::size_t whole = 1280u * 768u;
    ASSERT_TRUE(drawTree(root.get()));
    EXPECT_EQ(renderer().pixelsDrawnLastFrame(), whole);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        ASSERT_TRUE(drawTree(root.get()));
        const std::size_t drawn = renderer().pixelsDrawnLastFrame();
        if (step.partly) {
            EXPECT_GT(drawn, 0u);
            EXPECT_LT(drawn, whole / 10);
        } else {
            // The count is the full screen, not the changed share: the background covers three
            // quarters of it, yet moving it must redraw everything.
            EXPECT_EQ(drawn, whole);
        }
        const auto partial = shoot();
        // Without this the unchanged tree would not be sent and the second shot would show the
        // partial result again. The forced redraw is the reference for the comparison and the
        // starting point of the next step.
        renderer().invalidate();
        ASSERT_TRUE(drawTree(root.get()));
        const auto full = shoot();
        // Counted over the whole image, so a mismatch gives one failure that tells its extent.
        int differing = 0;
        for (int y = 0; y < full->surface->h; ++y)
            for (int x = 0; x < full->surface->w; ++x) differing += !(partial->pixel(x, y) == full->pixel(x, y));
        EXPECT_EQ(differing, 0);
    }
    EXPECT_FALSE(drawTree(root.get()));
    // A frame not sent reports 0 rather than keeping the count of the last redraw.
    EXPECT_EQ(renderer().pixelsDrawnLastFrame(), 0u);
}

} // namespace
