/*
 * Feeds synthetic SDL events and virtual controller input to the application and checks what the
 * game hears of them. A typical test launches a TestApp, pushes events and calls step(), which
 * takes the queue and runs a frame; then it compares the recorded touches, keys and hook counts.
 * Options are set before launch, and events reach the game no earlier than the next step. The SDL
 * queue and the shared director outlast a single app, so they are cleared where old state could
 * leak into a check. The tests at the end need no app: they check the choice of display and the
 * size of a real window.
 */
#include "engine/cache/TextureCache.h"
#include "engine/director/Director.h"
#include "engine/context/EngineContext.h"
#include "engine/core/Scene.h"
#include "engine/input/EventDispatcher.h"
#include "engine/platform/Application.h"
#include "engine/platform/Gamepads.h"
#include "engine/platform/QuitSignals.h"
#include "engine/platform/Window.h"
#include "engine/render/LayerColor.h"
#include "engine/render/Renderer.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// An application that records instead of playing. Launching makes the view, a scene and the
// listeners; after that the tests read the log, the key lists and the hook counts directly.
class TestApp : public eng::Application {
public:
    bool didFinishLaunching() override {
        ++launches;
        // Without a view there is nothing to show a scene in, so the launch steps stop here and
        // report failure.
        if (!ensureWindow("app test")) return false;
        // The touch positions expected below rest on this size: the height of 768 is what y is
        // flipped against.
        eng::Director::shared().setDesignSize({1280, 768});
        scene = eng::Scene::create();
        eng::Director::shared().runWithScene(scene);
        auto& events = eng::Director::shared().eventDispatcher();
        eng::TouchListener touch;
        // The callbacks hold a bare this, so none of them may run once the app is gone.
        touch.onBegan = [this](const eng::Touch& t) {
            log.push_back({'B', t.location});
            return true;
        };
        touch.onMoved = [this](const eng::Touch& t) { log.push_back({'M', t.location}); };
        touch.onEnded = [this](const eng::Touch& t) { log.push_back({'E', t.location}); };
        events.addTouchListener(scene, touch);
        eng::KeyListener keys;
        keys.onPressed = [this](eng::KeyCode k) {
            // Back alone goes into the shared log, where its order against the touches can be
            // checked. Other keys would add letters to that sequence, so they are seen in the
            // pressed and released lists instead.
            if (k == eng::KeyCode::Back) log.push_back({'P', {}});
            pressed.push_back(k);
        };
        keys.onReleased = [this](eng::KeyCode k) {
            if (k == eng::KeyCode::Back) log.push_back({'R', {}});
            released.push_back(k);
        };
        events.addKeyListener(scene, keys);
        return true;
    }
    void didEnterBackground() override { ++backgrounds; }
    void willEnterForeground() override { ++foregrounds; }
    void willTerminate() override { ++terminations; }
    void didLoseFocus() override { ++focusLosses; }

    // kind is B, M or E for a touch that begins, moves or ends, and P or R for Back pressed or
    // released. A key has no place, so its position stays at the default.
    struct Entry {
        char kind;
        eng::Vec2 at;
    };
    std::vector<Entry> log;
    // Null until the launch steps have run, so a test may add nodes to it only after launch().
    eng::Scene* scene = nullptr;
    std::vector<eng::KeyCode> pressed, released;
    int launches = 0, backgrounds = 0, foregrounds = 0, terminations = 0, focusLosses = 0;
};

// Gives each test an engine context and helpers that queue SDL events as the platform would.
class AppTest : public ::testing::Test {
protected:
    // The SDL queue belongs to the whole process; events left by an earlier test would otherwise
    // arrive in this one's first step.
    void SetUp() override { SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT); }

    // As a fixture member it is built before the test body and destroyed after it, so it outlives
    // the TestApp declared there.
    eng::EngineContext engine;

    // SDL copies the event into its queue, so callers may change and push the same one again. A
    // result of 1 means it was queued; 0 would mean an event filter dropped it. A failed ASSERT
    // leaves this helper, not the test that called it.
    static void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1); }
    // Takes window pixels, counted from the top left, not the logical coordinates the game sees.
    static void mouse(Uint32 type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        // Motion and button events are different members of SDL's union and keep x and y in
        // different places, so each kind has to be filled through its own member.
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = x;
            e.motion.y = y;
        } else {
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = x;
            e.button.y = y;
        }
        push(e);
    }
    // The zeroed event leaves repeat at 0, which makes this a fresh press; tests of held keys
    // build their events by hand.
    static void key(Uint32 type, SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = sym;
        e.key.keysym.mod = mod;
        push(e);
    }
};

TEST_F(AppTest, LaunchMakesOneCurrentHeadlessView) {
    TestApp app;
    app.setOptions({.headless = true, .title = "Mirrapel", .scripted = false, .window = {}});
    // The app is already the current one before launch() is called, so the launch steps can rely
    // on it.
    EXPECT_EQ(eng::Application::current(), &app);
    ASSERT_TRUE(app.launch());
    EXPECT_EQ(app.launches, 1);
    ASSERT_NE(app.window(), nullptr);
    EXPECT_TRUE(app.window()->isHeadless());
    EXPECT_EQ(eng::currentRenderer(), &app.window()->renderer());
    // The launch steps' ensureWindow made the view; asking again reuses it.
    EXPECT_EQ(app.ensureWindow("another title"), app.window());
    app.step(1.0f / 60);
    app.step(1.0f / 60);
    // One frame for each step, and none drawn by the launch itself.
    EXPECT_EQ(eng::Director::shared().frameCount(), 2u);
}

TEST_F(AppTest, MouseAndKeysBecomeTouchesAndTheBackKey) {
    TestApp app;
    app.setOptions({.headless = true, .title = "Mirrapel", .scripted = false, .window = {}});
    ASSERT_TRUE(app.launch());
    // The headless target is the logical screen itself, flipped: window
    // pixel (100, 700) is logical (100, 68).
    mouse(SDL_MOUSEBUTTONDOWN, 100, 700);
    // Flipped like the press: 768 - 400 gives the 368 expected below.
    mouse(SDL_MOUSEMOTION, 300, 400);
    // 384 is half of 768, so this height maps onto itself.
    mouse(SDL_MOUSEBUTTONUP, 640, 384);
    key(SDL_KEYDOWN, SDLK_AC_BACK);
    key(SDL_KEYUP, SDLK_AC_BACK);
    key(SDL_KEYDOWN, SDLK_BACKSPACE);
    key(SDL_KEYUP, SDLK_BACKSPACE);
    // A letter must leave no mark in the log, or the sequence compared below would be longer.
    key(SDL_KEYDOWN, SDLK_a);
    // A single step takes all eight queued events and hands them on in the order they were pushed.
    app.step(1.0f / 60);
    const std::string kinds = [&] {
        std::string s;
        for (const auto& e : app.log) s.push_back(e.kind);
        return s;
    }();
    EXPECT_EQ(kinds, "BMEPRPR");
    // Stops the test before the entries are indexed if fewer were recorded.
    ASSERT_GE(app.log.size(), 3u);
    EXPECT_EQ(app.log[0].at, (eng::Vec2{100, 68}));
    EXPECT_EQ(app.log[1].at, (eng::Vec2{300, 368}));
    EXPECT_EQ(app.log[2].at, (eng::Vec2{640, 384}));
}

// A script's run must not be disturbed by whoever is at the machine, so mouse, keys and minimising
// are passed over. A request to quit still has to work, or the run could not be closed from
// outside.
TEST_F(AppTest, ScriptedRunIgnoresRealInputButNotClosing) {
    TestApp app;
    app.setOptions({.headless = true, .title = "Mirrapel", .scripted = true, .window = {}});
    ASSERT_TRUE(app.launch());
    mouse(SDL_MOUSEBUTTONDOWN, 100, 700);
    mouse(SDL_MOUSEBUTTONUP, 100, 700);
    key(SDL_KEYDOWN, SDLK_ESCAPE);
    // Without a script this same event sends the app to the background, as the minimising test
    // shows.
    SDL_Event minimise{};
    minimise.type = SDL_WINDOWEVENT;
    minimise.window.event = SDL_WINDOWEVENT_MINIMIZED;
    push(minimise);
    app.step(1.0f / 60);
    EXPECT_TRUE(app.log.empty());
    EXPECT_FALSE(app.isInBackground());
    EXPECT_FALSE(eng::Director::shared().isEndRequested());

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    push(quit);
    app.step(1.0f / 60);
    EXPECT_TRUE(eng::Director::shared().isEndRequested());
}

TEST_F(AppTest, AScriptsControllerIsHeardAndItsGoingIsAFocusLoss) {
    TestApp app;
    app.setOptions({.headless = true, .title = "Mirrapel", .scripted = true, .window = {}});
    ASSERT_TRUE(app.launch());
    // Plugging in is noticed during a step, so the count of connected pads is read after one.
    ASSERT_TRUE(eng::virtualpad::plug());
    app.step(1.0f / 60);
    EXPECT_EQ(app.gamepads().connected(), 1);
    // One press() yields both the press and the release within a single step, unlike hold(), which
    // keeps the key down until it is let go or the pad is gone.
    ASSERT_TRUE(eng::virtualpad::press(eng::KeyCode::PadStart));
    app.step(1.0f / 60);
    EXPECT_EQ(app.pressed, std::vector<eng::KeyCode>{eng::KeyCode::PadStart});
    EXPECT_EQ(app.released, std::vector<eng::KeyCode>{eng::KeyCode::PadStart});
    // A held d-pad walks on with the frames' time, as a held arrow does.
    app.pressed.clear();
    ASSERT_TRUE(eng::virtualpad::hold(eng::KeyCode::PadUp, true));
    for (int i = 0; i < 27; ++i) app.step(1.0f / 60); // 0.45 s: the press and one repeat
    EXPECT_EQ(app.pressed, (std::vector<eng::KeyCode>{eng::KeyCode::PadUp, eng::KeyCode::PadUp}));
    // The pad is pulled while PadUp is still held. The game must get a release for it, or it would
    // go on treating the direction as pressed.
    ASSERT_TRUE(eng::virtualpad::unplug());
    app.step(1.0f / 60);
    EXPECT_EQ(app.gamepads().connected(), 0);
    EXPECT_EQ(app.focusLosses, 1) << "a controller gone is told as a focus loss";
    EXPECT_EQ(app.released.back(), eng::KeyCode::PadUp) << "what it held is let go";
}

TEST_F(AppTest, BackgroundStopsTheLoopOnceAndForegroundRestartsIt) {
    TestApp app;
    app.setOptions({.headless = true, .title = "Mirrapel", .scripted = false, .window = {}});
    ASSERT_TRUE(app.launch());
    struct Step {
        const char* what;
        bool toBackground;
        int backgrounds, foregrounds;
        bool animating;
    };
    // The rows build on each other: each starts in the state the one before left, and the counts
    // are running totals. Asking for the state the app is already in must call no hook, so the
    // second row still expects one background.
    const Step steps[] = {
        {"to the background", true, 1, 0, false},
        {"again: nothing new", true, 1, 0, false},
        {"back", false, 1, 1, true},
        {"back again: nothing new", false, 1, 1, true},
        {"and away once more", true, 2, 1, false},
    };
    for (const Step& s : steps) {
        if (s.toBackground) app.enterBackground();
        else app.enterForeground();
        EXPECT_EQ(app.backgrounds, s.backgrounds) << s.what;
        EXPECT_EQ(app.foregrounds, s.foregrounds) << s.what;
        EXPECT_EQ(eng::Director::shared().isAnimating(), s.animating) << s.what;
        EXPECT_EQ(app.isInBackground(), s.toBackground) << s.what;
    }
}

TEST_F(AppTest, MinimisingAWindowIsTheBackground) {
    TestApp app;
    app.setOptions({.headless = true, .title = "Mirrapel", .scripted = false, .window = {}});
    ASSERT_TRUE(app.launch());
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_MINIMIZED;
    push(e);
    app.step(1.0f / 60);
    EXPECT_TRUE(app.isInBackground());
    // The same event can be altered and queued again, because the first push took a copy.
    e.window.event = SDL_WINDOWEVENT_RESTORED;
    push(e);
    app.step(1.0f / 60);
    EXPECT_FALSE(app.isInBackground());
    EXPECT_EQ(app.backgrounds, 1);
    EXPECT_EQ(app.foregrounds, 1);
}

} // namespace

namespace {

// The renderer normally redraws just what changed and relies on the rest of its target being
// intact. When SDL reports that target contents were lost, that no longer holds and the whole
// frame has to be drawn again.
TEST_F(AppTest, LostTargetPixelsMakeTheNextFrameWhole) {
    TestApp app;
    app.setOptions({.headless = true, .title = "Mirrapel", .scripted = false, .window = {}});
    ASSERT_TRUE(app.launch());
    eng::LayerColor* square = eng::LayerColor::create({200, 40, 40, 255}, {20, 20});
    app.scene->addChild(square);
    const eng::Renderer& renderer = app.window()->renderer();
    app.step(1.0f / 60);
    // The first frame has nothing to build on, so its pixel count serves as the measure of a whole
    // one.
    const std::size_t whole = renderer.pixelsDrawnLastFrame();
    ASSERT_GT(whole, 0u);
    // A 20 x 20 square shifted by 30 touches a small part of the 1280 x 768 area, so the next
    // count must fall below the whole.
    square->setPosition(30, 0);
    app.step(1.0f / 60);
    EXPECT_LT(renderer.pixelsDrawnLastFrame(), whole); // only where the square went
    SDL_Event e{};
    e.type = SDL_RENDER_TARGETS_RESET;
    push(e);
    app.step(1.0f / 60);
    EXPECT_EQ(renderer.pixelsDrawnLastFrame(), whole);
}

TEST_F(AppTest, DesktopKeysReachTheGameAsTheirOwnCodes) {
    TestApp app;
    app.setOptions({.headless = true, .title = "Mirrapel", .scripted = false, .window = {}});
    ASSERT_TRUE(app.launch());
    struct Case {
        SDL_Keycode sym;
        Uint16 mod;
        eng::KeyCode code; // None: the game does not hear it
    };
    const Case cases[] = {
        {SDLK_ESCAPE, KMOD_NONE, eng::KeyCode::Escape},
        {SDLK_RETURN, KMOD_NONE, eng::KeyCode::Enter},
        {SDLK_KP_ENTER, KMOD_NONE, eng::KeyCode::Enter},
        {SDLK_SPACE, KMOD_NONE, eng::KeyCode::Space},
        {SDLK_LEFT, KMOD_NONE, eng::KeyCode::Left},
        {SDLK_RIGHT, KMOD_NONE, eng::KeyCode::Right},
        {SDLK_UP, KMOD_NONE, eng::KeyCode::Up},
        {SDLK_DOWN, KMOD_NONE, eng::KeyCode::Down},
        {SDLK_p, KMOD_NONE, eng::KeyCode::P},
        {SDLK_h, KMOD_NONE, eng::KeyCode::H},
        {SDLK_F1, KMOD_NONE, eng::KeyCode::F1},
        {SDLK_BACKSPACE, KMOD_NONE, eng::KeyCode::Back},
        {SDLK_TAB, KMOD_NONE, eng::KeyCode::Tab},
        {SDLK_TAB, KMOD_LSHIFT, eng::KeyCode::BackTab},
        // Alt+Enter is full screen and Alt+F4 the window manager's; a
        // letter without a meaning is Other; Shift alone is nothing.
        {SDLK_RETURN, KMOD_LALT, eng::KeyCode::None},
        {SDLK_F4, KMOD_LALT, eng::KeyCode::None},
        {SDLK_a, KMOD_NONE, eng::KeyCode::Other},
        {SDLK_LSHIFT, KMOD_LSHIFT, eng::KeyCode::None},
    };
    // Both lists are emptied for each key, and its press and release go through the same step, so
    // each list holds exactly that key's code or nothing. Tab with Shift, for example, must give
    // BackTab in both.
    for (const Case& c : cases) {
        app.pressed.clear();
        app.released.clear();
        key(SDL_KEYDOWN, c.sym, c.mod);
        key(SDL_KEYUP, c.sym, c.mod);
        app.step(1.0f / 60);
        const std::vector<eng::KeyCode> want =
            c.code == eng::KeyCode::None ? std::vector<eng::KeyCode>{} : std::vector<eng::KeyCode>{c.code};
        EXPECT_EQ(app.pressed, want) << "key " << SDL_GetKeyName(c.sym);
        EXPECT_EQ(app.released, want) << "key " << SDL_GetKeyName(c.sym);
    }

    // The game acts on releases: one whose press it did not hear is not
    // passed on, whatever order the fingers leave the keys in.
    struct Event {
        // mod is the state of the modifiers at the moment of this event, so it can differ between
        // the press and the release of one key.
        Uint32 type;
        SDL_Keycode sym;
        Uint16 mod;
    };
    struct Sequence {
        const char* what;
        std::vector<Event> events;
        std::vector<eng::KeyCode> released;
    };
    // In the first sequence Enter's release arrives with no modifier and, judged by itself, would
    // pass for a plain Enter. Its press was taken with Alt and never reached the game, so the
    // release must be dropped too. In the last one the press was heard before Alt went down, so
    // the release has to follow.
    const Sequence sequences[] = {
        {"Alt+Enter, Alt let go first",
         {{SDL_KEYDOWN, SDLK_LALT, KMOD_LALT},
          {SDL_KEYDOWN, SDLK_RETURN, KMOD_LALT},
          {SDL_KEYUP, SDLK_LALT, KMOD_NONE},
          {SDL_KEYUP, SDLK_RETURN, KMOD_NONE}},
         {}},
        {"keypad Alt+Enter, Alt let go first",
         {{SDL_KEYDOWN, SDLK_KP_ENTER, KMOD_RALT}, {SDL_KEYUP, SDLK_KP_ENTER, KMOD_NONE}},
         {}},
        {"F11 then Enter", {{SDL_KEYDOWN, SDLK_F11, KMOD_NONE}, {SDL_KEYUP, SDLK_F11, KMOD_NONE}}, {}},
        {"a release alone, its press in another window", {{SDL_KEYUP, SDLK_ESCAPE, KMOD_NONE}}, {}},
        {"Enter held while Alt goes down and up",
         {{SDL_KEYDOWN, SDLK_RETURN, KMOD_NONE},
          {SDL_KEYDOWN, SDLK_LALT, KMOD_LALT},
          {SDL_KEYUP, SDLK_LALT, KMOD_NONE},
          {SDL_KEYUP, SDLK_RETURN, KMOD_NONE}},
         {eng::KeyCode::Enter}},
    };
    for (const Sequence& sequence : sequences) {
        app.released.clear();
        for (const Event& e : sequence.events) key(e.type, e.sym, e.mod);
        app.step(1.0f / 60);
        EXPECT_EQ(app.released, sequence.released) << sequence.what;
    }

    // Shift let go before Tab: the release is of the key that was pressed.
    app.pressed.clear();
    app.released.clear();
    key(SDL_KEYDOWN, SDLK_TAB, KMOD_LSHIFT);
    // This release carries no Shift and would read as a plain Tab by itself, so its code has to
    // come from what the press was heard as.
    key(SDL_KEYUP, SDLK_TAB, KMOD_NONE);
    app.step(1.0f / 60);
    EXPECT_EQ(app.pressed, std::vector<eng::KeyCode>{eng::KeyCode::BackTab});
    EXPECT_EQ(app.released, std::vector<eng::KeyCode>{eng::KeyCode::BackTab});

    // "?" is whatever the layout types it with.
    app.pressed.clear();
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    // The rest of the zeroed buffer ends the string after this one character. No key event goes
    // with it, so the code must come from the text alone.
    text.text.text[0] = '?';
    push(text);
    app.step(1.0f / 60);
    EXPECT_EQ(app.pressed, std::vector<eng::KeyCode>{eng::KeyCode::Question});

    // A held arrow walks on; a held Enter acts once.
    app.pressed.clear();
    for (SDL_Keycode sym : {SDLK_RIGHT, SDLK_RETURN}) {
        SDL_Event held{};
        held.type = SDL_KEYDOWN;
        held.key.keysym.sym = sym;
        // A non-zero repeat marks the event as the keyboard's auto-repeat. Right passes it on as
        // another press, while Enter must not, or holding it would confirm one thing after
        // another.
        held.key.repeat = 1;
        push(held);
    }
    app.step(1.0f / 60);
    EXPECT_EQ(app.pressed, std::vector<eng::KeyCode>{eng::KeyCode::Right});
}

TEST_F(AppTest, TheWindowsScaleChoosesThePictureSet) {
    // At most one pixel a unit shows the 1x pictures as they are; above it
    // they would be blurred, and the 2x ones are loaded.
    // A game area of half the game's, so that every window fits the
    // off-screen display.
    constexpr eng::Size kArea{640, 384};
    struct Case {
        int width, height; // window pixels
        float scale;
        float set;
    };
    // Against the 640 x 384 area, 512 / 640 gives 0.8 and 960 / 640 gives 1.5. The middle row is
    // the border: a scale of exactly 1 still takes the 1x set.
    const Case cases[] = {{512, 307, 0.8f, 1.0f}, {640, 384, 1.0f, 1.0f}, {960, 576, 1.5f, 2.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        // Made before the app in each round, so that it outlives the app and its window.
        eng::EngineContext fresh;
        TestApp app;
        eng::WindowSetup window;
        window.width = c.width;
        window.height = c.height;
        app.setOptions({.headless = false, .title = "scale test", .scripted = true, .window = window});
        ASSERT_TRUE(app.launch());
        // This has to follow launch(), whose steps set 1280 x 768. Against that size the 960 x 576
        // window would have a scale of 0.75, not 1.5.
        eng::Director::shared().setDesignSize(kArea);
        app.step(1.0f / 60);
        // Whole pixels cannot always hit the scale exactly: 307 / 384 is about 0.7995, hence the
        // tolerance.
        ASSERT_NEAR(app.window()->fit().scale, c.scale, 0.01f);
        EXPECT_EQ(eng::TextureCache::shared().wantedContentScale(), c.set);
    }
}

TEST_F(AppTest, EveryWayOfClosingTerminatesOnceAndFocusLossIsItsOwnHook) {
    struct Case {
        const char* what;
        std::function<void()> close;
    };
    const Case cases[] = {
        {"the window's close button",
         [] {
             SDL_Event e{};
             e.type = SDL_WINDOWEVENT;
             e.window.event = SDL_WINDOWEVENT_CLOSE;
             push(e);
         }},
        {"the session's quit",
         [] {
             SDL_Event e{};
             e.type = SDL_QUIT;
             push(e);
         }},
        {"SIGTERM", [] { eng::quitsignals::raiseForTest(); }},
    };
    for (const Case& c : cases) {
        // The director is shared by all the rounds. An end requested in the one before must be
        // cleared, or the check of isEndRequested() could pass without this close having done
        // anything.
        eng::Director::shared().reset();
        TestApp app;
        app.setOptions({.headless = true, .title = "Mirrapel", .scripted = true, .window = {}});
        ASSERT_TRUE(app.launch());
        c.close();
        // Closing twice before the step stands for requests that arrive together, such as a close
        // button followed by a quit; willTerminate must still run once.
        c.close();
        app.step(1.0f / 60);
        EXPECT_EQ(app.terminations, 1) << c.what;
        EXPECT_TRUE(eng::Director::shared().isEndRequested()) << c.what;
        // The pending signal is not tied to one app, so the step must use it up; left standing, it
        // could end the next app as well.
        EXPECT_FALSE(eng::quitsignals::pending()) << c.what;
    }

    eng::Director::shared().reset();
    TestApp app;
    // Not scripted this time, since a scripted run passes over window events such as minimising.
    app.setOptions({.headless = true, .title = "Mirrapel", .scripted = false, .window = {}});
    ASSERT_TRUE(app.launch());
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    push(e);
    app.step(1.0f / 60);
    EXPECT_EQ(app.focusLosses, 1);
    EXPECT_FALSE(app.isInBackground()) << "losing the focus is not minimising";
    EXPECT_EQ(app.terminations, 0);
    // The game ending itself (the exit dialog) is no termination.
    eng::Director::shared().end();
    app.step(1.0f / 60);
    EXPECT_EQ(app.terminations, 0);
}

TEST(WindowPlacement, TheRememberedSizeGoesToADisplayThatHoldsIt) {
    // A display's place in this list is its number, which is what preferred and want refer to.
    const std::vector<eng::Size> usable{{1280, 720}, {2560, 1400}};
    struct Case {
        int preferred, width, height, want;
    };
    // The preferred display wins if it holds the size; otherwise one that does is chosen. 1900 x
    // 1100 exceeds 1280 x 720 but fits 2560 x 1400, giving 1. The index 5 lies past the end and
    // must not be looked up, and 3000 is wider than either display, giving -1.
    const Case cases[] = {
        {0, 1000, 600, 0},    // fits where it was
        {1, 1000, 600, 1},    // fits where it was, the second display
        {0, 1900, 1100, 1},   // too big for its old display: the one that holds it
        {5, 1000, 600, 0},    // that display is gone
        {-1, 3000, 1600, -1}, // none holds it: the caller shrinks it
    };
    for (const Case& c : cases) {
        EXPECT_EQ(eng::Window::displayThatFits(usable, c.preferred, c.width, c.height), c.want)
            << c.width << " x " << c.height << " from display " << c.preferred;
    }
}

} // namespace

namespace {

// A real window (the test's off-screen display): the remembered size comes
// back, and the minimum size holds even for a smaller remembered one.
TEST(WindowSetupTest, OpensAtTheRememberedSizeNeverBelowTheMinimum) {
    struct Case {
        int width, height, wantWidth, wantHeight;
    };
    // The first size is above the minimum on both sides and comes back unchanged; the second is
    // below it on both and is raised to 640 x 384.
    const Case cases[] = {{800, 500, 800, 500}, {300, 200, 640, 384}};
    eng::EngineContext engine; // a window makes the director's view
    for (const Case& c : cases) {
        eng::WindowSetup setup;
        setup.minWidth = 640;
        setup.minHeight = 384;
        setup.width = c.width;
        setup.height = c.height;
        // The window is owned by this round and destroyed at its end, while the engine context
        // declared before the loop is still alive.
        std::unique_ptr<eng::Window> window = eng::Window::open("setup test", false, {}, setup);
        ASSERT_NE(window, nullptr);
        // The size is asked of the open window, so the checks see what it became and not what the
        // setup requested.
        const eng::WindowSetup now = window->geometry();
        EXPECT_EQ(now.width, c.wantWidth) << c.width << " x " << c.height;
        EXPECT_EQ(now.height, c.wantHeight) << c.width << " x " << c.height;
        EXPECT_FALSE(now.fullscreen);
    }
}

} // namespace
