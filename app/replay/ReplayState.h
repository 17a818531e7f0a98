#pragma once
// What a replay's final-state hash covers, computed the same way by the game
// that records and by the check that plays it again: the progress the store
// keeps (not the best score, which earlier games set) and, while a play
// scene runs, its board, status, dialog and seconds left.

#include <cstdint>
#include <string>

namespace replaystate {

[[nodiscard]] std::uint64_t hash();
/// The text the hash is taken of (for a maintainer comparing two ends).
[[nodiscard]] std::string hashedText();

/// The game version a replay is played under: the release and the rules'
/// version number, which the highscore protocol already sends.
[[nodiscard]] std::string gameVersion();

} // namespace replaystate
