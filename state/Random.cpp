/*
 * Picks the seed for a game: a pinned one, even 0, wins over the clock.
 */
#include "state/Random.h"

#include <ctime>
#include <optional>

namespace {
std::optional<unsigned> fixedSeed;
}

unsigned seedForGame() {
    if (fixedSeed) return *fixedSeed;
    return static_cast<unsigned>(std::time(nullptr));
}

void setGameSeed(unsigned seed) { fixedSeed = seed; }

void clearGameSeed() { fixedSeed.reset(); }
