#pragma once
// The JSON answer to an accepted submission.

#include <cstdint>
#include <string>

namespace hscore {

struct Answer {
    std::string info;         // "I": information text
    std::int32_t version = 0; // "V": newest version number of the game
    std::int64_t rank = 0;    // "R": the player's rank, 1 is best
    std::string gift;         // "Gf": gift link, empty for none
    std::string page;         // "L": address of the player's leaderboard page
};

// {"I":..,"V":..,"R":..,"Gf":..,"L":..} with every text JSON-escaped. A rank
// beyond INT32_MAX (which the game reads as an int) is sent as INT32_MAX.
[[nodiscard]] std::string answerJson(const Answer& answer);

} // namespace hscore
