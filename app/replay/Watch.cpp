/*
 * Wraps a ReplayPlayer as the input source of a running window, from a file or from the menu. The
 * watcher holds the player back until the menu is up, passes its events on step by step, and
 * finishes it once when no step is left; live events go to the player as controls, and changes are
 * told in toasts. Watching from the menu also swaps the store for a sandbox, and leaving undoes
 * that in a fixed order at the start of a later frame.
 */
#include "app/replay/Watch.h"

#include "app/replay/Recorder.h"
#include "app/replay/ReplayState.h"
#include "engine/core/MainQueue.h"
#include "engine/platform/Settings.h"
#include "engine/director/Director.h"
#include "engine/platform/Application.h"
#include "frontend/SceneMenu.h"
#include "services/TradeHelper.h"

#include <fstream>
#include <iostream>
#include <iterator>

ReplayWatcher::ReplayWatcher(replay::Replay replay, std::function<void()> terminate, std::function<void()> leave)
    : player_(std::move(replay), std::move(terminate)), leave_(std::move(leave)) {}

void ReplayWatcher::tell(const std::string& text) { TradeHelper::showToast(text, false); }

void ReplayWatcher::eventsBefore(std::uint64_t step, std::vector<eng::InputSeam::Event>& out) {
    // The loading scene runs as at every start; the replay begins where the
    // menu would have come up.
    if (!started_) {
        // Adding no events leaves the loading scene to run by itself. The test is made only until
        // it first succeeds, because the replay soon leaves the menu for its play scenes.
        if (!SceneMenu::fromScene(eng::Director::shared().runningScene())) return;
        started_ = true;
    }
    if (over_) return;
    if (!player_.hasStep()) {
        // over_ makes this happen once; finishing may itself find that the replay went astray, so
        // stopped() is read afterwards.
        player_.finish();
        over_ = true;
        tell(player_.stopped().empty() ? "The replay is over: Escape leaves"
                                       : "The replay went astray: " + player_.stopped());
        return;
    }
    player_.eventsBefore(step, out);
}

void ReplayWatcher::live(const eng::InputSeam::Event& event) {
    if (event.kind == eng::InputSeam::Kind::Pointer) livePointer_ = event.at;
    // The player does not report what a key did, so its state is compared before and after. A key
    // without effect, such as one for more speed at the limit, shows no toast.
    const long before = player_.watchSpeed();
    const bool paused = player_.isPaused();
    player_.live(event);
    if (player_.leaveAsked()) {
        if (leave_) leave_();
        else eng::Director::shared().end();
        return;
    }
    if (player_.isPaused() != paused) tell(player_.isPaused() ? "Replay paused" : "Replay");
    else if (player_.watchSpeed() != before) tell("Replay " + std::to_string(player_.watchSpeed()) + "x");
}

long ReplayWatcher::speed() const {
    // Ended or not yet begun, the scenes still run, at the game's pace.
    if (!started_ || over_) return 1;
    return player_.speed();
}

std::unique_ptr<ReplayWatcher> watcherForFile(eng::Application& app, const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const replay::ReadResult read = replay::decode(bytes);
    if (!in.eof() && !in) {
        std::cerr << "mirrapel: cannot read the replay '" << path << "'" << std::endl;
        return nullptr;
    }
    if (!read.replay) {
        std::cerr << "mirrapel: '" << path << "' is not a replay this game can read ("
                  << replay::toString(read.error) << ": " << read.detail << ")" << std::endl;
        return nullptr;
    }
    if (read.replay->gameVersion != replaystate::gameVersion()) {
        std::cerr << "mirrapel: '" << path << "' was played under " << read.replay->gameVersion << std::endl;
        return nullptr;
    }
    // No leave call-back is given, so leaving ends the director. The app is held by reference and
    // has to outlive the watcher.
    return std::make_unique<ReplayWatcher>(*read.replay, [&app] { app.willTerminate(); });
}

namespace {

// The one replay being watched from the menu, and what to put back after.
struct InGame {
    // Non-null exactly while a replay is watched from the menu.
    std::unique_ptr<ReplayWatcher> watcher;
    bool leaving = false;
};
// A static because the menu's call-back and the posted clean-up run at different times and must
// see the same watcher.
InGame& inGame() {
    static InGame g;
    return g;
}

} // namespace

void offerBestReplayInMenu(eng::Application& app, Recorder& recorder) {
    SceneMenu::setWatchBest([&app, &recorder] {
        InGame& g = inGame();
        // Already watching: a second start would replace the watcher while the seam still points
        // to it.
        if (g.watcher) return true;
        std::string why;
        std::optional<replay::Replay> best = Recorder::stored(Recorder::kBestKey, why);
        if (!best) return false;
        eng::Settings::shared().beginSandbox();
        g.leaving = false;
        g.watcher = std::make_unique<ReplayWatcher>(
            *best, [&app] { app.willTerminate(); },
            [&app, &recorder] {
                InGame& left = inGame();
                // Asking twice before the queue runs must post one clean-up only; a second would
                // find the watcher already gone.
                if (left.leaving) return;
                left.leaving = true;
                // Not from inside the watcher's own call: at the next frame's start.
                eng::MainQueue::shared().post([&app, &recorder] {
                    InGame& done = inGame();
                    // The seam lets go of the watcher before it is destroyed below.
                    app.input().setSource(nullptr);
                    // The director was shown the replay's pointer: tell it, and
                    // the recorder with it, where the real one is.
                    const eng::Vec2 at = done.watcher->livePointer().value_or(recorder.pointerAt());
                    // Only after its pointer position was read, and while the sandbox still
                    // stands. The new menu comes after the sandbox has ended, so that it loads the
                    // real store.
                    done.watcher.reset();
                    eng::Settings::shared().endSandbox();
                    record::setListener(&recorder);
                    eng::Director::shared().replaceSceneWithFade(SceneMenu::createScene());
                    app.input().post({eng::InputSeam::Kind::Pointer, at});
                });
            });
        app.input().setSource(g.watcher.get());
        return true;
    });
}
