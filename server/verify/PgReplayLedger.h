#pragma once
// The replay ledger in the PostgreSQL database that several server
// processes share: one queue that every process claims work from (rows
// locked with SKIP LOCKED, so two processes never take the same replay
// while a claim lasts), and the marks and boards every process shows. A
// process killed mid-verification leaves its claims to run out; another
// process, or the same one restarted, takes those replays then. Each call
// is one statement, so one transaction. Values travel as parameters.

#include "server/hscore/PgPool.h"
#include "server/verify/ReplayLedger.h"

#include <memory>
#include <vector>

namespace verify {

class PgLedgerConnection;

class PgReplayLedger final : public ReplayLedger {
public:
    // Connects (connections at most at once) and makes the tables when
    // missing; null, with one line on stderr, when that fails.
    [[nodiscard]] static std::unique_ptr<PgReplayLedger> open(const std::string& uri, int connections);
    ~PgReplayLedger() override;
    PgReplayLedger(const PgReplayLedger&) = delete;
    PgReplayLedger& operator=(const PgReplayLedger&) = delete;

    [[nodiscard]] Taken take(const PendingReplay& replay, std::size_t maxQueued) override;
    [[nodiscard]] std::optional<std::vector<PendingReplay>> claim(int count, int leaseSeconds) override;
    [[nodiscard]] std::optional<std::int64_t> waiting() override;
    [[nodiscard]] bool judge(const std::string& hash, bool verified, std::string_view verdict) override;
    [[nodiscard]] ReplayState stateOf(std::string_view token, std::int32_t score) override;
    [[nodiscard]] std::map<std::string, std::int32_t> verifiedBests(const std::vector<std::string>& tokens) override;
    [[nodiscard]] bool enter(const std::vector<std::string>& periods, std::string_view token,
                             std::int32_t score) override;
    [[nodiscard]] std::optional<std::vector<PeriodEntry>> top(std::string_view period, int limit) override;
    [[nodiscard]] std::optional<std::vector<PeriodEntry>> around(std::string_view period, std::string_view token,
                                                                 int around) override;
    [[nodiscard]] std::optional<std::vector<std::string>> periods(std::string_view kind, int limit) override;
    [[nodiscard]] bool remove(std::string_view token) override;

private:
    PgReplayLedger(std::string uri, int connections);
    [[nodiscard]] std::optional<std::vector<PeriodEntry>> rows(std::string_view period, std::int64_t firstRank,
                                                               std::int64_t count);

    hscore::PgPool<PgLedgerConnection> pool_;
};

} // namespace verify
