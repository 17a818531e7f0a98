#include "support/GameEnvironment.h"

#include "engine/cache/AnimationCache.h"
#include "engine/cache/SpriteFrameCache.h"
#include "engine/cache/TextureCache.h"
#include "engine/context/EngineContext.h"
#include "engine/director/Director.h"
#include "engine/core/Log.h"
#include "engine/core/MainQueue.h"
#include "engine/core/Ref.h"
#include "engine/platform/Application.h"
#include "engine/platform/Audio.h"
#include "engine/core/Files.h"
#include "engine/platform/LinkOpener.h"
#include "engine/platform/Settings.h"
#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"
#include "game/GameContext.h"
#include "services/AssetCatalogue.h"
#include "services/DesktopHost.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>

namespace {

struct World {
    // Made fresh for every test, and destroyed before the window: the
    // game's world first, then the engine's.
    std::unique_ptr<eng::EngineContext> engine;
    std::unique_ptr<GameContext> game;
    std::unique_ptr<eng::Window> window;
    std::string dataDir;
    std::vector<std::string> missing;
};

World& world() {
    static World w;
    return w;
}

std::string makeTempDir() {
    // mkdtemp replaces the XXXXXX in place, so the string must be writable. An empty result means
    // failure, which setUp asserts on.
    std::string pattern = (std::filesystem::temp_directory_path() / "mirrapel-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return {};
    return pattern;
}

bool assetExists(const std::string& path) {
    // With an error code, exists() reports a file system error as false instead of throwing.
    std::error_code ec;
    const std::string full = eng::files::assetPath(path);
    return !full.empty() && std::filesystem::exists(full, ec);
}

/// Loads what the loading scene would, synchronously. Files the asset
/// pipeline has not produced yet are skipped.
void loadCatalogue() {
    eng::TextureCache& textures = eng::TextureCache::shared();
    for (std::string_view atlas : catalogue::kAtlases) {
        const std::string base = std::string(catalogue::kAtlasDir) + std::string(atlas);
        if (!assetExists(base + ".png") || !assetExists(base + ".plist")) continue;
        // Frames are registered only once their texture has loaded, so a picture that fails to
        // decode leaves its frames in the missing list below.
        if (textures.addImage(base + ".png"))
            eng::SpriteFrameCache::shared().addSpriteFramesWithFile(base + ".plist");
    }
    for (std::string_view texture : {catalogue::kBackground, catalogue::kLoadingBar}) {
        if (assetExists(std::string(texture))) textures.addImage(std::string(texture));
    }
    World& w = world();
    // Rebuilt by each setUp, so names do not pile up from test to test.
    w.missing.clear();
    for (std::string_view name : catalogue::kFrameNames) {
        const std::string key = std::string(name) + ".png";
        if (!eng::SpriteFrameCache::shared().spriteFrameByName(key)) w.missing.push_back(std::string(name));
    }
}

} // namespace

void GameEnvironment::setUp() {
    World& w = world();
    w.engine = std::make_unique<eng::EngineContext>();
    const bool first = !w.window;
    if (first) {
        w.window = eng::Window::open("test", true, {});
        ASSERT_NE(w.window, nullptr) << "no headless window";
    }
    eng::setCurrentRenderer(&w.window->renderer());
    eng::Director::shared().setDesignSize({1280, 768});

    eng::log::setVerbose(false);
    eng::links::setOpeningEnabled(false); // never start a browser from a test
    eng::Audio::shared().init(true);

    w.dataDir = makeTempDir();
    ASSERT_FALSE(w.dataDir.empty()) << "no temporary folder";
    eng::files::setDataDir(w.dataDir);
    ASSERT_EQ(eng::Settings::shared().open(w.dataDir), eng::StoreAccess::Writable);

    w.game = std::make_unique<GameContext>();
    if (first) {
        // Registered after the first game context has made the statics it
        // touches, so they outlive this: a world never torn down (a
        // benchmark's) goes here, and the window before the renderer's own
        // statics.
        std::atexit([] {
            World& at = world();
            at.game.reset();
            at.engine.reset();
            eng::setCurrentRenderer(nullptr);
            host::setWindow(nullptr);
            at.window.reset();
        });
    }
    host::setWindow(w.window.get());
    // Tests read what was played, called and opened, as a script's dump does.
    eng::Audio::shared().setRecording(true);
    eng::links::setRecording(true);
    host::setRecording(true);
    loadCatalogue();
}

void GameEnvironment::tearDown() {
    World& w = world();
    // Each world goes as a whole: the game's with its scenes and holders,
    // then the engine's with answers still under way.
    w.game.reset();
    w.engine.reset();
    if (!w.dataDir.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(w.dataDir, ec);
        w.dataDir.clear();
    }
}

const std::string& GameEnvironment::dataDir() { return world().dataDir; }

eng::Window* GameEnvironment::window() { return world().window.get(); }

const std::vector<std::string>& GameEnvironment::missingFrames() { return world().missing; }

bool pumpMainQueueUntil(const std::function<bool()>& done, double limitSeconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(limitSeconds);
    // The condition is tested before the clock, so one that already holds returns true without
    // draining anything, even with a limit of 0.
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        // Sleeps only when the queue had nothing to run, so a backlog is worked off without
        // pauses.
        if (eng::MainQueue::shared().drain() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

std::vector<std::string> hostCalls(const std::string& method) {
    std::vector<std::string> out;
    // Reads the list without emptying it, so asking again returns the same calls plus newer ones,
    // in order.
    for (const host::Call& call : host::callsSinceTake()) {
        if (call.method == method) out.push_back(call.argsJson);
    }
    return out;
}
