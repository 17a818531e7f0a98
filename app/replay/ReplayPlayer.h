#pragma once
// Plays a replay through the input seam: each run is set up as the menu
// sets up a play scene (the stored progress loaded, the scene faded to
// through white), the recorded seeds are dealt with, and each step gets the
// inputs recorded before it. Used by --verify (as fast as it goes, nothing
// drawn) and --replay (in the window, at the watcher's speed).
//
// The check's bounds: a replay longer than kMaxFrames, or one of whose play
// scenes lasts longer than the rules' 600 seconds of clock and an hour of
// pauses and dialogs (kMaxSceneSteps), is stopped and refused; so is one
// that sets up another number of play scenes than it recorded seeds for.

#include "engine/platform/InputSeam.h"
#include "replay/ReplayFile.h"
#include "state/GameRecord.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

/// What a game reached, as its rules reported it: the claims of a replay.
struct GameProgress {
    std::uint32_t bestScore = 0; ///< the highest score a level of it ended with
    std::uint32_t level = 1;     ///< the level of the play scene set up last
    std::uint32_t matches = 0;   ///< pairs removed
    void playSceneSetUp(int lvl) { level = lvl > 0 ? static_cast<std::uint32_t>(lvl) : 1; }
    void levelEnded(int score) {
        if (score > 0 && static_cast<std::uint32_t>(score) > bestScore)
            bestScore = static_cast<std::uint32_t>(score);
    }
};

class ReplayPlayer : public eng::InputSeam::Source, public record::Listener {
public:
    /// Steps a play scene may last: 601 s of its clock and an hour stood still.
    static constexpr std::uint64_t kMaxSceneSteps = (601 + 3600) * 60;
    /// Steps a replay may last at all (about 46 hours of play).
    static constexpr std::uint64_t kMaxFrames = 10'000'000;

    /// `terminate` is what the platform's end did in the recorded game
    /// (the application's willTerminate), without ending this one.
    ReplayPlayer(replay::Replay replay, std::function<void()> terminate);
    ~ReplayPlayer() override;

    /// Whether the replay can be played at all within the bounds; `why` says
    /// why not.
    [[nodiscard]] bool withinBounds(std::string& why) const;
    /// A step is left to run (and nothing stopped the playback).
    [[nodiscard]] bool hasStep() const;
    /// Once no step is left: sets up the runs that had none and ends each
    /// as it ended (a close after the last step), checking their seeds.
    void finish();
    /// The playback was stopped: the game went another way than recorded, or
    /// a scene ran past the bounds. Empty while it goes on.
    [[nodiscard]] const std::string& stopped() const { return stopped_; }
    [[nodiscard]] const GameProgress& progress() const { return progress_; }
    [[nodiscard]] std::uint64_t framesRun() const { return framesRun_; }
    /// The state's hash at the last level end (replaystate::hash), if any.
    [[nodiscard]] const std::optional<std::uint64_t>& levelEndHash() const { return endHash_; }
    [[nodiscard]] const replay::Replay& replay() const { return replay_; }

    // InputSeam::Source
    void eventsBefore(std::uint64_t step, std::vector<eng::InputSeam::Event>& out) override;
    [[nodiscard]] long speed() const override { return paused_ ? 0 : speed_; }
    void live(const eng::InputSeam::Event& event) override;

    /// The watcher's controls (live keys): pause, faster, slower, leave.
    [[nodiscard]] bool leaveAsked() const { return leave_; }
    [[nodiscard]] long watchSpeed() const { return speed_; }
    [[nodiscard]] bool isPaused() const { return paused_; }

    // record::Listener
    std::optional<unsigned> replayedSeed() override;
    void playSceneSetUp(unsigned seed, int level) override;
    void pairRemoved() override { ++progress_.matches; }
    void levelEnded(int score, bool won) override;

private:
    void startRun();
    void finishRun();
    void stop(std::string why);

    replay::Replay replay_;
    std::function<void()> terminate_;
    std::optional<std::uint64_t> endHash_;
    std::size_t run_ = 0;       // the run being played
    std::uint32_t inRun_ = 0;   // its next step
    std::size_t nextEvent_ = 0; // its next event
    std::size_t seedsUsed_ = 0;
    bool started_ = false;
    std::uint64_t sceneSteps_ = 0;
    std::uint64_t framesRun_ = 0;
    // Pointer runs: steps still moving, and where the pointer was shown.
    std::uint32_t pointerLeft_ = 0;
    eng::Vec2 pointerAt_{640, 384};
    int wiggle_ = 0;
    eng::Vec2 lastTouch_{640, 384};
    GameProgress progress_;
    std::string stopped_;
    bool paused_ = false;
    long speed_ = 1;
    bool leave_ = false;
};
