#pragma once
// What the server keeps about replays:
// - every replay ever taken, by the SHA-256 of its bytes, so that the same
//   replay counts once; while it waits for its verification, its bytes and
//   the submitting device's identifier too (both gone once it is judged,
//   so a killed server loses no submission and keeps no identifier);
// - the best verified score of each device token;
// - the boards of each UTC day and ISO week, kept as their archive.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace verify {

enum class ReplayState { unknown, queued, verified, refused };

struct PendingReplay {
    std::string hash; // hex SHA-256 of the bytes
    std::string token;
    std::string deviceId;
    std::int32_t score = 0;
    std::string replay;
    std::int64_t takenMs = 0; // when it was taken, Unix milliseconds
};

// One row of a day's or week's board.
struct PeriodEntry {
    std::string token;
    std::int32_t best = 0;
    std::int64_t rank = 0; // 1 is best; equal scores by who reached them first
    bool verified = false;
};

// "day:2027-01-02" and "week:2026-W53" (ISO 8601 week, Monday first) of a
// moment in Unix seconds, UTC.
[[nodiscard]] std::string dayOf(std::int64_t unixSeconds);
[[nodiscard]] std::string weekOf(std::int64_t unixSeconds);
// True for a well-formed period name of either kind.
[[nodiscard]] bool isPeriodName(std::string_view name);

// Hex SHA-256 of bytes.
[[nodiscard]] std::string replayHash(std::string_view bytes);

// What the server keeps about replays, behind one interface so that the
// queue can live where several server processes share it (PostgreSQL) or
// beside a single process's database (SQLite). Safe to call from several
// threads.
class ReplayLedger {
public:
    virtual ~ReplayLedger() = default;

    enum class Taken { queued, known, full, failed };
    // Records a replay as waiting for its verification, unless one with
    // the same hash was ever taken (known) or maxQueued replays wait
    // already (full).
    [[nodiscard]] virtual Taken take(const PendingReplay& replay, std::size_t maxQueued) = 0;
    // Up to count waiting replays, oldest first, that no process has
    // claimed within the last leaseSeconds; they are claimed for this one.
    // A process killed with claimed replays loses none: their claims run
    // out and another process takes them. nullopt on failure.
    [[nodiscard]] virtual std::optional<std::vector<PendingReplay>> claim(int count, int leaseSeconds) = 0;
    // How many replays wait for their verdict, claimed or not.
    [[nodiscard]] virtual std::optional<std::int64_t> waiting() = 0;
    // Records the verdict and drops the bytes and the identifier. A
    // verified one raises the token's verified best. A replay judged
    // already is left as it was.
    [[nodiscard]] virtual bool judge(const std::string& hash, bool verified, std::string_view verdict) = 0;

    // The state of the latest replay the token sent for exactly this score.
    [[nodiscard]] virtual ReplayState stateOf(std::string_view token, std::int32_t score) = 0;
    // Best verified scores of these tokens (those with none are absent).
    [[nodiscard]] virtual std::map<std::string, std::int32_t>
    verifiedBests(const std::vector<std::string>& tokens) = 0;

    // Raises the token's rows on these period boards to score (a row is
    // only ever raised). A row is verified when a replay of the token for
    // exactly its score was: read with the row, never stored in it, so a
    // verdict and an entry arriving together cannot lose the mark.
    [[nodiscard]] virtual bool enter(const std::vector<std::string>& periods, std::string_view token,
                                     std::int32_t score) = 0;
    // enter() for each (token, score) in this order; a ledger that can
    // makes them one write. False when any failed.
    [[nodiscard]] virtual bool enterMany(const std::vector<std::string>& periods,
                                         const std::vector<std::pair<std::string, std::int32_t>>& entries) {
        bool ok = true;
        for (const auto& [token, score] : entries) ok = enter(periods, token, score) && ok;
        return ok;
    }
    // The board of one period: the best limit rows, or the rows from
    // `around` ranks above to `around` below the token's (none when the
    // token is not on it). The cost is linear in the rows above: a day's or
    // a week's board holds the records set in it, not the whole all-time
    // board.
    [[nodiscard]] virtual std::optional<std::vector<PeriodEntry>> top(std::string_view period, int limit) = 0;
    [[nodiscard]] virtual std::optional<std::vector<PeriodEntry>> around(std::string_view period,
                                                                         std::string_view token, int around) = 0;
    // Periods of one kind ("day" or "week") that have a board, newest first.
    [[nodiscard]] virtual std::optional<std::vector<std::string>> periods(std::string_view kind, int limit) = 0;

    // Takes the token off every board and forgets its verified best; its
    // replays still count once, as refused.
    [[nodiscard]] virtual bool remove(std::string_view token) = 0;
};

} // namespace verify
