#include "FuzzWorld.h"

#include "engine/context/EngineContext.h"
#include "engine/cache/AnimationCache.h"
#include "engine/cache/SpriteFrameCache.h"
#include "engine/cache/TextureCache.h"
#include "engine/director/Director.h"
#include "engine/core/Log.h"
#include "engine/core/MainQueue.h"
#include "engine/core/Ref.h"
#include "engine/platform/Application.h"
#include "engine/platform/Audio.h"
#include "engine/core/Files.h"
#include "engine/platform/HostBridge.h"
#include "engine/platform/LinkOpener.h"
#include "engine/platform/Settings.h"
#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"
#include "game/GameContext.h"
#include "services/AssetCatalogue.h"
#include "services/DesktopHost.h"
#include "services/DesktopOverlay.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace fuzzworld {
namespace {

struct World {
    std::unique_ptr<eng::EngineContext> engine;
    // Made fresh for every input: nothing of the game's carries over.
    std::unique_ptr<GameContext> game;
    std::unique_ptr<eng::Window> window;
    std::string dataDir;
    bool opened = false;
    bool failed = false;
    bool assets = false;
};

// The object is complete before open() registers close(), so at exit close() runs first and still
// finds it intact.
World& world() {
    static World w;
    return w;
}

void close() {
    World& w = world();
    w.game.reset();
    w.engine.reset();
    eng::setCurrentRenderer(nullptr);
    host::setWindow(nullptr);
    w.window.reset();
    if (!w.dataDir.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(w.dataDir, ec);
    }
}

/// A fresh game context on the world's window, its host calls recorded.
void startGame() {
    World& w = world();
    w.game.reset();
    w.game = std::make_unique<GameContext>();
    host::setWindow(w.window.get());
    host::setRecording(true);
}

} // namespace

bool open() {
    World& w = world();
    if (w.opened || w.failed) return w.opened;
    w.failed = true;
    // The environment of the tests: off-screen drawing, no sound card.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    w.engine = std::make_unique<eng::EngineContext>();
    w.window = eng::Window::open("fuzz", true, {});
    if (!w.window) {
        std::fprintf(stderr, "fuzz: no headless window\n");
        return false;
    }
    host::overlay::clear();
    // Before the exit handler is registered: the holders' statics that the
    // game context touches first must outlive the handler that ends it.
    startGame();
    std::atexit(close);

    eng::setCurrentRenderer(&w.window->renderer());
    eng::Director::shared().setDesignSize({1280, 768});
    eng::log::setVerbose(false);
    eng::links::setOpeningEnabled(false);
    // What the game played, called and opened is read as a script's dump reads it.
    eng::links::setRecording(true);
    eng::Audio::shared().init(true);
    eng::Audio::shared().setRecording(true);

    std::string pattern = (std::filesystem::temp_directory_path() / "mirrapel-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        std::fprintf(stderr, "fuzz: no temporary folder\n");
        return false;
    }
    w.dataDir = pattern;
    eng::files::setDataDir(w.dataDir);
    if (eng::Settings::shared().open(w.dataDir) != eng::StoreAccess::Writable) {
        std::fprintf(stderr, "fuzz: cannot open the settings store in %s\n", w.dataDir.c_str());
        return false;
    }
    w.failed = false;
    w.opened = true;
    return true;
}

bool openWithAssets() {
    if (!open()) return false;
    World& w = world();
    // Set only after everything has loaded; after a failure the next call goes through the list
    // again.
    if (w.assets) return true;
    eng::TextureCache& textures = eng::TextureCache::shared();
    for (std::string_view atlas : catalogue::kAtlases) {
        const std::string base = std::string(catalogue::kAtlasDir) + std::string(atlas);
        if (!textures.addImage(base + ".png") ||
            !eng::SpriteFrameCache::shared().addSpriteFramesWithFile(base + ".plist")) {
            std::fprintf(stderr, "fuzz: atlas %s is missing\n", base.c_str());
            return false;
        }
    }
    for (std::string_view texture : {catalogue::kBackground, catalogue::kLoadingBar}) {
        if (!textures.addImage(std::string(texture))) return false;
    }
    w.assets = true;
    return true;
}

eng::Renderer& renderer() { return world().window->renderer(); }

void endInput() {
    host::overlay::clear();
    eng::Director::shared().reset();
    eng::MainQueue::shared().drain();
    eng::AutoreleasePool::shared().drain();
    eng::Audio& audio = eng::Audio::shared();
    audio.stopAllEffects();
    audio.stopMusic();
    audio.takePlayed();
    // The engine's world is kept for the next input (a window is slow to
    // open); the game's is made afresh.
    eng::links::takeOpened();
    startGame();
}

void checkFailed(const char* what, const char* file, int line) {
    // Aborting skips the exit handlers, so close() does not run after a failed check.
    std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", what, file, line);
    std::abort();
}

} // namespace fuzzworld
