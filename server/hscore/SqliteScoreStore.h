#pragma once
// ScoreStore on one SQLite database file (WAL mode, prepared statements).
// Ranks come from an in-memory RankIndex built from the file at open and
// kept in step with every commit; the file stays the record. Checkpoints
// run on a thread and connection of their own, not inside a submission's
// commit.

#include "server/hscore/RankIndex.h"
#include "server/hscore/PlayerToken.h"
#include "server/hscore/ScoreStore.h"
#include "server/verify/WalCheckpointer.h"

#include <memory>
#include <mutex>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace hscore {

class SqliteScoreStore final : public ScoreStore {
public:
    // Opens or creates the database at path (its schema and its token key
    // too); null, with one line on stderr, when that fails.
    [[nodiscard]] static std::unique_ptr<SqliteScoreStore> open(const std::string& path);

    ~SqliteScoreStore() override;
    SqliteScoreStore(const SqliteScoreStore&) = delete;
    SqliteScoreStore& operator=(const SqliteScoreStore&) = delete;

    [[nodiscard]] std::optional<Standing> submit(std::string_view deviceId, std::int32_t score) override;
    // One transaction, however many: the commit and its locks are paid once.
    [[nodiscard]] std::vector<Submitted> submitGroup(const std::vector<Pending>& group) override;
    [[nodiscard]] bool groupsSubmissions() const override { return true; }
    [[nodiscard]] std::optional<std::vector<Standing>> top(int limit) override;
    [[nodiscard]] Lookup find(std::string_view token) override;
    [[nodiscard]] Removal remove(std::string_view token) override;
    // Ten thousand a transaction.
    [[nodiscard]] bool submitMany(const std::vector<std::pair<std::string, std::int32_t>>& entries) override;
    [[nodiscard]] std::optional<std::int64_t> boardSize() override;
    [[nodiscard]] std::string tokenOf(std::string_view deviceId) const override {
        return deviceToken(key_, deviceId);
    }

private:
    struct Statements;
    SqliteScoreStore(sqlite3* db, std::string key);
    [[nodiscard]] bool prepare();
    // Inside a transaction: rebuilds the index when another connection (a
    // second process, the --remove command) committed since the last look.
    [[nodiscard]] bool syncIndex();
    // A best written inside the open transaction, or left as it was.
    struct Change {
        std::optional<std::pair<std::int32_t, std::int64_t>> old; // best, reached before
        std::int32_t best = 0;
        std::int64_t reached = 0;
        bool raised = false;
    };
    // reached: the arrival counter of the transaction, raised by each new
    // best; the caller keeps it once committed.
    [[nodiscard]] std::optional<Change> writeBest(const std::string& token, std::int32_t score,
                                                  std::int64_t& reached);
    // One transaction of these bests, under mutex_: each one's change, or
    // nullopt, rolled back, when any of it failed.
    [[nodiscard]] std::optional<std::vector<Change>>
    write(const std::vector<std::pair<std::string, std::int32_t>>& bests);
    [[nodiscard]] bool startCheckpointer(const std::string& path);
    void applyChange(const Change& change); // after the commit
    [[nodiscard]] bool rebuildIndex();
    void saveArrivalCounter(); // best effort, at close
    [[nodiscard]] std::optional<std::int64_t> dataVersion();
    [[nodiscard]] bool step(sqlite3_stmt* stmt, int expected);
    // Says what failed and rolls the open write transaction back.
    void abandon(const char* what);

    // One connection, one writer at a time: every call is a short
    // transaction, and SQLite serialises writers anyway.
    std::mutex mutex_;
    sqlite3* db_;
    std::string key_;
    std::unique_ptr<Statements> statements_;
    RankIndex index_;
    std::int64_t indexVersion_ = -1; // data_version the index was built or kept at
    // The arrival counter: the largest reached of the board the index holds
    // (or the counter saved in the file, when ahead). Kept here rather than
    // written at every commit, which saved a page of the WAL a commit;
    // rebuilt with the index when another connection committed, saved when
    // the store closes.
    std::int64_t reached_ = 0;

    std::unique_ptr<verify::WalCheckpointer> checkpointer_;
};

} // namespace hscore
