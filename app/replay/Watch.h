#pragma once
// mirrapel --replay FILE: the replay played in the window as it was played,
// once the loading scene has the pictures ready. The watcher's own keys:
// Space or P pause and go on, Right doubles the speed (up to 8x), Left
// halves it, Escape (or Backspace) leaves. Nothing is recorded or stored:
// the replayed game's saves stay in the memory of the store.

#include "app/replay/ReplayPlayer.h"
#include "engine/platform/InputSeam.h"

#include <memory>
#include <optional>

class ReplayWatcher : public eng::InputSeam::Source {
public:
    /// `terminate` as for ReplayPlayer; `leave` runs when the watcher asks
    /// to leave (default: the director's end).
    ReplayWatcher(replay::Replay replay, std::function<void()> terminate, std::function<void()> leave = {});

    void eventsBefore(std::uint64_t step, std::vector<eng::InputSeam::Event>& out) override;
    void live(const eng::InputSeam::Event& event) override;
    [[nodiscard]] long speed() const override;

    [[nodiscard]] bool over() const { return over_; }
    /// Where the real pointer was last seen while watching, if it moved.
    [[nodiscard]] const std::optional<eng::Vec2>& livePointer() const { return livePointer_; }

private:
    void tell(const std::string& text);

    ReplayPlayer player_;
    std::function<void()> leave_;
    bool started_ = false;
    bool over_ = false;
    std::optional<eng::Vec2> livePointer_;
};

/// The watcher of the replay in the file at `path`, for `app`'s seam; null,
/// with one line on stderr, when the file is not a replay this game reads.
namespace eng {
class Application;
}
[[nodiscard]] std::unique_ptr<ReplayWatcher> watcherForFile(eng::Application& app, const std::string& path);

class Recorder;
/// Gives the menu's R key its meaning: the best game's replay is watched in
/// place of the menu. Meanwhile the store is a sandbox in memory (the real
/// one is neither read nor written) and the recorder hears nothing; leaving
/// puts both back and builds a new menu, which reloads the stored state.
void offerBestReplayInMenu(eng::Application& app, Recorder& recorder);
