#pragma once
// The leaderboard page: top scores in rank order and the player's own row,
// one self-contained HTML document (no scripts, no outside resources).

#include "server/hscore/ScoreStore.h"
#include "server/verify/ReplayLedger.h"

#include <map>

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
    // The rows just above and below the player's when it is below the top
    // (its own among them), in rank order.
    std::vector<Standing> neighbours;
    // Replays verified: the verified best of each token shown (a row is
    // marked when its best is that score), and whether to show marks at all.
    bool marks = false;
    std::map<std::string, std::int32_t> verified;
    // The boards of today and this week, below the all-time one.
    struct PeriodBoard {
        std::string title;                     // "Today", "This week"
        std::string period;                    // "day:2027-01-02"
        std::vector<verify::PeriodEntry> top;  // in rank order
        std::vector<verify::PeriodEntry> mine; // the player's neighbourhood when below the top
    };
    std::vector<PeriodBoard> periods;
};

// Escapes & < > " ' for HTML text and attribute values.
[[nodiscard]] std::string htmlEscape(std::string_view text);

// The page. Players appear by friendlyName only; the own row is marked with
// class "me" and aria-current, in the list when it is in the top, else
// after it below a gap row.
[[nodiscard]] std::string renderLeaderboard(const PageInput& input);

} // namespace hscore
