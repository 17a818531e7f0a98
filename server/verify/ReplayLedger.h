#pragma once
// What the server keeps about replays, in a SQLite file of its own beside
// the score database (a second connection to that file would make the
// score store rebuild its rank index at every write):
// - every replay ever taken, by the SHA-256 of its bytes, so that the same
//   replay counts once; while it waits for its verification, its bytes and
//   the submitting device's identifier too (both gone once it is judged,
//   so a killed server loses no submission and keeps no identifier);
// - the best verified score of each device token;
// - the boards of each UTC day and ISO week, kept as their archive.
// Every value reaches SQLite as a bound parameter. Safe to call from
// several threads (one connection, one lock: every call is short).

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace verify {

enum class ReplayState { unknown, queued, verified, refused };

struct PendingReplay {
    std::string hash; // hex SHA-256 of the bytes
    std::string token;
    std::string deviceId;
    std::int32_t score = 0;
    std::string replay;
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

class ReplayLedger {
public:
    // Opens or creates the file; null, with one line on stderr, on failure.
    [[nodiscard]] static std::unique_ptr<ReplayLedger> open(const std::string& path);
    ~ReplayLedger();
    ReplayLedger(const ReplayLedger&) = delete;
    ReplayLedger& operator=(const ReplayLedger&) = delete;

    enum class Taken { queued, known, failed };
    // Records a replay as waiting for its verification, unless one with
    // the same hash was ever taken.
    [[nodiscard]] Taken take(const PendingReplay& replay);
    // Forgets a replay that could not be queued (the pool was full), so the
    // device may send it again.
    [[nodiscard]] bool forget(const std::string& hash);
    // Every replay still waiting, oldest first; nullopt on failure.
    [[nodiscard]] std::optional<std::vector<PendingReplay>> pending();
    // Records the verdict and drops the bytes and the identifier. A
    // verified one raises the token's verified best and marks the token's
    // rows of that score on the period boards.
    [[nodiscard]] bool judge(const std::string& hash, bool verified, std::string_view verdict);

    // The state of the latest replay the token sent for exactly this score.
    [[nodiscard]] ReplayState stateOf(std::string_view token, std::int32_t score);
    // Best verified scores of these tokens (those with none are absent).
    [[nodiscard]] std::map<std::string, std::int32_t> verifiedBests(const std::vector<std::string>& tokens);

    // Raises the token's rows on these period boards to score (a row is
    // only ever raised); verified marks the new rows as such.
    [[nodiscard]] bool enter(const std::vector<std::string>& periods, std::string_view token, std::int32_t score,
                             bool verified);
    // The board of one period: the best limit rows, or the rows from
    // `around` ranks above to `around` below the token's.
    [[nodiscard]] std::optional<std::vector<PeriodEntry>> top(std::string_view period, int limit);
    [[nodiscard]] std::optional<std::vector<PeriodEntry>> around(std::string_view period, std::string_view token,
                                                                 int around);
    // Periods of one kind ("day" or "week") that have a board, newest first.
    [[nodiscard]] std::optional<std::vector<std::string>> periods(std::string_view kind, int limit);

    // Takes the token off every board and forgets its verified best.
    [[nodiscard]] bool remove(std::string_view token);

private:
    explicit ReplayLedger(sqlite3* db);
    [[nodiscard]] bool exec(const char* sql);
    [[nodiscard]] std::optional<std::vector<PeriodEntry>> rows(std::string_view period, std::int64_t firstRank,
                                                               std::int64_t count);

    std::mutex mutex_;
    sqlite3* db_;
};

} // namespace verify
