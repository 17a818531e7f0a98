#include "play/rules/LevelEnd.h"

#include "state/DataHolder.h"

#include <algorithm>

namespace rules {

int resumedSeconds(int stored) { return std::clamp(stored, 0, kLevelSeconds); }

// A move is looked for first: a board with a move left is never a win.
AfterShift afterShift(bool moveLeft, bool cleared) {
    if (moveLeft) return AfterShift::Play;
    return cleared ? AfterShift::Won : AfterShift::Reshuffle;
}

// At the last level and hint count the store reads back, play stays there.
Win winOf(int level, int hints) {
    const bool bonus = level % 2 == 0;
    return {std::min(level + 1, keys::kMaxLevel), bonus ? std::min(hints + 1, keys::kMaxChange) : hints, bonus};
}

} // namespace rules
