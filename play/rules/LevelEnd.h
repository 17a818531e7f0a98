#pragma once
// How a level ends and what the end gives: the level's time, what follows a
// shift, and the win's next level and hints. Plain functions; the play
// scene acts on them and the stored-state holder stores their values.

namespace rules {

/// Seconds on a level's timer, new or resumed.
inline constexpr int kLevelSeconds = 600;

/// The seconds a resumed level starts from. A damaged store may hold any
/// number: the level never has more than its time nor less than none, and
/// the timer's float could not turn a huge one back into an int.
[[nodiscard]] int resumedSeconds(int stored);

/// What play does once a shift has settled.
enum class AfterShift {
    Play,      ///< a move is left: wait for the first tile
    Won,       ///< no tile is left: the level is won
    Reshuffle, ///< tiles but no move: "NOT MOVE", and the tiles are dealt again
};
[[nodiscard]] AfterShift afterShift(bool moveLeft, bool cleared);

/// What winning `level` gives.
struct Win {
    int nextLevel;
    int hints;      ///< one more after an even level
    bool bonusHint; ///< the extra hint was given
};
[[nodiscard]] Win winOf(int level, int hints);

} // namespace rules
