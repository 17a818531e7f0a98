#include "engine/director/Director.h"
#include "engine/context/EngineContext.h"
#include "engine/core/Scene.h"
#include "engine/input/EventDispatcher.h"
#include "engine/platform/Application.h"
#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

class TestApp : public eng::Application {
public:
    bool didFinishLaunching() override {
        ++launches;
        if (!ensureWindow("app test")) return false;
        eng::Director::shared().setDesignSize({1280, 768});
        scene = eng::Scene::create();
        eng::Director::shared().runWithScene(scene);
        auto& events = eng::Director::shared().eventDispatcher();
        eng::TouchListener touch;
        touch.onBegan = [this](const eng::Touch& t) {
            log.push_back({'B', t.location});
            return true;
        };
        touch.onMoved = [this](const eng::Touch& t) { log.push_back({'M', t.location}); };
        touch.onEnded = [this](const eng::Touch& t) { log.push_back({'E', t.location}); };
        events.addTouchListener(scene, touch);
        eng::KeyListener keys;
        keys.onPressed = [this](eng::KeyCode k) { if (k == eng::KeyCode::Back) log.push_back({'P', {}}); };
        keys.onReleased = [this](eng::KeyCode k) { if (k == eng::KeyCode::Back) log.push_back({'R', {}}); };
        events.addKeyListener(scene, keys);
        return true;
    }
    void didEnterBackground() override { ++backgrounds; }
    void willEnterForeground() override { ++foregrounds; }

    struct Entry {
        char kind;
        eng::Vec2 at;
    };
    std::vector<Entry> log;
    eng::Scene* scene = nullptr;
    int launches = 0, backgrounds = 0, foregrounds = 0;
};

class AppTest : public ::testing::Test {
protected:
    void SetUp() override { SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT); }

    eng::EngineContext engine;

    static void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1); }
    static void mouse(Uint32 type, int x, int y) {
        SDL_Event e{};
        e.type = type;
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
    app.setOptions({.headless = true, .title = "Mirrapel", .scripted = false});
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
    EXPECT_EQ(eng::Director::shared().frameCount(), 2u);
}

TEST_F(AppTest, MouseAndKeysBecomeTouchesAndTheBackKey) {
    TestApp app;
    app.setOptions({.headless = true, .title = "Mirrapel", .scripted = false});
    ASSERT_TRUE(app.launch());
    // The headless target is the logical screen itself, flipped: window
    // pixel (100, 700) is logical (100, 68).
    mouse(SDL_MOUSEBUTTONDOWN, 100, 700);
    mouse(SDL_MOUSEMOTION, 300, 400);
    mouse(SDL_MOUSEBUTTONUP, 640, 384);
    key(SDL_KEYDOWN, SDLK_ESCAPE);
    key(SDL_KEYUP, SDLK_ESCAPE);
    key(SDL_KEYDOWN, SDLK_BACKSPACE);
    key(SDL_KEYUP, SDLK_BACKSPACE);
    key(SDL_KEYDOWN, SDLK_a);
    app.step(1.0f / 60);
    const std::string kinds = [&] {
        std::string s;
        for (const auto& e : app.log) s.push_back(e.kind);
        return s;
    }();
    EXPECT_EQ(kinds, "BMEPRPR");
    ASSERT_GE(app.log.size(), 3u);
    EXPECT_EQ(app.log[0].at, (eng::Vec2{100, 68}));
    EXPECT_EQ(app.log[1].at, (eng::Vec2{300, 368}));
    EXPECT_EQ(app.log[2].at, (eng::Vec2{640, 384}));
}

TEST_F(AppTest, ScriptedRunIgnoresRealInputButNotClosing) {
    TestApp app;
    app.setOptions({.headless = true, .title = "Mirrapel", .scripted = true});
    ASSERT_TRUE(app.launch());
    mouse(SDL_MOUSEBUTTONDOWN, 100, 700);
    mouse(SDL_MOUSEBUTTONUP, 100, 700);
    key(SDL_KEYDOWN, SDLK_ESCAPE);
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

TEST_F(AppTest, BackgroundStopsTheLoopOnceAndForegroundRestartsIt) {
    TestApp app;
    app.setOptions({.headless = true, .title = "Mirrapel", .scripted = false});
    ASSERT_TRUE(app.launch());
    struct Step {
        const char* what;
        bool toBackground;
        int backgrounds, foregrounds;
        bool animating;
    };
    const Step steps[] = {
        {"to the background", true, 1, 0, false},
        {"again: nothing new", true, 1, 0, false},
        {"back", false, 1, 1, true},
        {"back again: nothing new", false, 1, 1, true},
        {"and away once more", true, 2, 1, false},
    };
    for (const Step& s : steps) {
        if (s.toBackground)
            app.enterBackground();
        else
            app.enterForeground();
        EXPECT_EQ(app.backgrounds, s.backgrounds) << s.what;
        EXPECT_EQ(app.foregrounds, s.foregrounds) << s.what;
        EXPECT_EQ(eng::Director::shared().isAnimating(), s.animating) << s.what;
        EXPECT_EQ(app.isInBackground(), s.toBackground) << s.what;
    }
}

TEST_F(AppTest, MinimisingAWindowIsTheBackground) {
    TestApp app;
    app.setOptions({.headless = true, .title = "Mirrapel", .scripted = false});
    ASSERT_TRUE(app.launch());
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_MINIMIZED;
    push(e);
    app.step(1.0f / 60);
    EXPECT_TRUE(app.isInBackground());
    e.window.event = SDL_WINDOWEVENT_RESTORED;
    push(e);
    app.step(1.0f / 60);
    EXPECT_FALSE(app.isInBackground());
    EXPECT_EQ(app.backgrounds, 1);
    EXPECT_EQ(app.foregrounds, 1);
}

} // namespace
