/*
 * Passes play events to the one registered listener and lets a registered function add entries to
 * progress groups. With neither set, the calls do nothing, except that seedForPlay still returns a
 * seed.
 */
#include "state/GameRecord.h"

#include "state/Random.h"

namespace record {
namespace {
Listener* gListener = nullptr;
GroupExtras gExtras;
} // namespace

void setGroupExtras(GroupExtras extras) { gExtras = std::move(extras); }

void addToGroup(eng::Settings::Group& group) {
    if (gExtras) gExtras(group);
}

void setListener(Listener* listener) { gListener = listener; }

Listener* listener() { return gListener; }

unsigned seedForPlay(int level) {
    // The optional is tested, not its value, so a replayed seed of 0 counts.
    std::optional<unsigned> seed = gListener ? gListener->replayedSeed() : std::nullopt;
    const unsigned chosen = seed ? *seed : seedForGame();
    if (gListener) gListener->playSceneSetUp(chosen, level);
    return chosen;
}

void pairRemoved() {
    if (gListener) gListener->pairRemoved();
}

void levelEnded(int score, bool won) {
    if (gListener) gListener->levelEnded(score, won);
}

} // namespace record
