/*
 * Builds the whole leaderboard page as one string, in page order: the fixed head, the info line
 * and the player's own line where they apply, the all-time table, a section for each period, the
 * legend and the tail. renderLeaderboard drives this, and both kinds of table print their rows
 * through appendRow, so they share one markup. Player tokens reach the page only as friendlyName's
 * result, and text from the input passes through htmlEscape. Nothing is kept between calls.
 */
#include "server/hscore/LeaderboardPage.h"

#include "server/hscore/PlayerToken.h"

#include <algorithm>

namespace hscore {

namespace {

// Phone first: one column, large touch-friendly rows, and the table never
// wider than the screen; on a desktop it is centred at a reading width.
constexpr std::string_view kHead = R"(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<meta name="referrer" content="no-referrer">
<title>Mirrapel - Highscores</title>
<style>
*{box-sizing:border-box}
body{margin:0;font-family:system-ui,-apple-system,"Segoe UI",Roboto,sans-serif;font-size:17px;line-height:1.4}
body{background:#dff1fb;color:#1f2d3a}
main{max-width:38rem;margin:0 auto;padding:1rem .75rem 2rem}
h1{margin:.5rem 0 .75rem;font-size:1.7rem;text-align:center;color:#1f5f99}
.info{margin:0 0 1rem;text-align:center;color:#3d5568}
.you{margin:0 0 1rem;padding:.75rem 1rem;border-radius:.75rem;text-align:center}
.you{background:#fff6cf;border:2px solid #e8b600}
table{width:100%;border-collapse:collapse;background:#fff;border-radius:.75rem;overflow:hidden}
table{box-shadow:0 2px 6px rgba(0,0,0,.12)}
th,td{padding:.65rem .75rem;text-align:left}
thead th{background:#1f5f99;color:#fff;font-weight:600}
.rank{width:4rem;text-align:right;font-variant-numeric:tabular-nums}
.score{text-align:right;font-variant-numeric:tabular-nums;white-space:nowrap}
.name{overflow-wrap:anywhere}
tbody tr:nth-child(even){background:#f2f8fc}
tbody tr.me{background:#ffe27a;font-weight:700;box-shadow:inset 4px 0 0 #d99a00}
.tag{font-weight:400;font-size:.85em;color:#6b4e00}
tr.gap td{text-align:center;color:#7a8a96;padding:.3rem}
.empty{text-align:center;color:#3d5568}
h2{margin:1.5rem 0 .5rem;font-size:1.25rem;color:#1f5f99}
h2 small{font-weight:400;color:#3d5568}
.ok{color:#137a3a;font-weight:700}
@media (max-width:420px){body{font-size:16px}th,td{padding:.55rem .45rem}.rank{width:3rem}}
</style>
</head>
<body>
<main>
<h1>Mirrapel Highscores</h1>
)";

// Closes the main, body and html elements that kHead leaves open, so it must come last.
constexpr std::string_view kTail = "</main>\n</body>\n</html>\n";

// The mark of a best whose replay the server verified.
constexpr std::string_view kVerifiedMark =
    " <span class=\"ok\" title=\"verified by replaying the game\" aria-label=\"verified\">&#10003;</span>";

// Rank and score go in unescaped because std::to_string yields only digits and perhaps a minus
// sign; the name is text and is escaped.
void appendRow(std::string& out, const std::string& token, std::int32_t best, std::int64_t rankNumber, bool mine,
               bool verified) {
    const std::string rank = std::to_string(rankNumber);
    out += mine ? "<tr class=\"me\" aria-current=\"true\" data-rank=\"" : "<tr data-rank=\"";
    out += rank + "\"";
    if (verified) out += " data-verified=\"1\"";
    out += "><td class=\"rank\">" + rank + "</td><td class=\"name\">";
    out += htmlEscape(friendlyName(token));
    if (mine) out += " <span class=\"tag\">(you)</span>";
    out += "</td><td class=\"score\">" + std::to_string(best);
    if (verified) out += kVerifiedMark;
    out += "</td></tr>\n";
}

// Leaves the table and its tbody open; whoever appends this must close both after the last row.
constexpr std::string_view kTableHead =
    "<table>\n<thead><tr><th class=\"rank\" scope=\"col\">Rank</th><th scope=\"col\">Player</th>"
    "<th class=\"score\" scope=\"col\">Score</th></tr></thead>\n<tbody>\n";
// The colspan must match the three columns of kTableHead.
constexpr std::string_view kGapRow = "<tr class=\"gap\" aria-hidden=\"true\"><td colspan=\"3\">&#8942;</td></tr>\n";

void appendPeriod(std::string& out, const PageInput::PeriodBoard& board, const std::string& me, bool marks) {
    // Splits at the first colon: "day:7" gives the heading id "day" and the name "7". Without a
    // colon, npos + 1 wraps to 0, so both are the whole string.
    const std::string name = board.period.substr(board.period.find(':') + 1);
    out += "<h2 id=\"" + htmlEscape(board.period.substr(0, board.period.find(':'))) + "\">" +
           htmlEscape(board.title) + " <small>" + htmlEscape(name) + " UTC</small></h2>\n";
    // The return also protects the top.back() calls below, which need at least one row.
    if (board.top.empty()) {
        out += "<p class=\"empty\">No records set yet.</p>\n";
        return;
    }
    out += kTableHead;
    for (const verify::PeriodEntry& e : board.top) {
        // An empty me means the player was not found, so no row here may be marked as theirs.
        appendRow(out, e.token, e.best, e.rank, !me.empty() && e.token == me, marks && e.verified);
    }
    if (!board.mine.empty()) {
        // With the top ending at rank 50, a first own row at 51 follows directly, while one at 52
        // gets the gap row. This relies on mine being in ascending rank.
        if (board.mine.front().rank > board.top.back().rank + 1) out += kGapRow;
        for (const verify::PeriodEntry& e : board.mine) {
            // Rows that overlap the top are dropped: for ranks 48 to 53 under a top ending at 50,
            // only 51 to 53 are added, with no gap.
            if (e.rank <= board.top.back().rank) continue;
            appendRow(out, e.token, e.best, e.rank, e.token == me, marks && e.verified);
        }
    }
    out += "</tbody>\n</table>\n";
}

} // namespace

// Both kinds of quote are replaced, so the result fits in attribute values as well as in text. A
// single pass keeps the ampersands it writes from being escaped again.
std::string htmlEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out.push_back(c);
        }
    }
    return out;
}

std::string renderLeaderboard(const PageInput& input) {
    std::string out(kHead);
    if (!input.info.empty()) out += "<p class=\"info\">" + htmlEscape(input.info) + "</p>\n";

    const bool found = input.own == PageInput::Own::found;
    if (found) {
        out += "<p class=\"you\">You are <strong>" + htmlEscape(friendlyName(input.me.token)) +
               "</strong>, rank <strong>" + std::to_string(input.me.rank) + "</strong> with <strong>" +
               std::to_string(input.me.best) + "</strong> points.</p>\n";
    } else if (input.own == PageInput::Own::unknown) {
        out += "<p class=\"you\">Your score is not on this board yet.</p>\n";
    }

    // The tick belongs to a score, not to a player: if 900 was verified and the best is now 1200,
    // the row gets none.
    const auto verified = [&input](const Standing& s) {
        const auto it = input.verified.find(s.token);
        return input.marks && it != input.verified.end() && it->second == s.best;
    };
    if (!input.periods.empty()) out += "<h2 id=\"all\">All time</h2>\n";
    // A found player still gets a table when the top is empty, holding the neighbourhood or their
    // row alone.
    if (input.top.empty() && !found) {
        out += "<p class=\"empty\">No scores yet. Be the first!</p>\n";
    } else {
        out += kTableHead;
        bool ownShown = false;
        for (const Standing& s : input.top) {
            const bool mine = found && s.token == input.me.token;
            ownShown = ownShown || mine;
            appendRow(out, s.token, s.best, s.rank, mine, verified(s));
        }
        if (found && !ownShown) {
            // The player's neighbourhood, or its own row alone.
            std::vector<Standing> rows = input.neighbours;
            // Guarantees that rows.front() below exists.
            if (rows.empty()) rows.push_back(input.me);
            // With an empty top, last is 0, so a first row at rank 1 gets no gap and one at rank 7
            // does.
            const std::int64_t last = input.top.empty() ? 0 : input.top.back().rank;
            if (rows.front().rank > last + 1) out += kGapRow;
            for (const Standing& s : rows) {
                if (s.rank <= last) continue;
                appendRow(out, s.token, s.best, s.rank, s.token == input.me.token, verified(s));
            }
        }
        out += "</tbody>\n</table>\n";
    }
    const std::string me = found ? input.me.token : std::string();
    for (const PageInput::PeriodBoard& board : input.periods) appendPeriod(out, board, me, input.marks);
    if (input.marks) {
        out += "<p class=\"info\"><span class=\"ok\">&#10003;</span> the server replayed the game and it "
               "reached this score.</p>\n";
    }
    out += kTail;
    return out;
}

} // namespace hscore
