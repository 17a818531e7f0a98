#include "play/rules/LevelEnd.h"

#include <algorithm>

namespace rules {

int resumedSeconds(int stored) { return std::clamp(stored, 0, kLevelSeconds); }

// A move is looked for first: a board with a move left is never a win.
AfterShift afterShift(bool moveLeft, bool cleared) {
    if (moveLeft) return AfterShift::Play;
    return cleared ? AfterShift::Won : AfterShift::Reshuffle;
}

Win winOf(int level, int hints) {
    const bool bonus = level % 2 == 0;
    return {level + 1, bonus ? hints + 1 : hints, bonus};
}

} // namespace rules
