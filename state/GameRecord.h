#pragma once
// What the rules tell whoever keeps or checks a game's record: the seed each
// play scene deals with, each pair removed and each level's end. The live
// game's recorder listens to it, and so does a replay being played back,
// which also supplies the seeds the recorded game was dealt with. With no
// listener the calls cost nothing and play is what the Parts describe.

#include "engine/platform/Settings.h"

#include <functional>
#include <optional>

namespace record {

class Listener {
public:
    virtual ~Listener() = default;
    /// The seed for the play scene being set up; nullopt: the game's own.
    virtual std::optional<unsigned> replayedSeed() { return std::nullopt; }
    /// A play scene is set up (at `level`) and deals with `seed`.
    virtual void playSceneSetUp(unsigned seed, int level) = 0;
    virtual void pairRemoved() = 0;
    /// A level ended (won or lost) with `score`, before what it stores.
    virtual void levelEnded(int score, bool won) = 0;
};

/// At most one; null removes it. Not owned.
void setListener(Listener* listener);
[[nodiscard]] Listener* listener();

/// The seed a play scene deals with: a replay's, else seedForGame(); the
/// listener hears it. Called once per play scene, before anything of the
/// scene draws a random number.
[[nodiscard]] unsigned seedForPlay(int level);
void pairRemoved();
void levelEnded(int score, bool won);

/// Adds the record's entries to a group of the game's progress (a save, a
/// level's end), so that the store and the record are written in one
/// transaction and never disagree after a crash. Empty: none.
using GroupExtras = std::function<void(eng::Settings::Group&)>;
void setGroupExtras(GroupExtras extras);
void addToGroup(eng::Settings::Group& group);

} // namespace record
