// A frame that would draw the same picture as the one before is not sent to
// SDL again, and the window does not present it; anything that changes the
// picture is sent.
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

class FrameReuseTest : public rtest::HeadlessTest {
protected:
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
    eng::Texture* red = rtest::makeTexture(40, 40, [](int, int) { return kRed; }, "red");
    eng::Texture* blue = rtest::makeTexture(40, 40, [](int, int) { return kBlue; }, "blue");
    ASSERT_TRUE(red && blue);
    eng::RefPtr<eng::Node> root = eng::Node::create();
    eng::Sprite* sprite = eng::Sprite::createWithTexture(red);
    sprite->setPosition(100, 100);
    root->addChild(sprite);
    eng::RefPtr<eng::LayerColor> shade = eng::LayerColor::create({0, 0, 0, 100}, {50, 50});

    struct Step {
        const char* what;
        std::function<void()> change;
        bool drawn;
    };
    const std::vector<Step> steps = {
        {"the first frame", [] {}, true},
        {"nothing changed", [] {}, false},
        {"moved by a unit", [&] { sprite->setPosition(101, 100); }, true},
        {"nothing changed after the move", [] {}, false},
        {"tinted", [&] { sprite->setColor({200, 200, 200}); }, true},
        {"set to the same tint again", [&] { sprite->setColor({200, 200, 200}); }, false},
        {"faded", [&] { sprite->setOpacity(128); }, true},
        {"hidden", [&] { sprite->setVisible(false); }, true},
        {"shown", [&] { sprite->setVisible(true); }, true},
        {"a colour layer added", [&] { root->addChild(shade.get()); }, true},
        {"the layer's colour changed", [&] { shade->setColor({10, 0, 0}); }, true},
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
    eng::Texture* red = rtest::makeTexture(40, 40, [](int, int) { return kRed; }, "red");
    ASSERT_NE(red, nullptr);
    eng::RefPtr<eng::Node> root = eng::Node::create();
    eng::Sprite* sprite = eng::Sprite::createWithTexture(red);
    sprite->setPosition(100, 100);
    root->addChild(sprite);
    ASSERT_TRUE(drawTree(root.get()));
    ASSERT_FALSE(drawTree(root.get()));
    const auto shot = shoot();
    EXPECT_TRUE(rtest::near(shot->at(100, 100), Rgb{255, 0, 0})) << shot->at(100, 100);
    EXPECT_EQ(shot->at(10, 10), (Rgb{0, 0, 0}));
}

} // namespace
