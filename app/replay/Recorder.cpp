/*
 * Builds the record of the running game out of two streams: input events tied to a step, and what
 * the rules report. playSceneSetUp opens a run, delivered appends events to it with steps counted
 * from runBase_, and stepped keeps its length and closes it once play is left. levelEnded takes
 * the score and state hash that game() later puts into the claim, and may copy the whole record as
 * the new best. Nothing is written here on its own account, apart from load clearing an unusable
 * record: addToGroup adds the encoded records to a settings group that is being written anyway.
 */
#include "app/replay/Recorder.h"

#include "app/replay/ReplayState.h"
#include "engine/core/Log.h"
#include "engine/director/Director.h"
#include "play/ScenePlay.h"
#include "state/DataHolder.h"

namespace {
constexpr const char* kTag = "replay";
using Kind = eng::InputSeam::Kind;
using replay::EventKind;

// Rounds to the nearest whole unit, halves away from zero (12.5 becomes 13), and clamps while
// still a long, so that the narrowing cannot wrap.
std::int16_t unit(float v) {
    return static_cast<std::int16_t>(std::clamp(std::lround(v), static_cast<long>(replay::kMinCoordinate),
                                                static_cast<long>(replay::kMaxCoordinate)));
}

// The state a game begins in: the first start, or the store after a loss.
bool isFirstStart() {
    // All five values must stand at their start. If one differs, a game is under way and
    // playSceneSetUp goes on with its record instead of beginning a new one.
    return DataHolder::level == keys::kDefaultLevel && DataHolder::score == 0 && DataHolder::lastscore == 0 &&
           !DataHolder::conti && DataHolder::change == keys::kDefaultChange;
}
} // namespace

Recorder::Recorder(eng::InputSeam& seam, std::string deviceId) : seam_(seam), deviceId_(std::move(deviceId)) {
    seam_.setTap(this);
    record::setListener(this);
    record::setGroupExtras([this](eng::Settings::Group& group) { addToGroup(group); });
}

// Takes back each hook that holds `this`. The listener is cleared only if it is still this object,
// because a ReplayPlayer made later puts itself in that place.
Recorder::~Recorder() {
    seam_.setTap(nullptr);
    if (record::listener() == this) record::setListener(nullptr);
    record::setGroupExtras({});
}

std::optional<replay::Replay> Recorder::stored(const char* key, std::string& why) {
    const std::optional<eng::Settings::Bytes> bytes = eng::Settings::shared().getBytes(key);
    // Empty bytes count as nothing stored: load() clears a key by writing them.
    if (!bytes || bytes->empty()) {
        why = "none is stored";
        return std::nullopt;
    }
    replay::ReadResult read = replay::decode(*bytes);
    if (!read.replay) {
        why = std::string(replay::toString(read.error)) + ": " + read.detail;
        return std::nullopt;
    }
    if (read.replay->gameVersion != replaystate::gameVersion()) {
        why = "played under " + read.replay->gameVersion;
        return std::nullopt;
    }
    return std::move(read.replay);
}

void Recorder::load() {
    for (const char* key : {kGameKey, kBestKey}) {
        std::string why;
        std::optional<replay::Replay> r = stored(key, why);
        if (!r) {
            // stored() gives nullopt for a missing record and for an unusable one, so the bytes
            // are read again to tell them apart; a missing one needs no message.
            const std::optional<eng::Settings::Bytes> bytes = eng::Settings::shared().getBytes(key);
            if (bytes && !bytes->empty()) {
                const std::string aside = std::string(key) + ".damaged";
                eng::log::error(kTag, std::string("the stored record ") + key + " cannot be used (" + why +
                                          "); set aside as " + aside + ", the game plays on without it");
                // The copy and the emptied key go out in one write. The next start then finds
                // nothing under the key and does not report the same record again.
                eng::Settings::shared().write({{aside, *bytes}, {key, eng::Settings::Bytes{}}}, {});
            }
            continue;
        }
        if (key == kBestKey) {
            best_ = std::move(r);
            continue;
        }
        // The running game goes on from its claim, so progress and hash must be put back too, or
        // the next game() would claim only what happened since this start. No run is open yet; the
        // next play scene opens one.
        game_ = std::move(r);
        progress_.bestScore = game_->claim.score;
        progress_.level = game_->claim.level;
        progress_.matches = game_->claim.matches;
        endHash_ = game_->claim.hash;
    }
}

void Recorder::openRun(replay::RunBegin begin) {
    game_->runs.push_back({.begin = begin, .seeds = {}, .steps = 0, .events = {}});
    runOpen_ = true;
    // Set up inside the seam's current step: its first own step is the next.
    runBase_ = seam_.steps() + 1;
    // The index belongs to the event list of the run before and would point past the new, empty
    // one.
    movedRun_.reset();
}

// A first-start state begins a new record. Otherwise a game with no open run gets one, as play is
// entered again from the menu, and an open run simply takes another seed: two levels played
// without leaving play are one run with two seeds.
void Recorder::playSceneSetUp(unsigned seed, int level) {
    if (isFirstStart()) {
        // Read before openRun sets the flag. A run still open here means that play led straight
        // into the new game, with no step in the menu between.
        const replay::RunBegin begin = runOpen_ ? replay::RunBegin::DialogButton : replay::RunBegin::Menu;
        game_ = replay::Replay{
            .gameVersion = replaystate::gameVersion(), .deviceId = deviceId_, .claim = {}, .runs = {}};
        progress_ = {};
        endHash_.reset();
        openRun(begin);
    } else if (!game_) {
        return; // a game begun before it could be recorded
    } else if (!runOpen_) {
        openRun(replay::RunBegin::Menu);
    }
    run().seeds.push_back(seed);
    progress_.playSceneSetUp(level);
}

void Recorder::pairRemoved() {
    if (game_) ++progress_.matches;
}

void Recorder::levelEnded(int score, bool) {
    if (!game_) return;
    progress_.levelEnded(score);
    // Progress and hash are set before game() is called below, since it copies both into the
    // claim.
    endHash_ = replaystate::hash();
    // The group this level's end is about to write raises the best score:
    // the record that reached it goes with it.
    if (score > DataHolder::highscore) {
        best_ = game();
        bestToStore_ = true;
    }
}

// Steps of the last run up to now, the current one included. With runBase_ 101 and the seam at
// step 150 that is 151 - 101 = 50, or 49 when closing. In the step that set the scene up it is 0.
std::uint32_t Recorder::cut() const {
    if (!runOpen_) return game_->runs.back().steps;
    // A close comes between two steps, and the step after it never runs.
    const std::uint64_t through = closing_ ? seam_.steps() : seam_.steps() + 1;
    return static_cast<std::uint32_t>(through > runBase_ ? through - runBase_ : 0);
}

// Works on a copy, so the open run can be cut at this moment while recording goes on. The cut
// comes before the sum: runs of 300 and 120 steps claim 420 frames.
std::optional<replay::Replay> Recorder::game() const {
    if (!game_) return std::nullopt;
    replay::Replay r = *game_;
    if (!r.runs.empty()) r.runs.back().steps = cut();
    std::uint64_t frames = 0;
    for (const replay::Run& each : r.runs) frames += each.steps;
    r.claim = {.score = progress_.bestScore,
               .level = progress_.level,
               .matches = progress_.matches,
               .frames = frames,
               // A record that ends at no level's end claims no state: it is
               // cut inside a step, where the check cannot look.
               .hash = endHash_ ? *endHash_ : 0};
    return r;
}

void Recorder::addToGroup(eng::Settings::Group& group) {
    if (std::optional<replay::Replay> now = game()) group.push_back({kGameKey, replay::encode(*now)});
    // The running game goes into every group, the best record only into the first one after it
    // changed.
    if (bestToStore_ && best_) {
        group.push_back({kBestKey, replay::encode(*best_)});
        bestToStore_ = false;
    }
}

void Recorder::append(std::uint32_t step, replay::Event event) {
    event.step = step;
    run().events.push_back(event);
}

void Recorder::delivered(std::uint64_t step, const eng::InputSeam::Event& e) {
    // Events of the step that set the scene up come before runBase_ and are not part of the run.
    const bool recording = game_ && runOpen_ && step >= runBase_;
    const auto at = static_cast<std::uint32_t>(recording ? step - runBase_ : 0);
    // The pointer is followed always, as the director follows it; only
    // what the game acts on (that it moved, left, came back) is recorded.
    if (e.kind == Kind::Pointer) {
        const bool moved = e.at != pointerAt_;
        const bool entered = !pointerInside_;
        pointerAt_ = e.at;
        pointerInside_ = true;
        if (!recording) return;
        if (moved) {
            if (movedRun_) {
                replay::Event& open = run().events[*movedRun_];
                // Moves in neighbouring steps share one event. With step 10 and count 3 it covers
                // 10 to 12: another move in 12 adds nothing, one in 13 makes the count 4, and one
                // in 14 starts a new event.
                if (open.step + open.count > at) return;
                if (open.step + open.count == at) {
                    ++open.count;
                    return;
                }
            }
            movedRun_ = run().events.size();
            append(at, {.kind = EventKind::PointerMoved});
        } else if (entered) {
            movedRun_.reset();
            append(at, {.kind = EventKind::PointerEntered});
        }
        return;
    }
    if (e.kind == Kind::PointerLeft) {
        if (!pointerInside_) return;
        pointerInside_ = false;
        if (!recording) return;
        // Ends the shared event. A move in the next step would otherwise lengthen the one before
        // the leave, whose remaining count the player drops when the pointer leaves.
        movedRun_.reset();
        append(at, {.kind = EventKind::PointerLeft});
        return;
    }
    // Noted even when nothing is recorded, as cut() depends on it.
    if (e.kind == Kind::Close) closing_ = true;
    if (!recording) return;
    replay::Event r;
    switch (e.kind) {
    case Kind::TouchBegan: r.kind = EventKind::TouchBegan; break;
    case Kind::TouchMoved: r.kind = EventKind::TouchMoved; break;
    case Kind::TouchEnded: r.kind = EventKind::TouchEnded; break;
    case Kind::KeyDown: r.kind = EventKind::KeyDown; break;
    case Kind::KeyUp: r.kind = EventKind::KeyUp; break;
    case Kind::FocusLost: r.kind = EventKind::FocusLost; break;
    case Kind::Background: r.kind = EventKind::Background; break;
    case Kind::Foreground: r.kind = EventKind::Foreground; break;
    case Kind::Close: r.kind = EventKind::Close; break;
    default: return;
    }
    r.x = unit(e.at.x);
    r.y = unit(e.at.y);
    r.key = replay::keyByte(static_cast<int>(e.key));
    append(at, r);
}

void Recorder::stepped(std::uint64_t step) {
    if (!game_ || !runOpen_ || step < runBase_) return;
    // The first step of a run gives 1. The count is taken before the scene is looked at, so the
    // step that leaves play still belongs to the run.
    run().steps = static_cast<std::uint32_t>(step - runBase_ + 1);
    // Play left for the menu: the run is over, the next begins at its play button.
    if (!ScenePlay::fromScene(eng::Director::shared().runningScene())) runOpen_ = false;
}
