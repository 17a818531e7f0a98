#pragma once
// Records every game as it is played: a tap on the input seam and a
// listener of the rules. From a new game at level 1 (the first-start state)
// to its loss, across the menu, window closes, signals, kills and restarts,
// the record of the running game is kept in the store with every save and
// level's end, in the same group (one transaction); the record of the game
// that holds the best score is kept beside it until a better one replaces it.
//
// A run is cut where the group is written: a kill loses exactly what the
// store lost, so record and store always tell the same game.

#include "app/replay/ReplayPlayer.h"
#include "engine/platform/InputSeam.h"
#include "replay/ReplayFile.h"
#include "state/GameRecord.h"

#include <optional>
#include <string>

class Recorder : public eng::InputSeam::Tap, public record::Listener {
public:
    /// The records table's keys (docs/automation.md).
    static constexpr const char* kGameKey = "replay_game";
    static constexpr const char* kBestKey = "replay_best";

    /// Taps `seam` and listens to the rules until destroyed.
    Recorder(eng::InputSeam& seam, std::string deviceId);
    ~Recorder() override;
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    /// Reads the stored records. A damaged one (or one of other rules) is
    /// set aside under its key + ".damaged" with one line on stderr, and the
    /// game plays on without it.
    void load();

    /// The stored record under `key`, read and checked; nullopt, with `why`
    /// set, when there is none or it is damaged.
    [[nodiscard]] static std::optional<replay::Replay> stored(const char* key, std::string& why);

    /// The running game's record as it would be stored now; nullopt when
    /// no game is being recorded.
    [[nodiscard]] std::optional<replay::Replay> game() const;
    [[nodiscard]] const std::optional<replay::Replay>& best() const { return best_; }
    /// The pointer's last place as the director was told it.
    [[nodiscard]] eng::Vec2 pointerAt() const { return pointerAt_; }

    // InputSeam::Tap
    void delivered(std::uint64_t step, const eng::InputSeam::Event& event) override;
    void stepped(std::uint64_t step) override;
    // record::Listener
    void playSceneSetUp(unsigned seed, int level) override;
    void pairRemoved() override;
    void levelEnded(int score, bool won) override;

private:
    void openRun(replay::RunBegin begin);
    [[nodiscard]] replay::Run& run() { return game_->runs.back(); }
    [[nodiscard]] std::uint32_t cut() const;
    void append(std::uint32_t step, replay::Event event);
    void addToGroup(eng::Settings::Group& group);

    eng::InputSeam& seam_;
    std::string deviceId_;
    std::optional<replay::Replay> game_;
    GameProgress progress_;
    std::optional<std::uint64_t> endHash_; // the state at the last level end
    bool runOpen_ = false;
    std::uint64_t runBase_ = 0; // the seam's step that is the run's step 0
    bool closing_ = false;
    // The pointer as the director sees it, recorded or not.
    eng::Vec2 pointerAt_;
    bool pointerInside_ = false;
    std::optional<std::size_t> movedRun_; // the open PointerMoved event of the run
    std::optional<replay::Replay> best_;
    bool bestToStore_ = false;
};
