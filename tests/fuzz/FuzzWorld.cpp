/*
 * Builds one world per process, lends it to the fuzz targets and returns it to a known state
 * between inputs. The state sits in a single World object: open() fills it on the first call and
 * remembers the result, openWithAssets() adds the textures on top, and close() takes it down as an
 * exit handler. A target opens the world before it uses renderer(), and calls endInput() after an
 * input so that the next one does not see its scenes, sounds or host calls.
 */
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
#include "services/AssetCatalogue.h"
#include "services/AudioManager.h"
#include "services/DesktopHost.h"
#include "services/DesktopOverlay.h"
#include "services/ResourceManager.h"
#include "state/DataHolder.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace fuzzworld {
namespace {

struct World {
    std::unique_ptr<eng::EngineContext> engine;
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

// The order matters: scenes and resources go while the engine and window exist, then the engine,
// and the window last, after the pointers to it and its renderer were cleared.
void close() {
    World& w = world();
    eng::Director::shared().reset();
    ResourceManager::destroyInstance();
    host::uninstallDesktopHost();
    w.engine.reset();
    eng::setCurrentRenderer(nullptr);
    host::setWindow(nullptr);
    w.window.reset();
    if (!w.dataDir.empty()) {
        // With an error code the removal does not throw on a file system error, which would end
        // the process from inside an exit handler.
        std::error_code ec;
        std::filesystem::remove_all(w.dataDir, ec);
    }
}

} // namespace

bool open() {
    World& w = world();
    if (w.opened || w.failed) return w.opened;
    // Assumes failure until the last step, so each early return leaves it set. Later calls then
    // return false at once instead of trying again for every input.
    w.failed = true;
    // The environment of the tests: off-screen drawing, no sound card.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    // The last argument 0 keeps a value already set in the environment. Both drivers have to be
    // chosen before the window and the audio device are opened.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    w.engine = std::make_unique<eng::EngineContext>();
    w.window = eng::Window::open("fuzz", true, {});
    if (!w.window) {
        std::fprintf(stderr, "fuzz: no headless window\n");
        return false;
    }
    host::overlay::clear();
    // Registered before the remaining steps, so what they leave behind is removed even if one of
    // them fails.
    std::atexit(close);

    eng::setCurrentRenderer(&w.window->renderer());
    host::setWindow(w.window.get());
    eng::Director::shared().setDesignSize({1280, 768});
    eng::log::setVerbose(false);
    eng::links::setOpeningEnabled(false);
    eng::Audio::shared().init(true);

    std::string pattern = (std::filesystem::temp_directory_path() / "mirrapel-fuzz-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so the string is its own result and must be
    // writable.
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
    host::installDesktopHost();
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
    // Scenes go first, because ending them can queue work or put off releases; the two drains that
    // follow then catch those too.
    eng::Director::shared().reset();
    eng::MainQueue::shared().drain();
    eng::AutoreleasePool::shared().drain();
    eng::Audio& audio = eng::Audio::shared();
    audio.stopAllEffects();
    audio.stopMusic();
    audio.takePlayed();
    // Made by the first scene after the exit handler was registered, so it
    // must not be left for that handler.
    ResourceManager::destroyInstance();
    AudioManager::reset();
    DataHolder::reset();
    host::takeCalls();
    eng::links::takeOpened();
}

void checkFailed(const char* what, const char* file, int line) {
    // Aborting skips the exit handlers, so close() does not run after a failed check.
    std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", what, file, line);
    std::abort();
}

} // namespace fuzzworld
