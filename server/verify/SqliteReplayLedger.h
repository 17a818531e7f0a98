#pragma once
// The replay ledger in a SQLite file of its own beside the score database
// (a second connection to the score file would make the score store
// rebuild its rank index at every write). One process: the claims of a
// previous run are dropped at open, since that run has ended. Every value
// reaches SQLite as a bound parameter; one connection, one lock, every call
// short. Checkpoints run beside it (WalCheckpointer.h).

#include "server/verify/ReplayLedger.h"
#include "server/verify/WalCheckpointer.h"

#include <memory>
#include <mutex>

struct sqlite3;
struct sqlite3_stmt;

namespace verify {

class SqliteReplayLedger final : public ReplayLedger {
public:
    // Opens or creates the file; null, with one line on stderr, on failure.
    [[nodiscard]] static std::unique_ptr<SqliteReplayLedger> open(const std::string& path);
    ~SqliteReplayLedger() override;
    SqliteReplayLedger(const SqliteReplayLedger&) = delete;
    SqliteReplayLedger& operator=(const SqliteReplayLedger&) = delete;

    [[nodiscard]] Taken take(const PendingReplay& replay, std::size_t maxQueued) override;
    [[nodiscard]] std::optional<std::vector<PendingReplay>> claim(int count, int leaseSeconds) override;
    [[nodiscard]] std::optional<std::int64_t> waiting() override;
    [[nodiscard]] bool judge(const std::string& hash, bool verified, std::string_view verdict) override;
    [[nodiscard]] ReplayState stateOf(std::string_view token, std::int32_t score) override;
    [[nodiscard]] std::map<std::string, std::int32_t> verifiedBests(const std::vector<std::string>& tokens) override;
    [[nodiscard]] bool enter(const std::vector<std::string>& periods, std::string_view token,
                             std::int32_t score) override;
    // One transaction.
    [[nodiscard]] bool enterMany(const std::vector<std::string>& periods,
                                 const std::vector<std::pair<std::string, std::int32_t>>& entries) override;
    [[nodiscard]] std::optional<std::vector<PeriodEntry>> top(std::string_view period, int limit) override;
    [[nodiscard]] std::optional<std::vector<PeriodEntry>> around(std::string_view period, std::string_view token,
                                                                 int around) override;
    [[nodiscard]] std::optional<std::vector<std::string>> periods(std::string_view kind, int limit) override;
    [[nodiscard]] bool remove(std::string_view token) override;

private:
    class Stmt;
    explicit SqliteReplayLedger(sqlite3* db);
    // The statement of this text, prepared once; the text is a literal.
    [[nodiscard]] Stmt prepared(const char* sql);
    [[nodiscard]] bool exec(const char* sql);
    // One statement of the cache, run to its end.
    [[nodiscard]] bool run(const char* sql);
    [[nodiscard]] bool loadReached();
    // Inside a transaction: raises token's rows on these boards.
    [[nodiscard]] bool raise(const std::vector<std::string>& periods, std::string_view token, std::int32_t score);
    [[nodiscard]] std::optional<std::vector<PeriodEntry>> rows(std::string_view period, std::int64_t firstRank,
                                                               std::int64_t count);

    std::mutex mutex_;
    sqlite3* db_;
    std::map<const char*, sqlite3_stmt*> cache_;
    std::int64_t reached_ = 0; // the order of arrival on the period boards, the last one given
    std::unique_ptr<WalCheckpointer> checkpointer_; // last: it uses db_ and mutex_
};

} // namespace verify
