#pragma once
// mirrapel --replay FILE: the replay played in the window as it was played,
// once the loading scene has the pictures ready. The watcher's own keys:
// Space or P pause and go on, Right doubles the speed (up to 8x), Left
// halves it, Escape (or Backspace) leaves. Nothing is recorded or stored:
// the replayed game's saves stay in the memory of the store.

#include "app/replay/ReplayPlayer.h"
#include "engine/platform/InputSeam.h"

#include <memory>

class ReplayWatcher : public eng::InputSeam::Source {
public:
    /// `terminate` as for ReplayPlayer.
    ReplayWatcher(replay::Replay replay, std::function<void()> terminate);

    void eventsBefore(std::uint64_t step, std::vector<eng::InputSeam::Event>& out) override;
    void live(const eng::InputSeam::Event& event) override;
    [[nodiscard]] long speed() const override;

    [[nodiscard]] bool over() const { return over_; }

private:
    void tell(const std::string& text);

    ReplayPlayer player_;
    bool started_ = false;
    bool over_ = false;
};

/// The watcher of the replay in the file at `path`, for `app`'s seam; null,
/// with one line on stderr, when the file is not a replay this game reads.
namespace eng {
class Application;
}
[[nodiscard]] std::unique_ptr<ReplayWatcher> watcherForFile(eng::Application& app, const std::string& path);
