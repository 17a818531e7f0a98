/*
 * Plays a recorded game back by feeding the engine its input step by step and its play scenes
 * their seeds, while gathering the score and state hash the game reaches. eventsBefore is asked
 * once for each step and moves from run to run by itself; startRun rebuilds the scene and sets the
 * position within the run to zero. finish() is called when hasStep() says no more steps are left,
 * because the last run's closing work is not reached otherwise. The first mismatch is kept in
 * stopped_, and from then on no further events are given out.
 */
#include "app/replay/ReplayPlayer.h"

#include "app/replay/ReplayState.h"

#include "engine/core/Scene.h"
#include "engine/director/Director.h"
#include "play/ScenePlay.h"
#include "state/DataHolder.h"

#include <cmath>
#include <cstdlib>

namespace {
constexpr float kMenuFade = 0.5f;
using Kind = eng::InputSeam::Kind;
using replay::EventKind;
} // namespace

ReplayPlayer::ReplayPlayer(replay::Replay replay, std::function<void()> terminate)
    : replay_(std::move(replay)), terminate_(std::move(terminate)) {
    record::setListener(this);
}

// Does the same as Recorder::levelEnded, so the values reached here can be held against the
// recorded claim. The hash of the last level's end is the one that stays.
void ReplayPlayer::levelEnded(int score, bool) {
    progress_.levelEnded(score);
    endHash_ = replaystate::hash();
}

void ReplayPlayer::finishRun() {
    // A close after the run's last step: what the game did as it ended.
    const replay::Run& run = replay_.runs[run_];
    // Whatever events are left lie beyond the steps that were run. Only a close still has an
    // effect; the others are passed over.
    while (nextEvent_ < run.events.size()) {
        if (run.events[nextEvent_++].kind == EventKind::Close && terminate_) terminate_();
    }
    // Catches a run that set up too few play scenes; replayedSeed catches one that sets up too
    // many.
    if (seedsUsed_ != run.seeds.size())
        stop("run " + std::to_string(run_ + 1) + " set up " + std::to_string(seedsUsed_) +
             " play scenes, recorded " + std::to_string(run.seeds.size()));
}

ReplayPlayer::~ReplayPlayer() {
    if (record::listener() == this) record::setListener(nullptr);
}

// Checks the recorded lengths without running anything, and sets `why` only when it returns false.
// A run with two seeds may last twice kMaxSceneSteps, and one without seeds must have no steps.
bool ReplayPlayer::withinBounds(std::string& why) const {
    if (replay_.claim.frames > kMaxFrames) {
        why = "the replay lasts " + std::to_string(replay_.claim.frames) + " steps, at most " +
              std::to_string(kMaxFrames);
        return false;
    }
    for (std::size_t i = 0; i < replay_.runs.size(); ++i) {
        const replay::Run& run = replay_.runs[i];
        if (run.steps > run.seeds.size() * kMaxSceneSteps) {
            why = "run " + std::to_string(i + 1) + " lasts longer than its " + std::to_string(run.seeds.size()) +
                  " play scenes may";
            return false;
        }
    }
    return true;
}

// Looks ahead without moving the position. Runs without steps are passed over: with runs of 50, 0
// and 30 steps and the first one played out, the answer is still true.
bool ReplayPlayer::hasStep() const {
    if (!stopped_.empty()) return false;
    std::size_t r = run_;
    std::uint32_t at = started_ ? inRun_ : 0;
    while (r < replay_.runs.size()) {
        if (at < replay_.runs[r].steps) return true;
        ++r;
        at = 0;
    }
    return false;
}

// Keeps the first reason, as later mismatches may only follow from it. The text must not be empty,
// because an empty stopped_ means the replay is still going.
void ReplayPlayer::stop(std::string why) {
    if (stopped_.empty()) stopped_ = std::move(why);
}

void ReplayPlayer::startRun() {
    // What the menu does: it loaded the stored progress when it was built,
    // and its play button fades to a new play scene. The frame run here is
    // the rest of the menu's frame, in which the new scene is entered.
    eng::Director& director = eng::Director::shared();
    director.reset();
    DataHolder::load();
    // Set back before the play scene is made and entered, so that a seed it draws on the way
    // counts for this run.
    seedsUsed_ = 0;
    nextEvent_ = 0;
    inRun_ = 0;
    pointerLeft_ = 0;
    // An empty scene takes the menu's place, giving the fade something to replace.
    director.runWithScene(eng::Scene::create());
    director.replaceSceneWithFade(ScenePlay::createScene(), kMenuFade, eng::Color3B::WHITE);
    // A dialog's button draws its "half of the time" after making the scene.
    if (replay_.runs[run_].begin == replay::RunBegin::DialogButton) static_cast<void>(std::rand());
    // This frame is not counted in inRun_. It matches the recorder, which numbers a run's steps
    // from the one after the set-up.
    director.runFrame(eng::InputSeam::kStep, nullptr);
    started_ = true;
}

// Closes the current run and starts and closes those after it, without playing their steps. This
// is how a run of no steps still gets its close event and its seed check.
void ReplayPlayer::finish() {
    if (!stopped_.empty() || replay_.runs.empty()) return;
    if (!started_) startRun();
    for (;;) {
        finishRun();
        if (!stopped_.empty() || run_ + 1 >= replay_.runs.size()) return;
        ++run_;
        startRun();
    }
}

void ReplayPlayer::eventsBefore(std::uint64_t, std::vector<eng::InputSeam::Event>& out) {
    if (!stopped_.empty() || replay_.runs.empty()) return;
    if (!started_) startRun();
    // A loop, since the next run may have no steps either and must be closed in its turn before
    // one with a step is found.
    while (inRun_ >= replay_.runs[run_].steps) {
        finishRun();
        if (!stopped_.empty() || run_ + 1 >= replay_.runs.size()) return;
        ++run_;
        startRun();
    }
    const replay::Run& run = replay_.runs[run_];
    // Events must stand in step order, as the recorder appends them. Several may share a step, and
    // they go out in the order recorded.
    while (nextEvent_ < run.events.size() && run.events[nextEvent_].step == inRun_) {
        const replay::Event& e = run.events[nextEvent_++];
        const eng::Vec2 at{static_cast<float>(e.x), static_cast<float>(e.y)};
        switch (e.kind) {
        case EventKind::TouchBegan:
            out.emplace_back(Kind::TouchBegan, at);
            lastTouch_ = at;
            break;
        case EventKind::TouchMoved:
            out.emplace_back(Kind::TouchMoved, at);
            lastTouch_ = at;
            break;
        case EventKind::TouchEnded:
            out.emplace_back(Kind::TouchEnded, at);
            lastTouch_ = at;
            break;
        case EventKind::KeyDown:
            out.emplace_back(Kind::KeyDown, eng::Vec2{}, static_cast<eng::KeyCode>(*replay::engineKeyCode(e.key)));
            break;
        case EventKind::KeyUp:
            out.emplace_back(Kind::KeyUp, eng::Vec2{}, static_cast<eng::KeyCode>(*replay::engineKeyCode(e.key)));
            break;
        // Sends nothing itself: the count is worked off below, one move a step, beginning with
        // this one. Step 10 with count 3 moves the pointer in steps 10, 11 and 12.
        case EventKind::PointerMoved: pointerLeft_ = e.count; break;
        case EventKind::PointerEntered: out.emplace_back(Kind::Pointer, pointerAt_); break;
        case EventKind::PointerLeft:
            pointerLeft_ = 0;
            out.emplace_back(Kind::PointerLeft);
            break;
        case EventKind::FocusLost: out.emplace_back(Kind::FocusLost); break;
        case EventKind::Background: out.emplace_back(Kind::Background); break;
        case EventKind::Foreground: out.emplace_back(Kind::Foreground); break;
        case EventKind::Close: out.emplace_back(Kind::Close); break;
        }
    }
    if (pointerLeft_ > 0) {
        // Where the pointer really went is not kept, only that it moved
        // (what the game acts on): shown gliding toward the last touch.
        --pointerLeft_;
        // Goes a quarter of the remaining way each time: from x 100 with the last touch at x 200
        // to 125, before rounding and the wiggle.
        pointerAt_ = {pointerAt_.x + (lastTouch_.x - pointerAt_.x) / 4,
                      pointerAt_.y + (lastTouch_.y - pointerAt_.y) / 4};
        wiggle_ = 1 - wiggle_;
        out.emplace_back(Kind::Pointer, eng::Vec2{std::round(pointerAt_.x) + static_cast<float>(wiggle_),
                                                  std::round(pointerAt_.y)});
        // Keeps the place as it was sent, so a later PointerEntered brings the pointer back
        // exactly there.
        pointerAt_ = out.back().at;
    }
    ++inRun_;
    ++framesRun_;
    // Counted for each play scene, as playSceneSetUp sets it back to zero; withinBounds limits
    // only a run as a whole.
    if (++sceneSteps_ > kMaxSceneSteps) stop("a play scene ran longer than the rules let a level last");
}

std::optional<unsigned> ReplayPlayer::replayedSeed() {
    const replay::Run& run = replay_.runs[run_];
    if (seedsUsed_ >= run.seeds.size()) {
        stop("run " + std::to_string(run_ + 1) + " set up more play scenes than the " +
             std::to_string(run.seeds.size()) + " it recorded");
        // The scene being set up still needs a seed, so it gets 0 although the replay has stopped.
        return 0u;
    }
    return run.seeds[seedsUsed_++];
}

void ReplayPlayer::playSceneSetUp(unsigned, int level) {
    progress_.playSceneSetUp(level);
    sceneSteps_ = 0;
}

// The viewer's own keys, which steer the playback and are not passed on to the game from here.
// Acting on the release makes one press count once, however long it is held.
void ReplayPlayer::live(const eng::InputSeam::Event& event) {
    if (event.kind != Kind::KeyUp) return;
    switch (event.key) {
    case eng::KeyCode::Space:
    case eng::KeyCode::P: paused_ = !paused_; break;
    // The speed moves through 1, 2, 4 and 8 and stays at either end: halving 1 gives 0 in whole
    // numbers, which is raised to 1 again.
    case eng::KeyCode::Right: speed_ = std::min<long>(speed_ * 2, 8); break;
    case eng::KeyCode::Left: speed_ = std::max<long>(speed_ / 2, 1); break;
    case eng::KeyCode::Escape:
    case eng::KeyCode::Back: leave_ = true; break;
    default: break;
    }
}
