#pragma once
// What a match is worth: the points of a pair and the combo chain's bonus.
// Plain values and functions; the play scene keeps the chain's state and
// the screen shows what these say.

#include <string_view>

namespace rules {

/// Points of every matched pair, before a combo's bonus.
inline constexpr int kPointsPerPair = 10;
/// Seconds after a match within which the next one carries the chain on.
inline constexpr float kComboWindow = 3;

/// What a pair adds once the chain has reached `count` pairs.
struct ComboStep {
    int count;
    std::string_view picture; ///< atlas frame that pops up
    std::string_view sound;   ///< effect played
    int bonus;                ///< points on top of the pair's
};

/// The step for a chain of `length` pairs: the last row of the table also
/// covers every longer chain; null for the first pair, which adds nothing.
[[nodiscard]] const ComboStep* comboStep(int length);

/// The combo clock `since` a frame of `dt` seconds later: -1 (stopped) when
/// it was stopped or the chain has lapsed past the window.
[[nodiscard]] float comboClockAfter(float since, float dt);

/// The score the header starts counting up from when a level opens.
[[nodiscard]] int shownScoreAtStart(int score);

} // namespace rules
