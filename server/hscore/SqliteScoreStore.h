#pragma once
// ScoreStore on one SQLite database file (WAL mode, prepared statements).

#include "server/hscore/ScoreStore.h"

#include <memory>
#include <mutex>
#include <string>

struct sqlite3;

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
    [[nodiscard]] std::optional<std::vector<Standing>> top(int limit) override;
    [[nodiscard]] Lookup find(std::string_view token) override;

private:
    struct Statements;
    SqliteScoreStore(sqlite3* db, std::string key);
    [[nodiscard]] bool prepare();
    [[nodiscard]] std::optional<std::int64_t> rankOf(std::int32_t best, std::int64_t reached);

    // One connection, one writer at a time: every call is a short
    // transaction, and SQLite serialises writers anyway.
    std::mutex mutex_;
    sqlite3* db_;
    std::string key_;
    std::unique_ptr<Statements> statements_;
};

} // namespace hscore
