#include "../core/EngineFixture.h"

#include "engine/platform/Gamepads.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using eng::DirectionRepeat;
using eng::KeyCode;
using Source = DirectionRepeat::Source;

std::string nameOf(KeyCode key) {
    switch (key) {
    case KeyCode::PadUp: return "up";
    case KeyCode::PadDown: return "down";
    case KeyCode::PadLeft: return "left";
    case KeyCode::PadRight: return "right";
    case KeyCode::PadA: return "a";
    case KeyCode::PadB: return "b";
    default: return "?" + std::to_string(static_cast<int>(key));
    }
}

// The keys a repeat or a controller gave, as "left+" (down) and "left-" (up).
struct Trail {
    std::vector<std::string> seen;
    void operator()(KeyCode key, bool down) { seen.push_back(nameOf(key) + (down ? "+" : "-")); }
    std::vector<std::string> take() { return std::exchange(seen, {}); }
};

TEST(DirectionRepeatTest, AHeldDirectionRepeatsLikeAHeldKeyAndLetsGoOnce) {
    Trail trail;
    DirectionRepeat repeat([&](KeyCode k, bool d) { trail(k, d); });
    using V = std::vector<std::string>;
    const struct Step {
        const char* what;
        std::function<void()> act;
        V seen;
    } steps[] = {
        {"a press", [&] { repeat.set(KeyCode::PadLeft, Source::Dpad, true); }, V{"left+"}},
        {"before the first repeat", [&] { repeat.advance(0.39f); }, V{}},
        {"the first repeat", [&] { repeat.advance(0.02f); }, V{"left+", "left-"}},
        {"the next after 0.1 s", [&] { repeat.advance(0.1f); }, V{"left+", "left-"}},
        {"a long frame gives each repeat it covered", [&] { repeat.advance(0.2f); },
         V{"left+", "left-", "left+", "left-"}},
        {"the stick on the same direction adds nothing",
         [&] { repeat.set(KeyCode::PadLeft, Source::Stick, true); }, V{}},
        {"the d-pad lets go, the stick still holds", [&] { repeat.set(KeyCode::PadLeft, Source::Dpad, false); }, V{}},
        {"the stick lets go", [&] { repeat.set(KeyCode::PadLeft, Source::Stick, false); }, V{"left-"}},
        {"nothing held repeats nothing", [&] { repeat.advance(1.0f); }, V{}},
        {"two directions at once",
         [&] {
             repeat.set(KeyCode::PadUp, Source::Stick, true);
             repeat.set(KeyCode::PadRight, Source::Stick, true);
         },
         V{"up+", "right+"}},
        {"a controller gone lets go of all", [&] { repeat.releaseAll(); }, V{"up-", "right-"}},
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(trail.take(), step.seen) << step.what;
    }
}

// The whole path from SDL's controller events on, with SDL's virtual
// controller: what the game's key listeners would be handed.
class GamepadTest : public enginetest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_TRUE(pads.init(true));
        pads.onRemoved([this] { ++removed; });
        director().setInputFilter([this](const eng::Director::InputEvent& in) {
            if (in.kind == eng::Director::InputEvent::Kind::KeyDown) trail(in.key, true);
            if (in.kind == eng::Director::InputEvent::Kind::KeyUp) trail(in.key, false);
            return true;
        });
    }
    void TearDown() override {
        director().setInputFilter(nullptr);
        pads.shutdown();
        EngineTest::TearDown();
    }
    // One frame of the platform: SDL's events, the repeats, the director.
    void frame(float dt = enginetest::kFrame) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) pads.handle(event);
        pads.advance(dt);
        director().runFrame(dt, nullptr);
    }
    eng::Gamepads pads;
    Trail trail;
    int removed = 0;
};

TEST_F(GamepadTest, TheVirtualControllerIsHeardFromPlugToUnplug) {
    using V = std::vector<std::string>;
    ASSERT_TRUE(eng::virtualpad::plug());
    frame();
    EXPECT_EQ(pads.connected(), 1);
    EXPECT_FALSE(eng::virtualpad::plug()) << "one at a time";

    ASSERT_TRUE(eng::virtualpad::press(KeyCode::PadA));
    frame();
    EXPECT_EQ(trail.take(), (V{"a+", "a-"})) << "a press and its release in one frame";

    // The left stick past half way is a direction, repeating while held;
    // between a third and a half it keeps what it had.
    ASSERT_TRUE(eng::virtualpad::setAxis(SDL_CONTROLLER_AXIS_LEFTX, -20000));
    frame();
    EXPECT_EQ(trail.take(), (V{"left+"}));
    eng::virtualpad::setAxis(SDL_CONTROLLER_AXIS_LEFTX, -13000);
    frame(0.45f);
    EXPECT_EQ(trail.take(), (V{"left+", "left-"}));
    eng::virtualpad::setAxis(SDL_CONTROLLER_AXIS_LEFTX, -5000);
    frame();
    EXPECT_EQ(trail.take(), (V{"left-"}));
    // Down on the stick is down on the screen.
    eng::virtualpad::setAxis(SDL_CONTROLLER_AXIS_LEFTY, 30000);
    frame();
    EXPECT_EQ(trail.take(), (V{"down+"}));

    // The right stick and the triggers give nothing.
    eng::virtualpad::setAxis(SDL_CONTROLLER_AXIS_RIGHTX, 32000);
    eng::virtualpad::setAxis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32000);
    frame();
    EXPECT_EQ(trail.take(), V{});

    // Gone while the stick holds down: it lets go, and the owner hears it.
    ASSERT_TRUE(eng::virtualpad::unplug());
    frame();
    EXPECT_EQ(trail.take(), (V{"down-"}));
    EXPECT_EQ(pads.connected(), 0);
    EXPECT_EQ(removed, 1);
    EXPECT_FALSE(eng::virtualpad::unplug());
    EXPECT_FALSE(eng::virtualpad::press(KeyCode::PadA));
}

TEST_F(GamepadTest, SeveralControllersAtOnceEachOneHeard) {
    // A second controller beside the virtual one, attached through SDL the same way.
    ASSERT_TRUE(eng::virtualpad::plug());
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(index, 0) << SDL_GetError();
    SDL_Joystick* second = SDL_JoystickOpen(index);
    ASSERT_NE(second, nullptr);
    frame();
    EXPECT_EQ(pads.connected(), 2);

    SDL_JoystickSetVirtualButton(second, SDL_CONTROLLER_BUTTON_B, 1);
    frame();
    EXPECT_EQ(trail.take(), std::vector<std::string>{"b+"});
    SDL_JoystickSetVirtualButton(second, SDL_CONTROLLER_BUTTON_B, 0);
    eng::virtualpad::press(KeyCode::PadA);
    frame();
    // Each controller's events in its own order; between them SDL's.
    std::vector<std::string> both = trail.take();
    std::sort(both.begin(), both.end());
    EXPECT_EQ(both, (std::vector<std::string>{"a+", "a-", "b-"}));

    // One goes away: the other stays, and the owner hears of the one.
    const SDL_JoystickID id = SDL_JoystickInstanceID(second);
    SDL_JoystickClose(second);
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
    }
    frame();
    EXPECT_EQ(pads.connected(), 1);
    EXPECT_EQ(removed, 1);
    eng::virtualpad::unplug();
}

} // namespace
