// Ranks from the in-memory index against the rule they replace: a count of
// the rows above in the database itself, asked through a second connection.

#include "ServerFixture.h"

#include "server/hscore/SqliteScoreStore.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

namespace hscore::testing {
namespace {

// The rank rule as SQL: 1 + devices with a higher best + devices with the
// same best reached earlier.
class CountingRule {
public:
    explicit CountingRule(const std::string& path) {
        EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        EXPECT_EQ(sqlite3_prepare_v2(db_,
                                     "SELECT 1 + (SELECT count(*) FROM scores WHERE best > s.best)"
                                     " + (SELECT count(*) FROM scores WHERE best = s.best AND reached < s.reached),"
                                     " best FROM scores s WHERE token = ?1",
                                     -1, &rank_, nullptr),
                  SQLITE_OK);
    }
    ~CountingRule() {
        sqlite3_finalize(rank_);
        sqlite3_close(db_);
    }
    CountingRule(const CountingRule&) = delete;
    CountingRule& operator=(const CountingRule&) = delete;

    // {rank, best}, or {0, 0} for a token not on the board.
    std::pair<std::int64_t, int> standing(const std::string& token) {
        sqlite3_reset(rank_);
        sqlite3_bind_text(rank_, 1, token.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(rank_) != SQLITE_ROW) return {0, 0};
        return {sqlite3_column_int64(rank_, 0), sqlite3_column_int(rank_, 1)};
    }
    void exec(const char* sql) { EXPECT_EQ(sqlite3_exec(db_, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql; }

private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* rank_ = nullptr;
};

// Random submissions over few devices and a narrow score range, so that
// ties, repeats and lower scores are common; every answer and, at the end,
// every device's standing must match the counting rule.
TEST(RankIndex, EveryRankMatchesTheCountingRule) {
    struct Case {
        unsigned seed;
        int devices;
        int maxScore;
        int submissions;
    };
    const Case cases[] = {{1, 5, 3, 200}, {2, 40, 10, 1500}, {3, 300, 1000, 3000}, {4, 60, 0, 300}};
    for (const Case& c : cases) {
        SCOPED_TRACE("seed " + std::to_string(c.seed));
        TempDir dir;
        auto store = SqliteScoreStore::open(dir.file("hscore.db"));
        ASSERT_NE(store, nullptr);
        CountingRule rule(dir.file("hscore.db"));
        std::mt19937 rng(c.seed);
        std::map<std::string, std::string> tokens; // device -> token
        for (int i = 0; i < c.submissions; ++i) {
            const std::string device = "d" + std::to_string(rng() % static_cast<unsigned>(c.devices));
            const int score = static_cast<int>(rng() % static_cast<unsigned>(c.maxScore + 1));
            const auto standing = store->submit(device, score);
            ASSERT_TRUE(standing);
            tokens[device] = standing->token;
            const auto [rank, best] = rule.standing(standing->token);
            ASSERT_EQ(standing->rank, rank) << "submission " << i;
            ASSERT_EQ(standing->best, best) << "submission " << i;
        }
        // After a restart the index is rebuilt from the file alone.
        store.reset();
        store = SqliteScoreStore::open(dir.file("hscore.db"));
        ASSERT_NE(store, nullptr);
        EXPECT_EQ(store->boardSize(), static_cast<std::int64_t>(tokens.size()));
        for (const auto& [device, token] : tokens) {
            const Lookup found = store->find(token);
            ASSERT_TRUE(found.standing) << device;
            EXPECT_EQ(found.standing->rank, rule.standing(token).first) << device;
        }
    }
}

// Another connection writing the file (a second process, the --remove
// command): the store notices and its ranks follow the file.
TEST(RankIndex, WritesOfAnotherConnectionAreSeen) {
    TempDir dir;
    auto store = SqliteScoreStore::open(dir.file("hscore.db"));
    ASSERT_NE(store, nullptr);
    CountingRule rule(dir.file("hscore.db"));
    const auto a = store->submit("a", 10);
    const auto b = store->submit("b", 20);
    const auto c = store->submit("c", 30);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(store->find(a->token).standing->rank, 3);
    rule.exec("DELETE FROM scores WHERE best = 30");
    EXPECT_EQ(store->find(a->token).standing->rank, 2);
    rule.exec("INSERT INTO scores (token, best, reached) VALUES ('x', 15, 0)");
    const auto again = store->submit("a", 11);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->rank, rule.standing(a->token).first);
    EXPECT_EQ(again->rank, 3);
    EXPECT_EQ(store->boardSize(), 3);
}

TEST(RankIndex, RemovalMovesTheDevicesBelowUp) {
    TempDir dir;
    auto store = SqliteScoreStore::open(dir.file("hscore.db"));
    ASSERT_NE(store, nullptr);
    const auto cheat = store->submit("cheat", 2147483647);
    const auto honest = store->submit("honest", 500);
    ASSERT_TRUE(cheat && honest);
    EXPECT_EQ(honest->rank, 2);
    EXPECT_EQ(store->remove(cheat->token), Removal::removed);
    EXPECT_EQ(store->remove(cheat->token), Removal::notFound);
    EXPECT_FALSE(store->find(cheat->token).standing);
    EXPECT_EQ(store->find(honest->token).standing->rank, 1);
    // The device may come back, as a newcomer.
    const auto back = store->submit("cheat", 100);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->rank, 2);
}

} // namespace
} // namespace hscore::testing
