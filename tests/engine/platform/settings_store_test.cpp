#include "engine/platform/Settings.h"
#include "platform_test_support.h"

#include <sqlite3.h>

#include <climits>
#include <functional>
#include <vector>

namespace {


class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(dir_.path().empty());
        ASSERT_TRUE(store_.open(dir_.path()));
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
    for (const IntCase& c : std::vector<IntCase>{{"zero", 0}, {"neg", -17}, {"max", INT_MAX}, {"min", INT_MIN}}) {
        SCOPED_TRACE(c.key);
        ASSERT_TRUE(store_.setInteger(c.key, c.value));
        EXPECT_EQ(store_.getInteger(c.key, 99), c.value);
    }
    for (bool b : {true, false}) {
        ASSERT_TRUE(store_.setBool("flag", b));
        EXPECT_EQ(store_.getBool("flag", !b), b);
    }
    const std::vector<std::string> texts = {"", "plain", "quote ' and \" ; DROP TABLE settings; --",
                                            std::string("nul\0inside", 10), "\xc3\xa9t\xc3\xa9 \xff"};
    for (const std::string& t : texts) {
        SCOPED_TRACE(t);
        ASSERT_TRUE(store_.setString("text", t));
        EXPECT_EQ(store_.getString("text", "default"), t);
    }
    // The hostile text above reached SQLite only as a value.
    EXPECT_EQ(store_.getInteger("max", 0), INT_MAX);

    ASSERT_TRUE(store_.setInteger("level", 3));
    ASSERT_TRUE(store_.setInteger("level", 4));
    EXPECT_EQ(store_.getInteger("level", 1), 4) << "a second write replaces the first";
}

TEST_F(SettingsTest, AValueOfAnotherTypeReadsAsTheDefault) {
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
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(store_.getInteger(c.key, 77), c.asInt);
        EXPECT_EQ(store_.getBool(c.key, false), c.asBool);
        if (!c.asBool) {
            EXPECT_TRUE(store_.getBool(c.key, true)) << "another type must give the default";
        }
        EXPECT_EQ(store_.getString(c.key, "dflt"), c.asText);
    }
}

TEST_F(SettingsTest, ValuesSurviveAReopenAndAreStoredAsTheSchemaSays) {
    ASSERT_TRUE(store_.setInteger("highscore", 1234));
    ASSERT_TRUE(store_.setBool("music", false));
    ASSERT_TRUE(store_.setString("gift", "https://example.org/g"));
    store_.close();
    EXPECT_FALSE(store_.isOpen());

    eng::Settings again;
    ASSERT_TRUE(again.open(dir_.path()));
    EXPECT_EQ(again.getInteger("highscore", 0), 1234);
    EXPECT_EQ(again.getBool("music", true), false);
    EXPECT_EQ(again.getString("gift", ""), "https://example.org/g");
    again.close();

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir_.path() + "/settings.db").c_str(), &db), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT key, typeof(value) FROM settings ORDER BY key", -1, &stmt, nullptr),
              SQLITE_OK);
    std::vector<std::string> rows;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        rows.push_back(std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))) + ":" +
                       reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)));
    }
    sqlite3_finalize(stmt);
    std::string mode;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &stmt, nullptr), SQLITE_OK);
    if (sqlite3_step(stmt) == SQLITE_ROW) mode = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    EXPECT_EQ(rows, (std::vector<std::string>{"gift:text", "highscore:integer", "music:integer"}));
    EXPECT_EQ(mode, "wal");
}

TEST_F(SettingsTest, ATransactionIsAllOrNothing) {
    ASSERT_TRUE(store_.setInteger("level", 1));
    ASSERT_TRUE(store_.setInteger("score", 0));

    struct Case {
        const char* what;
        std::function<void()> run;
        int level, score;
    };
    const std::vector<Case> cases = {
        {"dropped without commit",
         [&] {
             eng::Settings::Transaction t(store_);
             store_.setInteger("level", 2);
             store_.setInteger("score", 50);
         },
         1, 0},
        {"committed",
         [&] {
             eng::Settings::Transaction t(store_);
             store_.setInteger("level", 3);
             store_.setInteger("score", 70);
             EXPECT_TRUE(t.commit());
         },
         3, 70},
        {"an inner scope joins the outer one",
         [&] {
             eng::Settings::Transaction outer(store_);
             store_.setInteger("level", 4);
             {
                 eng::Settings::Transaction inner(store_);
                 store_.setInteger("score", 90);
                 EXPECT_TRUE(inner.commit());
             }
             EXPECT_EQ(store_.getInteger("score", 0), 90) << "visible inside the group";
         },
         3, 70},
        {"an inner scope that gives up spoils the group",
         [&] {
             eng::Settings::Transaction outer(store_);
             store_.setInteger("level", 5);
             { eng::Settings::Transaction inner(store_); store_.setInteger("score", 100); }
             EXPECT_FALSE(outer.commit());
         },
         3, 70},
        {"nested, all committed",
         [&] {
             eng::Settings::Transaction outer(store_);
             store_.setInteger("level", 6);
             {
                 eng::Settings::Transaction inner(store_);
                 store_.setInteger("score", 120);
                 EXPECT_TRUE(inner.commit());
             }
             EXPECT_TRUE(outer.commit());
         },
         6, 120},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.run();
        EXPECT_EQ(store_.getInteger("level", -1), c.level);
        EXPECT_EQ(store_.getInteger("score", -1), c.score);
    }
    // And the committed group reached the file.
    eng::Settings other;
    ASSERT_TRUE(other.open(dir_.path()));
    EXPECT_EQ(other.getInteger("level", -1), 6);
    EXPECT_EQ(other.getInteger("score", -1), 120);
}

TEST(SettingsMemory, WithoutAnyStoreValuesLiveInMemory) {
    TempDir dir;
    // A regular file where the folder should be: no store can be made.
    platformtest::writeFile(dir.file("blocked"), "x");
    eng::Settings store;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(store.open(dir.file("blocked")));
    EXPECT_FALSE(testing::internal::GetCapturedStderr().empty());
    EXPECT_FALSE(store.isOpen());

    EXPECT_TRUE(store.setInteger("level", 7));
    EXPECT_TRUE(store.setString("inform", "hi"));
    EXPECT_EQ(store.getInteger("level", 1), 7);
    EXPECT_EQ(store.getString("inform", ""), "hi");
    EXPECT_EQ(store.getInteger("inform", 3), 3) << "types are kept in memory too";
    {
        eng::Settings::Transaction t(store);
        store.setInteger("level", 8);
    }
    EXPECT_EQ(store.getInteger("level", 1), 7);
}

} // namespace
