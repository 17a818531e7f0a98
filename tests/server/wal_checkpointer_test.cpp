// The checkpointer beside a writer that never pauses: the WAL must still
// start over, again and again, and every commit must be in the file
// afterwards.

#include "server/verify/WalCheckpointer.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <mutex>
#include <string>

namespace verify::testing {
namespace {

bool exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

std::int64_t count(sqlite3* db, const char* sql) {
    sqlite3_stmt* stmt = nullptr;
    std::int64_t n = -1;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW) {
        n = sqlite3_column_int64(stmt, 0);
    }
    sqlite3_finalize(stmt);
    return n;
}

// The WAL header's checkpoint sequence: one more each time the WAL starts
// over.
std::uint32_t startOvers(const std::string& wal) {
    std::ifstream in(wal, std::ios::binary);
    unsigned char header[16] = {};
    in.read(reinterpret_cast<char*>(header), sizeof header);
    return std::uint32_t{header[12]} << 24 | std::uint32_t{header[13]} << 16 | std::uint32_t{header[14]} << 8 |
           header[15];
}

TEST(WalCheckpointer, TheWalStartsOverBesideSteadyWritesAndKeepsEveryCommit) {
    TempDir dir;
    const std::string path = dir.file("steady.db");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // Small pages: less to write on the way to many start-overs.
    ASSERT_TRUE(exec(db, "PRAGMA page_size=1024") && exec(db, "PRAGMA journal_mode=WAL") &&
                exec(db, "PRAGMA synchronous=NORMAL") &&
                exec(db, "CREATE TABLE t (k INTEGER PRIMARY KEY, v BLOB NOT NULL)"));
    sqlite3_stmt* insert = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "INSERT INTO t (v) VALUES (randomblob(700))", -1, &insert, nullptr), SQLITE_OK);

    // Small limits, so that a second of writes sees many start-overs.
    WalLimits limits;
    limits.checkpointFrames = 50;
    limits.resetFrames = 400;
    limits.finalPassFrames = 16;
    limits.giveUpFrames = 800;
    std::mutex writer;
    // At least this many commits, and on until the WAL has started over
    // three times: how long that takes depends on how fast the disk syncs
    // beside this writer, which outruns any server's. A WAL that never
    // starts over holds every frame written, some 3 a commit.
    constexpr int kCommits = 20000;
    constexpr auto kPatience = std::chrono::seconds(30);
    const std::string wal = path + "-wal";
    int commits = 0;
    {
        const auto checkpointer = WalCheckpointer::start(path, db, writer, "test", limits);
        ASSERT_NE(checkpointer, nullptr);
        const auto until = std::chrono::steady_clock::now() + kPatience;
        for (;; ++commits) {
            if (commits >= kCommits && commits % 1000 == 0 &&
                (startOvers(wal) >= 3 || commits >= 3 * kCommits || std::chrono::steady_clock::now() > until)) {
                break;
            }
            const std::lock_guard lock(writer);
            ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE) << sqlite3_errmsg(db);
            sqlite3_reset(insert);
        }
        EXPECT_GE(startOvers(wal), 3U);
    }
    sqlite3_finalize(insert);
    ASSERT_EQ(sqlite3_close(db), SQLITE_OK);

    sqlite3* again = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &again), SQLITE_OK);
    EXPECT_EQ(count(again, "SELECT count(*) FROM t"), commits);
    EXPECT_EQ(count(again, "SELECT max(k) FROM t"), commits);
    sqlite3_stmt* check = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(again, "PRAGMA integrity_check", -1, &check, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok");
    sqlite3_finalize(check);
    sqlite3_close(again);
}

} // namespace
} // namespace verify::testing
