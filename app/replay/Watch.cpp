#include "app/replay/Watch.h"

#include "app/replay/ReplayState.h"
#include "engine/director/Director.h"
#include "engine/platform/Application.h"
#include "frontend/SceneMenu.h"
#include "services/TradeHelper.h"

#include <fstream>
#include <iostream>
#include <iterator>

ReplayWatcher::ReplayWatcher(replay::Replay replay, std::function<void()> terminate)
    : player_(std::move(replay), std::move(terminate)) {}

void ReplayWatcher::tell(const std::string& text) { TradeHelper::showToast(text, false); }

void ReplayWatcher::eventsBefore(std::uint64_t step, std::vector<eng::InputSeam::Event>& out) {
    // The loading scene runs as at every start; the replay begins where the
    // menu would have come up.
    if (!started_) {
        if (!SceneMenu::fromScene(eng::Director::shared().runningScene())) return;
        started_ = true;
    }
    if (over_) return;
    if (!player_.hasStep()) {
        player_.finish();
        over_ = true;
        tell(player_.stopped().empty() ? "The replay is over: Escape leaves" : "The replay went astray: " + player_.stopped());
        return;
    }
    player_.eventsBefore(step, out);
}

void ReplayWatcher::live(const eng::InputSeam::Event& event) {
    const long before = player_.watchSpeed();
    const bool paused = player_.isPaused();
    player_.live(event);
    if (player_.leaveAsked()) {
        eng::Director::shared().end();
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
        std::cerr << "mirrapel: '" << path << "' is not a replay this game can read (" << replay::toString(read.error)
                  << ": " << read.detail << ")" << std::endl;
        return nullptr;
    }
    if (read.replay->gameVersion != replaystate::gameVersion()) {
        std::cerr << "mirrapel: '" << path << "' was played under " << read.replay->gameVersion << std::endl;
        return nullptr;
    }
    return std::make_unique<ReplayWatcher>(*read.replay, [&app] { app.willTerminate(); });
}
