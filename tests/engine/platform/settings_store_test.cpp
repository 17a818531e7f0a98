/*
 * Exercises the settings store through its whole life: single keys, groups written while another
 * client holds the lock, closing, reopening, and running with no file at all. The fixture gives
 * each test an open store in its own temporary folder, while separate SQLite connections plant
 * rows, hold the write lock or inspect the file from outside. A single key is answered at once by
 * the return value. A group is answered through its callback, which may come later: from
 * retryQueued or from close.
 */
#include "engine/context/EngineContext.h"
#include "engine/platform/Settings.h"
#include "platform_test_support.h"

#include <sqlite3.h>

#include <chrono>
#include <climits>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace {

// Members are destroyed in reverse order, so the store goes before the folder that holds its file
// and before the engine whose queue it relies on.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(dir_.path().empty());
        ASSERT_EQ(store_.open(dir_.path()), eng::StoreAccess::Writable);
    }

    /// Runs SQL on the store file with a client of its own, as a person
    /// inspecting or preparing the store would.
    void sql(const std::string& statement) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(store_.path().c_str(), &db), SQLITE_OK);
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(db, statement.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
        sqlite3_free(error);
        sqlite3_close(db);
    }

    eng::EngineContext engine; // its main-thread queue settles the groups
    TempDir dir_;
    eng::Settings store_;
};

TEST_F(SettingsTest, EveryTypeReadsBackAndAbsentKeysGiveTheDefault) {
    EXPECT_EQ(store_.getInteger("level", 1), 1);
    EXPECT_EQ(store_.getBool("sound", true), true);
    EXPECT_EQ(store_.getBool("conti", false), false);
    EXPECT_EQ(store_.getString("inform", "Welcome"), "Welcome");

    struct IntCase {
        const char* key;
        int value;
    };
    // INT_MAX and INT_MIN are the ends of what getInteger can return. The default 99 is none of
    // the stored values, so a lost key would show.
    for (const IntCase& c : std::vector<IntCase>{{"zero", 0}, {"neg", -17}, {"max", INT_MAX}, {"min", INT_MIN}}) {
        SCOPED_TRACE(c.key);
        ASSERT_EQ(store_.setInteger(c.key, c.value), eng::WriteResult::Stored);
        EXPECT_EQ(store_.getInteger(c.key, 99), c.value);
    }
    for (bool b : {true, false}) {
        ASSERT_EQ(store_.setBool("flag", b), eng::WriteResult::Stored);
        // The default is the opposite of the stored value, so falling back to it would fail.
        EXPECT_EQ(store_.getBool("flag", !b), b);
    }
    // These are the empty text, which must not be taken for an absent key, then a plain one,
    // quotes with SQL in them, a zero byte in the middle, and bytes that are not valid UTF-8. The
    // length 10 (3 + 1 + 6) is passed because the string would otherwise end at its zero.
    const std::vector<std::string> texts = {"", "plain", "quote ' and \" ; DROP TABLE settings; --",
                                            std::string("nul\0inside", 10), "\xc3\xa9t\xc3\xa9 \xff"};
    for (const std::string& t : texts) {
        SCOPED_TRACE(t);
        ASSERT_EQ(store_.setString("text", t), eng::WriteResult::Stored);
        EXPECT_EQ(store_.getString("text", "default"), t);
    }
    // The hostile text above reached SQLite only as a value.
    EXPECT_EQ(store_.getInteger("max", 0), INT_MAX);

    ASSERT_EQ(store_.setInteger("level", 3), eng::WriteResult::Stored);
    ASSERT_EQ(store_.setInteger("level", 4), eng::WriteResult::Stored);
    EXPECT_EQ(store_.getInteger("level", 1), 4) << "a second write replaces the first";
}

TEST_F(SettingsTest, AValueOfAnotherTypeReadsAsTheDefault) {
    // Raw SQL is used because the setters take only integers, bools and texts, and reals, blobs
    // and NULL have to be in the table too.
    sql("INSERT INTO settings VALUES ('text', 'hello'), ('textnum', '12'), ('int', 5), ('real', 1.5),"
        " ('blob', x'0102'), ('null', NULL), ('huge', 9000000000)");
    struct Case {
        const char* key;
        int asInt;
        bool asBool;
        std::string asText;
    };
    // Defaults used below: 77, false / true, "dflt".
    const std::vector<Case> cases = {
        {"text", 77, false, "hello"}, {"textnum", 77, false, "12"}, {"int", 5, true, "dflt"},
        {"real", 77, false, "dflt"},  {"blob", 77, false, "dflt"},  {"null", 77, false, "dflt"},
        {"huge", 77, true, "dflt"},
    };
    // No value is converted: '12' stays a text and gives the integer default 77. The row huge
    // holds 9000000000, more than INT_MAX (2147483647), so as an integer it gives 77 instead of a
    // truncated number, while as a bool it is nonzero and therefore true.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(store_.getInteger(c.key, 77), c.asInt);
        EXPECT_EQ(store_.getBool(c.key, false), c.asBool);
        // With false as the default, a false answer could be the default or a stored false. Asking
        // again with true tells them apart; rows that read true need no second question.
        if (!c.asBool) {
            EXPECT_TRUE(store_.getBool(c.key, true)) << "another type must give the default";
        }
        EXPECT_EQ(store_.getString(c.key, "dflt"), c.asText);
    }
}

TEST_F(SettingsTest, ValuesSurviveAReopenAndAreStoredAsTheSchemaSays) {
    ASSERT_EQ(store_.setInteger("highscore", 1234), eng::WriteResult::Stored);
    ASSERT_EQ(store_.setBool("music", false), eng::WriteResult::Stored);
    ASSERT_EQ(store_.setString("gift", "https://example.org/g"), eng::WriteResult::Stored);
    store_.close();
    EXPECT_FALSE(store_.isOpen());

    eng::Settings again;
    ASSERT_EQ(again.open(dir_.path()), eng::StoreAccess::Writable);
    EXPECT_EQ(again.getInteger("highscore", 0), 1234);
    EXPECT_EQ(again.getBool("music", true), false);
    EXPECT_EQ(again.getString("gift", ""), "https://example.org/g");
    again.close();

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir_.path() + "/settings.db").c_str(), &db), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    // typeof shows the storage class inside the file: a bool is kept as an integer, so music is
    // listed just like highscore.
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT key, typeof(value) FROM settings ORDER BY key", -1, &stmt, nullptr),
              SQLITE_OK);
    std::vector<std::string> rows;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        rows.push_back(std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))) + ":" +
                       reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)));
    }
    sqlite3_finalize(stmt);
    std::string mode;
    // WAL mode is recorded in the database file, so this connection sees it without having set it.
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &stmt, nullptr), SQLITE_OK);
    if (sqlite3_step(stmt) == SQLITE_ROW) mode = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    EXPECT_EQ(rows, (std::vector<std::string>{"gift:text", "highscore:integer", "music:integer"}));
    EXPECT_EQ(mode, "wal");
}

/// Another client holding the write lock, as `sqlite3` with BEGIN IMMEDIATE would.
class LockHolder {
public:
    explicit LockHolder(const std::string& file) {
        EXPECT_EQ(sqlite3_open(file.c_str(), &db_), SQLITE_OK);
        // BEGIN IMMEDIATE takes the write lock at once instead of at the first change. In WAL mode
        // readers are not blocked by it, so the store under test can still read.
        EXPECT_EQ(sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    void release() {
        if (db_) sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db_);
        // The destructor calls release again after an explicit one. With the pointer null the
        // COMMIT is skipped and sqlite3_close does nothing.
        db_ = nullptr;
    }
    ~LockHolder() { release(); }

private:
    sqlite3* db_ = nullptr;
};

eng::Settings::Group pair(int level, int score) {
    return {{"level", eng::Settings::Value{std::int64_t{level}}},
            {"score", eng::Settings::Value{std::int64_t{score}}}};
}

TEST_F(SettingsTest, AGroupIsWrittenWholeAndSettledInOrderOnceTheLockIsFree) {
    // Each callback adds its name and result, so the list shows the order of settling and would
    // also show a group settled twice.
    std::vector<std::string> heard;
    auto note = [&](const char* what) {
        return [&heard, what](eng::WriteResult r) { heard.push_back(std::string(what) + ":" + eng::toString(r)); };
    };

    store_.write(pair(2, 20), note("free"));
    EXPECT_EQ(heard, (std::vector<std::string>{"free:stored"})) << "a free lock settles at once";

    LockHolder other(store_.path());
    store_.write(pair(3, 30), note("first"));
    store_.write(pair(4, 40), note("second"));
    EXPECT_EQ(store_.queued(), 2u);
    EXPECT_EQ(store_.setInteger("rank", 5), eng::WriteResult::Refused) << "a single key never waits";
    store_.retryQueued();
    EXPECT_EQ(store_.queued(), 2u) << "still held: nothing written, nothing settled";
    EXPECT_EQ(heard.size(), 1u);
    // The store still gives the 2 of the settled group: queued values cannot be read before they
    // are written.
    EXPECT_EQ(store_.getInteger("level", -1), 2);

    other.release();
    // Both groups set the same keys, so their order decides the outcome: 3 and 30 go in first,
    // then 4 and 40 replace them. The refused rank was not queued behind them, which is why the
    // reader gets its default -1.
    store_.retryQueued();
    EXPECT_EQ(heard, (std::vector<std::string>{"free:stored", "first:stored", "second:stored"}));
    eng::Settings reader;
    ASSERT_EQ(reader.open(dir_.path()), eng::StoreAccess::Writable);
    EXPECT_EQ(reader.getInteger("level", -1), 4);
    EXPECT_EQ(reader.getInteger("score", -1), 40);
    EXPECT_EQ(reader.getInteger("rank", -1), -1);
}

TEST_F(SettingsTest, AGroupThatNeverGetsTheLockIsWrittenNowhere) {
    store_.setLockWait(std::chrono::milliseconds(30));
    LockHolder other(store_.path());
    std::optional<eng::WriteResult> heard;
    store_.write(pair(9, 90), [&](eng::WriteResult r) { heard = r; });
    EXPECT_FALSE(heard);
    // The sleep of 60 ms outlasts the lock wait of 30 ms, so the next retryQueued finds the group
    // overdue and refuses it, although the lock is still held.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    testing::internal::CaptureStderr();
    store_.retryQueued();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("lock"), std::string::npos);
    ASSERT_TRUE(heard);
    EXPECT_EQ(*heard, eng::WriteResult::Refused);
    other.release();
    // Neither half can be read, so a refused group leaves nothing behind in memory either.
    EXPECT_EQ(store_.getInteger("level", -1), -1);
    EXPECT_EQ(store_.getInteger("score", -1), -1);
}

TEST_F(SettingsTest, CloseWaitsForAQueuedGroupUpToItsDeadline) {
    // The end of the run may block (no frame is drawn then): a lock freed
    // within the wait still lets the group through.
    auto other = std::make_unique<LockHolder>(store_.path());
    std::optional<eng::WriteResult> heard;
    store_.write(pair(6, 60), [&](eng::WriteResult r) { heard = r; });
    // close blocks this thread, so the lock must be released from another one. The group is stored
    // only if close is still waiting after 200 ms.
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        other->release();
    });
    store_.close();
    // The thread uses the holder and its connection, so it has to finish before the holder is
    // destroyed at the end of the test.
    releaser.join();
    ASSERT_TRUE(heard);
    EXPECT_EQ(*heard, eng::WriteResult::Stored);
    // A closed store can be opened again, and the level now has to come from the file.
    ASSERT_EQ(store_.open(dir_.path()), eng::StoreAccess::Writable);
    EXPECT_EQ(store_.getInteger("level", -1), 6);
}

TEST(SettingsMemory, WithoutAnyStoreValuesLiveInMemory) {
    TempDir dir;
    // A regular file where the folder should be: no store can be made.
    platformtest::writeFile(dir.file("blocked"), "x");
    eng::Settings store;
    testing::internal::CaptureStderr();
    EXPECT_EQ(store.open(dir.file("blocked")), eng::StoreAccess::Unavailable);
    EXPECT_FALSE(testing::internal::GetCapturedStderr().empty());
    EXPECT_FALSE(store.isOpen());

    EXPECT_EQ(store.setInteger("level", 7), eng::WriteResult::MemoryOnly);
    EXPECT_EQ(store.setString("inform", "hi"), eng::WriteResult::MemoryOnly);
    EXPECT_EQ(store.getInteger("level", 1), 7);
    EXPECT_EQ(store.getString("inform", ""), "hi");
    EXPECT_EQ(store.getInteger("inform", 3), 3) << "types are kept in memory too";
    std::optional<eng::WriteResult> heard;
    store.write(pair(8, 80), [&](eng::WriteResult r) { heard = r; });
    // With no file there is no lock to wait for, so the callback has already run when write
    // returns, without a retryQueued.
    EXPECT_EQ(heard, eng::WriteResult::MemoryOnly);
    EXPECT_EQ(store.getInteger("level", 1), 8);
}

} // namespace
