#pragma once
// The combo table: what a pair adds once the chain has reached a length.

#include <string_view>

namespace combo {

struct Step {
    int picture;            ///< index into ScenePlay::comboNames; -1 for none
    std::string_view sound; ///< empty for none
    int bonus;              ///< added to the score on top of the pair's 10
};

/// The entry for a chain of `count` pairs (1 or more; 6 and above share one).
[[nodiscard]] Step forCount(int count);

} // namespace combo
