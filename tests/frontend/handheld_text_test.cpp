// A handheld's screen: at 1280 x 800, full screen, the game area is shown at
// one pixel a unit with bands above and below (at 1280 x 720 a little
// smaller, with bands at the sides), and no text on any screen may be drawn
// with capitals shorter than 9 pixels. Every screen is built and every label
// on it measured; the smallest is reported.

#include "FrontendHarness.h"

#include "engine/platform/Window.h"
#include "engine/render/Label.h"
#include "frontend/SceneMenu.h"
#include "play/ScenePlay.h"
#include "services/DesktopHelp.h"
#include "services/TradeHelper.h"

#include <cmath>
#include <iostream>
#include <limits>

namespace {

constexpr eng::Size kHandhelds[] = {{1280, 800}, {1280, 720}};
constexpr float kSmallestText = 9; // pixels, the capitals' height

struct Smallest {
    float units = std::numeric_limits<float>::infinity(); ///< at the game area's own scale
    std::string text, screen;
};

// The vertical scale of `node` on the screen (a rotated label keeps its size).
float worldScale(const eng::Node& node) {
    const eng::AffineTransform t = node.nodeToWorldTransform();
    return std::sqrt(t.c * t.c + t.d * t.d);
}

void measure(eng::Node* node, const std::string& screen, Smallest& smallest, int& labels) {
    if (!node->isVisible()) return;
    if (auto* label = dynamic_cast<eng::Label*>(node); label && !label->string().empty()) {
        ++labels;
        const float units = label->capitalHeight() * worldScale(*label);
        if (units < smallest.units) smallest = {units, label->string(), screen};
    }
    for (eng::Node* child : node->children()) measure(child, screen, smallest, labels);
}

class HandheldTextTest : public fe::FrontendTest {
protected:
    void look(const std::string& screen) {
        int labels = 0;
        measure(eng::Director::shared().runningScene(), screen, smallest, labels);
        measure(eng::Director::shared().overlay(), screen, smallest, labels);
        EXPECT_GT(labels, 0) << screen << " shows no text at all: the walk missed it";
    }
    Smallest smallest;
};

TEST_F(HandheldTextTest, NoTextOnAnyScreenIsSmallerThanNinePixels) {
    ASSERT_FLOAT_EQ(eng::ShowAllFit::compute(kHandhelds[0], {1280, 768}).scale, 1.0f)
        << "1280 x 800 shows the game area at one pixel a unit";
    DataHolder::rank = 17;
    eng::Director::shared().runWithScene(SceneMenu::createScene());
    frames(1);
    SceneMenu* menu = SceneMenu::fromScene(eng::Director::shared().runningScene());
    ASSERT_NE(menu, nullptr);
    seconds(2);
    look("menu");
    for (auto request : {SceneMenu::DialogRequest::Settings, SceneMenu::DialogRequest::Leave}) {
        menu->createDialog(request);
        seconds(1);
        look("menu dialog");
        menu->closeDialog();
    }
    DataHolder::rate = 9;
    menu->createDialog(SceneMenu::DialogRequest::Leave);
    seconds(1);
    look("rate prompt");
    menu->closeDialog();
    TradeHelper::showToast("Network Error !", false);
    frames(2);
    look("toast");

    // Play: the level toast, the header, each dialog.
    // The level toast at rest, between its opening and its closing.
    eng::Director::shared().replaceScene(ScenePlay::createScene());
    seconds(1.5f);
    look("level start");
    seconds(2);
    look("play");
    ScenePlay* play = ScenePlay::fromScene(eng::Director::shared().runningScene());
    ASSERT_NE(play, nullptr);
    play->createDialog(ScenePlay::DialogType::Pause);
    seconds(1);
    look("pause");
    for (auto type : {ScenePlay::DialogType::Won, ScenePlay::DialogType::Lost}) {
        eng::Director::shared().replaceScene(ScenePlay::createScene());
        frames(2);
        play = ScenePlay::fromScene(eng::Director::shared().runningScene());
        seconds(3);
        play->createDialog(type);
        seconds(1);
        look(type == ScenePlay::DialogType::Won ? "level won" : "level lost");
    }

    // The key help, for the keyboard and for a controller.
    host::help::show();
    look("key help");
    host::help::hide();
    eng::Director::shared().queueKey(eng::KeyCode::PadBack, true);
    frames(1);
    ASSERT_TRUE(host::help::showsController());
    look("controller help");
    host::help::hide();

    for (const eng::Size screen : kHandhelds) {
        const float pixels = smallest.units * eng::ShowAllFit::compute(screen, {1280, 768}).scale;
        std::cout << "smallest text at " << screen.width << " x " << screen.height << ": capitals " << pixels
                  << " px (\"" << smallest.text << "\" on " << smallest.screen << ")" << std::endl;
        EXPECT_GE(pixels, kSmallestText) << screen.height << ": \"" << smallest.text << "\" on " << smallest.screen;
    }
}

} // namespace
