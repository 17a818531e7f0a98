// Byte values (the records of games) in the store: in their own table, in
// the same group, and so the same transaction, as the settings beside them;
// a store from before they were kept, a sandbox and a store in memory.

#include "engine/context/EngineContext.h"
#include "engine/platform/Settings.h"
#include "platform_test_support.h"

#include <sqlite3.h>

#include <string>
#include <vector>

namespace {

using Bytes = eng::Settings::Bytes;

// What the file holds, read by a client of its own.
std::vector<std::string> rows(const std::string& file, const char* sql) {
    sqlite3* db = nullptr;
    std::vector<std::string> out;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK) {
            while (sqlite3_step(st) == SQLITE_ROW) {
                const auto* t = sqlite3_column_text(st, 0);
                out.emplace_back(t ? reinterpret_cast<const char*>(t) : "");
            }
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return out;
}

class SettingsRecords : public ::testing::Test {
protected:
    eng::EngineContext engine;
    TempDir dir_;
};

TEST_F(SettingsRecords, AGroupHoldsSettingsAndBytesAsOne) {
    const Bytes record{0, 1, 2, 255, 0, 7};
    {
        eng::Settings store;
        ASSERT_EQ(store.open(dir_.path()), eng::StoreAccess::Writable);
        eng::WriteResult result = eng::WriteResult::Refused;
        store.write({{"conti", std::int64_t{1}}, {"replay_game", record}}, [&](eng::WriteResult r) { result = r; });
        EXPECT_EQ(result, eng::WriteResult::Stored);
        EXPECT_EQ(store.getBytes("replay_game"), record);
        // Bytes are not a setting of any type, nor a setting bytes.
        EXPECT_EQ(store.getString("replay_game", "none"), "none");
        EXPECT_FALSE(store.getBytes("conti").has_value());
        EXPECT_FALSE(store.getBytes("absent").has_value());
        store.close();
    }
    const std::string file = dir_.path() + "/settings.db";
    // The settings table keeps only what its schema says.
    EXPECT_EQ(rows(file, "select key from settings"), std::vector<std::string>{"conti"});
    EXPECT_EQ(rows(file, "select hex(value) from records where key = 'replay_game'"),
              std::vector<std::string>{"000102FF0007"});
    eng::Settings again;
    ASSERT_EQ(again.open(dir_.path()), eng::StoreAccess::Writable);
    EXPECT_EQ(again.getBytes("replay_game"), record);
    // An empty value is a value (a record set aside leaves one), not NULL.
    eng::WriteResult emptied = eng::WriteResult::Refused;
    again.write({{"replay_game", Bytes{}}}, [&](eng::WriteResult r) { emptied = r; });
    EXPECT_EQ(emptied, eng::WriteResult::Stored);
    EXPECT_EQ(again.getBytes("replay_game"), Bytes{});
}

TEST_F(SettingsRecords, AStoreFromBeforeRecordsGetsTheirTableAndKeepsItsSettings) {
    const std::string file = dir_.path() + "/settings.db";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE settings (key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID;"
                           "INSERT INTO settings VALUES ('level', 4);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    eng::Settings store;
    ASSERT_EQ(store.open(dir_.path()), eng::StoreAccess::Writable);
    EXPECT_EQ(store.getInteger("level", 1), 4);
    EXPECT_FALSE(store.getBytes("replay_best").has_value());
    store.write({{"replay_best", Bytes{9}}}, {});
    EXPECT_EQ(store.getBytes("replay_best"), Bytes{9});
}

TEST_F(SettingsRecords, ASandboxNeitherReadsNorWritesTheRealStore) {
    eng::Settings store;
    ASSERT_EQ(store.open(dir_.path()), eng::StoreAccess::Writable);
    store.write({{"level", std::int64_t{5}}, {"replay_best", Bytes{1, 2}}}, {});
    store.beginSandbox();
    EXPECT_EQ(store.getInteger("level", 1), 1) << "the sandbox starts empty";
    EXPECT_FALSE(store.getBytes("replay_best").has_value());
    eng::WriteResult result = eng::WriteResult::Refused;
    store.write({{"level", std::int64_t{9}}, {"replay_best", Bytes{3}}}, [&](eng::WriteResult r) { result = r; });
    EXPECT_NE(result, eng::WriteResult::Refused);
    EXPECT_EQ(store.getInteger("level", 1), 9);
    store.endSandbox();
    EXPECT_EQ(store.getInteger("level", 1), 5);
    EXPECT_EQ(store.getBytes("replay_best"), (Bytes{1, 2}));
    store.close();
    EXPECT_EQ(rows(dir_.path() + "/settings.db", "select value from settings where key = 'level'"),
              std::vector<std::string>{"5"});
}

} // namespace
