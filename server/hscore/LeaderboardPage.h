#pragma once
// The leaderboard page: top scores in rank order and the player's own row,
// one self-contained HTML document (no scripts, no outside resources).

#include "server/hscore/ScoreStore.h"

#include <string>
#include <string_view>
#include <vector>

namespace hscore {

// What the page shows.
struct PageInput {
    enum class Own { notAsked, unknown, found };
    std::string info;          // the server's information text
    std::vector<Standing> top; // in rank order
    Own own = Own::notAsked;   // whether the link named a player, and if it was found
    Standing me;               // the player's standing when own is found
};

// Escapes & < > " ' for HTML text and attribute values.
[[nodiscard]] std::string htmlEscape(std::string_view text);

// The page. Players appear by friendlyName only; the own row is marked with
// class "me" and aria-current, in the list when it is in the top, else
// after it below a gap row.
[[nodiscard]] std::string renderLeaderboard(const PageInput& input);

} // namespace hscore
