// The game binary: the command line, the services the game needs, and then
// either the real-time loop or a script.

#include "app/AppDelegate.h"
#include "app/AssetLocation.h"
#include "app/CommandLine.h"
#include "app/InterruptibleInput.h"
#include "app/ScriptRunner.h"
#include "app/WindowMemory.h"
#include "app/replay/Recorder.h"
#include "app/replay/Verify.h"
#include "app/replay/Watch.h"
#include "engine/cache/TextureCache.h"
#include "frontend/SceneMenu.h"
#include "engine/context/EngineContext.h"
#include "engine/director/Director.h"
#include "engine/core/Log.h"
#include "engine/platform/Audio.h"
#include "engine/core/Files.h"
#include "engine/platform/Http.h"
#include "engine/platform/Window.h"
#include "engine/platform/LinkOpener.h"
#include "engine/platform/QuitSignals.h"
#include "engine/platform/Settings.h"
#include "game/GameContext.h"
#include "services/AssetCatalogue.h"
#include "services/BuildSettings.h"
#include "services/DesktopHost.h"
#include "services/HighscoreExchange.h"
#include "services/TradeHelper.h"
#include "state/DataHolder.h"
#include "state/Random.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#ifndef MIRRAPEL_DATA_FROM_BIN
#define MIRRAPEL_DATA_FROM_BIN "../share/games/mirrapel"
#endif

namespace {

// A fresh folder for a scripted run, so a script never touches a player's
// real store unless it names it.
std::string makeScratchDataDir() {
    std::error_code ec;
    const auto base = std::filesystem::temp_directory_path(ec);
    std::string pattern = (ec ? std::filesystem::path("/tmp") : base) / "mirrapel-XXXXXX";
    if (!mkdtemp(pattern.data())) return {};
    return pattern;
}

void shutdownServices() {
    eng::Director::shared().reset();
    eng::HttpClient::shared().shutdown();
    eng::TextureCache::shared().shutdown();
    eng::Audio::shared().shutdown();
    eng::Settings::shared().close();
    AppDelegate::shutdown();
}

int runScript(AppDelegate& app, const std::string& path) {
    if (!app.launch()) return 1;
    ScriptRunner runner(app);
    if (path == "-") {
        InterruptibleInput input;
        std::istream lines(&input);
        return runner.run(lines, "<stdin>");
    }
    std::ifstream file(path);
    if (!file) {
        std::cerr << "mirrapel: cannot read the script '" << path << "'" << std::endl;
        return 1;
    }
    return runner.run(file, path);
}

int exportBestReplay(const std::string& path) {
    std::string why;
    const std::optional<replay::Replay> best = Recorder::stored(Recorder::kBestKey, why);
    if (!best) {
        std::cerr << "mirrapel: no replay of a best game to export (" << why << ")" << std::endl;
        return 1;
    }
    const std::vector<std::uint8_t> bytes = replay::encode(*best);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        std::cerr << "mirrapel: cannot write the replay to '" << path << "'" << std::endl;
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    auto parsed = parseCommandLine(argc, argv);
    if (auto* message = std::get_if<std::string>(&parsed)) {
        std::cerr << "mirrapel: " << *message << std::endl;
        return 2;
    }
    const CommandLine cl = std::get<CommandLine>(parsed);
    if (cl.help) {
        std::fputs(usageText(), stdout);
        return 0;
    }
    if (cl.version) {
        std::puts("mirrapel 1.0.0");
        return 0;
    }

    // Without its art the game would run with blank sprites: refuse instead.
    const char* assetsOverride = std::getenv("MIRRAPEL_ASSETS");
    const AssetSearch assets = findAssetRoot(assetCandidates(assetsOverride ? assetsOverride : "",
                                                             eng::files::executableDir(), MIRRAPEL_DATA_FROM_BIN));
    if (!assets.root) {
        std::cerr << "mirrapel: " << assets.message << std::endl;
        return 1;
    }
    eng::files::setAssetRoot(*assets.root);
    // The check needs nothing of what follows: no store, no host, no window.
    if (cl.verifyPath) return verify::verifyFile(*cl.verifyPath, std::cout);

    eng::log::setVerbose(cl.verbose);
    // The engine's world, torn down when main returns, after the services
    // below have been shut down in their order.
    eng::EngineContext engine;
    // SIGTERM (a logout, `kill`) and SIGINT end the game through the same
    // path as the window's close button, which stores a level in play.
    eng::quitsignals::install();
    const bool scripted = cl.scriptPath.has_value();
    std::string scratch;
    std::string dataDir;
    if (cl.dataDir) {
        dataDir = *cl.dataDir;
    } else if (scripted || cl.replayPath) {
        scratch = makeScratchDataDir();
        dataDir = scratch;
    } else {
        dataDir = eng::files::defaultDataDir();
    }
    if (dataDir.empty() || !eng::files::makeDirs(dataDir)) {
        std::cerr << "mirrapel: cannot create the data folder '" << dataDir << "'" << std::endl;
        return 1;
    }
    eng::files::setDataDir(dataDir);
    // A replay watched stores nothing: its game's saves stay in memory.
    const eng::StoreAccess store = cl.replayPath
                                       ? (eng::Settings::shared().openInMemory(), eng::StoreAccess::Writable)
                                       : eng::Settings::shared().open(dataDir);
    // The game's holders, the desktop host among them; gone before the
    // engine's world.
    GameContext game;
    // What the dump reports is kept only for a script; a real game keeps none.
    if (scripted) ScriptRunner::installRecorders();
    // Said once; each save that then fails says so again.
    if (store != eng::StoreAccess::Writable) TradeHelper::showToast(notices::kCannotSave, true);
    eng::links::setOpeningEnabled(!scripted);
    eng::TextureCache::shared().setHoldCompletions(scripted);
    if (cl.highscoreUrl) settings::setHighscoreSubmitUrl(*cl.highscoreUrl);
    if (cl.seed) setGameSeed(*cl.seed);

    // --export-replay needs the store and nothing more.
    if (cl.exportPath) {
        const int status = exportBestReplay(*cl.exportPath);
        shutdownServices();
        return status;
    }

    AppDelegate& app = AppDelegate::start();
    eng::RunOptions options;
    options.headless = cl.headless;
    options.scripted = scripted;
    options.title = "Mirrapel";
    options.window = windowmemory::load();
    app.setOptions(options);
    app.setWindowIcon(eng::files::assetPath(std::string(catalogue::kWindowIcon)));

    // Every game played is recorded, in the window and under a script alike;
    // a replay being watched is not.
    std::optional<Recorder> recorder;
    if (!cl.replayPath) {
        recorder.emplace(app.input(), TradeHelper::getDeviceId());
        recorder->load();
        offerBestReplayInMenu(app, *recorder);
    }
    // A best score goes to the highscore server with the replay of the game
    // that reached it, when the recorder holds that game.
    highscore::setReplaySource([&recorder](int score) -> std::optional<std::vector<std::uint8_t>> {
        if (!recorder || !recorder->best() || recorder->best()->claim.score != static_cast<std::uint32_t>(score)) {
            return std::nullopt;
        }
        return replay::encode(*recorder->best());
    });

    std::unique_ptr<ReplayWatcher> watcher;
    if (cl.replayPath) {
        watcher = watcherForFile(app, *cl.replayPath);
        if (!watcher) {
            shutdownServices();
            return 1;
        }
        app.input().setSource(watcher.get());
    }

    const int status = scripted ? runScript(app, *cl.scriptPath) : app.run();
    // A replay still being watched from the menu leaves the real store as it was.
    eng::Settings::shared().endSandbox();
    app.input().setSource(nullptr);
    watcher.reset();
    highscore::setReplaySource({});
    SceneMenu::setWatchBest({});
    recorder.reset();
    if (const eng::Window* window = app.window()) windowmemory::store(*window);

    shutdownServices();
    if (!scratch.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(scratch, ec);
    }
    return status;
}
