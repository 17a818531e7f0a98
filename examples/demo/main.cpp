// The engine demo: `engine_demo` opens a window; `engine_demo --headless
// --frames N --shot FILE` runs N frames off-screen, presses the button once
// and writes the last frame.

#include "examples/demo/DemoScene.h"

#include "engine/context/EngineContext.h"
#include "engine/director/Director.h"
#include "engine/core/Log.h"
#include "engine/platform/Application.h"
#include "engine/platform/Window.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Opens the window and starts the scene. The logical size is set before the scene is created,
// because DemoScene::init() reads winSize() for its layout.
class DemoApp : public eng::Application {
public:
    bool didFinishLaunching() override {
        if (!ensureWindow("Mirrapel engine demo")) return false;
        eng::Director& director = eng::Director::shared();
        window()->setLogicalSize({1280, 768});
        director.setAnimationInterval(1.0 / 60.0);
        scene = demo::DemoScene::create(MIRRAPEL_DEMO_FONT);
        if (!scene) {
            eng::log::error("demo", "cannot build the demo scene");
            return false;
        }
        director.runWithScene(scene);
        return true;
    }
    // Null until didFinishLaunching() has built the scene; main() reads it only after launch() has
    // succeeded.
    demo::DemoScene* scene = nullptr;
};

// Status 2 marks a bad command line, apart from the 1 of a failed launch, press check or
// screenshot.
int usage() {
    std::fprintf(stderr, "usage: engine_demo [--headless] [--frames N] [--shot FILE.png]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    bool headless = false;
    // Stays -1 without --frames, which selects the ordinary run() instead of the counted loop.
    long frames = -1;
    std::string shot;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--headless") {
            headless = true;
        } else if (arg == "--frames" && i + 1 < argc) {
            frames = std::strtol(argv[++i], nullptr, 10);
            // strtol gives 0 for text without a number, so "abc" is refused along with 0 and
            // negative counts.
            if (frames <= 0) return usage();
        } else if (arg == "--shot" && i + 1 < argc) {
            shot = argv[++i];
        } else {
            return usage();
        }
    }
    eng::EngineContext engine; // outlives the application and its window
    DemoApp app;
    app.setOptions({.headless = headless, .title = "Mirrapel engine demo", .scripted = frames > 0, .window = {}});
    if (frames <= 0) return app.run();

    if (!app.launch()) return 1;
    eng::Director& director = eng::Director::shared();
    const float dt = 1.0f / 60.0f;
    for (long f = 0; f < frames && !director.isEndRequested(); ++f) {
        // Half-way, the demo presses its own button, as a player would.
        if (f == frames / 2) director.queueTouchBegan(app.scene->buttonPosition());
        // The release comes one frame later, so a step runs between the two: with 60 frames, the
        // press is queued at f = 30 and the release at 31. This takes at least 3 frames; with 2
        // the release would fall on f = 2, after the loop has ended.
        if (f == frames / 2 + 1) director.queueTouchEnded(app.scene->buttonPosition());
        app.step(dt);
    }
    int status = 0;
    if (app.scene->presses() != 1) {
        eng::log::error("demo",
                        "the button did not fire once but " + std::to_string(app.scene->presses()) + " times");
        status = 1;
    }
    // Taken before reset(), and also when the press check has failed, so the picture can help to
    // explain it.
    if (!shot.empty() && !app.window()->saveScreenshot(shot)) status = 1;
    director.reset();
    return status;
}
