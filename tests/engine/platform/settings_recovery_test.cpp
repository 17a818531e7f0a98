/*
 * Opens the settings store over databases it cannot simply use and checks what becomes of the
 * file. Content that is no usable settings table is moved aside under a dated name and replaced, a
 * readable table without unique keys is rebuilt where it is, and a file locked by another client
 * stays in place. Each of these cases prepares settings.db in its own temporary directory, opens
 * the store with stderr captured, then judges the access returned, the log, the values read and
 * the names left behind. Raw SQLite connections prepare the files, so each must be closed before
 * the store opens unless its lock is the point of the case.
 */
#include "engine/core/Files.h"
#include "engine/platform/Settings.h"
#include "engine/platform/SettingsRecovery.h"
#include "platform_test_support.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <optional>

namespace {

using platformtest::writeFile;

/// settings.db.corrupt-YYYYmmdd-HHMMSS, optionally followed by -wal or -shm.
bool isAsideName(const std::string& name) {
    const std::string prefix = "settings.db.corrupt-";
    if (name.rfind(prefix, 0) != 0) return false;
    std::string rest = name.substr(prefix.size());
    // Both suffixes are four characters long, so one cut serves either and leaves just the
    // timestamp to check.
    if (rest.ends_with("-wal") || rest.ends_with("-shm")) rest.resize(rest.size() - 4);
    // Eight digits, a dash and six digits make 15 characters, with the dash at index 8. The size
    // is tested first, so a short name is refused before rest[8] is read.
    if (rest.size() != 15 || rest[8] != '-') return false;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        // isdigit is undefined for negative values, which a plain char can hold, hence the cast.
        if (i != 8 && !std::isdigit(static_cast<unsigned char>(rest[i]))) return false;
    }
    return true;
}

// The directory iterator gives no fixed order, so the names are sorted to keep runs and failure
// messages alike.
std::vector<std::string> namesIn(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// prepare receives the full path of a file that does not exist yet and must leave no connection
// open on it.
struct CorruptCase {
    const char* what;
    std::function<void(const std::string& dbFile)> prepare;
};

TEST(SettingsRecovery, AnUnreadableStoreIsMovedAsideAndReplaced) {
    const std::vector<CorruptCase> cases = {
        {"text instead of a database", [](const std::string& f) { writeFile(f, std::string(4096, 'g')); }},
        {"a header and then garbage",
         [](const std::string& f) {
             // The explicit length keeps the zero byte that ends SQLite's 16-byte magic. Built
             // from the bare literal, the string would stop after 15 characters and the header
             // would not be a valid start.
             writeFile(f, std::string("SQLite format 3\0", 16) + std::string(2000, '\x7f'));
         }},
        {"a table of another shape",
         [](const std::string& f) {
             // This is a sound database that SQLite opens without complaint; what rules it out is
             // that settings has neither a key nor a value column.
             sqlite3* db = nullptr;
             sqlite3_open(f.c_str(), &db);
             sqlite3_exec(db, "CREATE TABLE settings (name TEXT)", nullptr, nullptr, nullptr);
             sqlite3_close(db);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string file = dir.file("settings.db");
        c.prepare(file);
        // The side files are planted after prepare has closed its connection, so SQLite cannot use
        // or delete them while the case is being made. Their text is recognisable, to be looked
        // for again after the move.
        writeFile(file + "-wal", "stale wal");
        writeFile(file + "-shm", "stale shm");

        eng::Settings store;
        testing::internal::CaptureStderr();
        ASSERT_EQ(store.open(dir.path()), eng::StoreAccess::Writable);
        const std::string log = testing::internal::GetCapturedStderr();
        // One newline means one log line: a failure that is dealt with is reported once, not once
        // for each file moved.
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
        EXPECT_NE(log.find("settings.db"), std::string::npos) << log;

        // The fresh store works and starts from the defaults.
        EXPECT_EQ(store.getInteger("level", 1), 1);
        ASSERT_EQ(store.setInteger("level", 2), eng::WriteResult::Stored);
        EXPECT_EQ(store.getInteger("level", 1), 2);
        store.close();

        int moved = 0;
        std::string movedWal;
        for (const std::string& name : namesIn(dir.path())) {
            // The fresh store's own settings.db lacks the corrupt prefix and is not counted, so
            // the three are the old database, its -wal and its -shm.
            if (isAsideName(name)) ++moved;
            // Asking for "corrupt" as well keeps a -wal of the fresh store from being taken for
            // the moved one.
            if (name.ends_with("-wal") && name.find("corrupt") != std::string::npos) movedWal = name;
        }
        EXPECT_EQ(moved, 3) << "the store and its -wal and -shm are kept";
        ASSERT_FALSE(movedWal.empty());
        // Comparing the bytes shows that the old -wal itself was kept, not an empty file under its
        // name.
        EXPECT_EQ(eng::files::readFile(dir.file(movedWal)), std::optional<std::string>("stale wal"));
    }
}

TEST(SettingsRecovery, AReadableTableWithoutUniqueKeysIsRebuiltInPlaceNotMovedAside) {
    struct Case {
        const char* what;
        const char* schema;
        const char* rows;
    };
    // Each table has key and value columns but nothing that makes key unique. The first also holds
    // a NULL key, which must not stop the rebuild; the second writes level as 2 and then 4, so 4
    // is what must be read back.
    const Case cases[] = {
        {"no primary key", "CREATE TABLE settings (key TEXT, value)",
         "INSERT INTO settings VALUES ('level', 4), ('highscore', 1234), (NULL, 9)"},
        {"a key written twice: the later row wins", "CREATE TABLE settings (key, value)",
         "INSERT INTO settings VALUES ('level', 2), ('highscore', 1234), ('level', 4)"},
        {"a primary key on another column", "CREATE TABLE settings (id INTEGER PRIMARY KEY, key TEXT, value)",
         "INSERT INTO settings (key, value) VALUES ('level', 4), ('highscore', 1234)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string file = dir.file("settings.db");
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, c.schema, nullptr, nullptr, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, c.rows, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);

        eng::Settings store;
        testing::internal::CaptureStderr();
        ASSERT_EQ(store.open(dir.path()), eng::StoreAccess::Writable);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
        EXPECT_NE(log.find("rebuilt it in place"), std::string::npos) << log;
        EXPECT_EQ(store.getInteger("level", 1), 4);
        EXPECT_EQ(store.getInteger("highscore", 0), 1234);
        // A value unlike the 4 in the old rows, so that the second start can tell a stored write
        // from the rebuilt data.
        ASSERT_EQ(store.setInteger("level", 5), eng::WriteResult::Stored);
        store.close();
        for (const std::string& name : namesIn(dir.path())) EXPECT_FALSE(isAsideName(name)) << name;

        // A second start finds the schema's shape and says nothing.
        eng::Settings again;
        testing::internal::CaptureStderr();
        ASSERT_EQ(again.open(dir.path()), eng::StoreAccess::Writable);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(again.getInteger("level", 1), 5);
    }
}

// The dated name is no finer than a second, so two quick moves would collide and the later could
// overwrite the earlier. Nothing pins the clock here; if the second happens to turn between the
// calls, the names differ anyway.
TEST(SettingsRecovery, TwoFailuresInOneSecondKeepBothCopies) {
    TempDir dir;
    const std::string file = dir.file("settings.db");
    writeFile(file, "first");
    const std::string a = eng::settings_recovery::moveAside(file);
    writeFile(file, "second");
    const std::string b = eng::settings_recovery::moveAside(file);
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    EXPECT_NE(a, b);
    EXPECT_TRUE(std::filesystem::exists(a));
    EXPECT_TRUE(std::filesystem::exists(b));
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(eng::settings_recovery::moveAside(file), "") << "nothing to move";
}

} // namespace

namespace {

/// Runs `sql` on `db`, failing the test with SQLite's words.
void run(sqlite3* db, const char* sql) {
    // SQLite allocates the message on failure and leaves the pointer null on success. The null
    // must not be streamed, but sqlite3_free accepts it.
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << sql << ": " << (error ? error : "");
    sqlite3_free(error);
}

TEST(SettingsRecovery, AStoreHeldByAnotherClientAtStartIsKeptAndReadNotMovedAside) {
    struct Case {
        const char* what;
        const char* journal;     // the store's journal mode before the game opens it
        const char* hold;        // what the other client does and keeps doing
        eng::StoreAccess access; // how the game opens it
        int levelShown;          // what the game reads while it is held
        eng::WriteResult whileHeld;
        eng::WriteResult afterwards;
        bool tableOnDisk = false; // the table made and closed first: only the rows wait in the -wal
    };
    const std::vector<Case> cases = {
        // The switch to WAL needs the lock: the game reads the old journal,
        // keeps changes in memory and writes them once the lock is free.
        {"a write lock on a store in the old journal mode", "DELETE", "BEGIN IMMEDIATE",
         eng::StoreAccess::ReadOnly, 4, eng::WriteResult::MemoryOnly, eng::WriteResult::Stored},
        // Not even a read gets through: the file is left alone, and never
        // written in this run, since nothing of it could be shown.
        {"an exclusive lock on a WAL store", "WAL",
         "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; SELECT * FROM settings", eng::StoreAccess::Unavailable,
         1, eng::WriteResult::MemoryOnly, eng::WriteResult::MemoryOnly},
        // The file alone holds an empty table: reading it without its -wal
        // would show nothing and call it the store.
        {"an exclusive lock on a WAL store whose rows are all in its -wal", "WAL",
         "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; SELECT * FROM settings", eng::StoreAccess::Unavailable,
         1, eng::WriteResult::MemoryOnly, eng::WriteResult::MemoryOnly, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string file = dir.file("settings.db");
        const char* schema = "CREATE TABLE settings (key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID";
        // The maker's connection is closed before the switch to WAL, so the empty table lies in
        // the main file and the row inserted later waits in the -wal.
        if (c.tableOnDisk) {
            sqlite3* maker = nullptr;
            ASSERT_EQ(sqlite3_open(file.c_str(), &maker), SQLITE_OK);
            run(maker, schema);
            sqlite3_close(maker);
        }
        sqlite3* other = nullptr;
        // This connection stays open while the store is opened and used. Closing it earlier would
        // free the lock and, as the last one on a WAL database, fold the -wal into the file.
        ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
        // The journal mode comes before the rows, so that they are written through it, and before
        // the hold, since it cannot be changed to or from WAL inside a transaction.
        run(other, (std::string("PRAGMA journal_mode=") + c.journal).c_str());
        if (!c.tableOnDisk) run(other, schema);
        run(other, "INSERT INTO settings VALUES ('level', 4)");
        run(other, c.hold);

        eng::Settings store;
        testing::internal::CaptureStderr();
        EXPECT_EQ(store.open(dir.path()), c.access);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find("settings.db"), std::string::npos) << "one line says why";
        if (c.access == eng::StoreAccess::Unavailable) {
            EXPECT_EQ(log.find("reading it"), std::string::npos) << "it says it read what it did not: " << log;
        }
        // 4 is the row on disk; 1 is merely the default passed in, returned when nothing could be
        // read.
        EXPECT_EQ(store.getInteger("level", 1), c.levelShown);
        EXPECT_EQ(store.setInteger("level", 5), c.whileHeld);
        EXPECT_EQ(store.getInteger("level", 1), 5) << "the game plays on in memory";

        sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
        // With locking_mode=EXCLUSIVE the commit alone keeps the file lock, so the connection has
        // to be closed to release it.
        sqlite3_close(other);
        // Another key is written on purpose: if this write gets through, the level of 5 held in
        // memory must go to disk along with it.
        EXPECT_EQ(store.setInteger("score", 50), c.afterwards);
        store.close();
        for (const std::string& name : namesIn(dir.path())) EXPECT_FALSE(isAsideName(name)) << name;

        // A plain connection reads the file, so a value the store merely held in memory cannot
        // answer.
        sqlite3* reader = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &reader), SQLITE_OK);
        sqlite3_stmt* stmt = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(reader, "SELECT value FROM settings WHERE key = 'level'", -1, &stmt, nullptr),
                  SQLITE_OK);
        ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
        const int onDisk = sqlite3_column_int(stmt, 0);
        sqlite3_finalize(stmt);
        sqlite3_close(reader);
        EXPECT_EQ(onDisk, c.afterwards == eng::WriteResult::Stored ? 5 : 4)
            << "what was kept in memory goes to disk with the first write that gets through";
    }
}

} // namespace
