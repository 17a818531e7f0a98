// The SQLite store on its own: concurrent writers, reopening, a bad file.

#include "ServerFixture.h"

#include "server/hscore/SqliteScoreStore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <limits>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace hscore::testing {
namespace {

// Eight threads write through one store object at once, and the table must then match the maxima
// worked out beforehand. The value t * 200 + r runs from 0 to 1599 and so passes through every
// remainder of 997, which puts the best of each device at 996 + d.
TEST(SqliteScoreStore, ConcurrentSubmissionsKeepEveryBest) {
    TempDir dir;
    auto store = SqliteScoreStore::open(dir.file("hscore.db"));
    ASSERT_NE(store, nullptr);
    constexpr int kThreads = 8;
    constexpr int kDevices = 40;
    constexpr int kRounds = 200;
    // Thread t sends device d the score (t * kRounds + r) % 997 + d in round r;
    // the best of each device is then known in advance.
    std::map<int, int> expected;
    for (int t = 0; t < kThreads; ++t) {
        for (int r = 0; r < kRounds; ++r) {
            // Steps of seven below forty give six devices, 0, 7, 14, 21, 28 and 35, so the threads
            // keep meeting on the same few entries.
            for (int d = 0; d < kDevices; d += 7) {
                const int score = (t * kRounds + r) % 997 + d;
                expected[d] = std::max(expected[d], score);
            }
        }
    }
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop goes on changing it while earlier threads run.
        threads.emplace_back([&, t] {
            for (int r = 0; r < kRounds; ++r) {
                for (int d = 0; d < kDevices; d += 7) {
                    if (!store->submit("dev" + std::to_string(d), (t * kRounds + r) % 997 + d)) ++failures;
                }
            }
        });
    }
    // Joining comes before the counter and the table are read, so both are final by then.
    for (auto& t : threads) t.join();
    EXPECT_EQ(failures.load(), 0);

    const auto top = store->top(100);
    ASSERT_TRUE(top);
    ASSERT_EQ(top->size(), expected.size());
    for (size_t i = 0; i < top->size(); ++i) {
        // The bests run from 996 to 1031 without ties, so the ranks must simply count up from 1.
        EXPECT_EQ((*top)[i].rank, static_cast<std::int64_t>(i) + 1);
        if (i > 0) {
            EXPECT_GE((*top)[i - 1].best, (*top)[i].best);
        }
    }
    for (const auto& [d, best] : expected) {
        // A score of 0 lies below every best here, so this submission reads the standing back
        // without raising it.
        const auto standing = store->submit("dev" + std::to_string(d), 0);
        ASSERT_TRUE(standing);
        EXPECT_EQ(standing->best, best) << d;
        const Lookup found = store->find(standing->token);
        ASSERT_TRUE(found.standing);
        EXPECT_EQ(found.standing->rank, standing->rank);
    }
}

TEST(SqliteScoreStore, TheWholeScoreRangeIsKeptExactly) {
    TempDir dir;
    auto store = SqliteScoreStore::open(dir.file("hscore.db"));
    ASSERT_NE(store, nullptr);
    const int max = std::numeric_limits<std::int32_t>::max();
    ASSERT_TRUE(store->submit("top", max));
    ASSERT_TRUE(store->submit("zero", 0));
    const auto top = store->top(10);
    ASSERT_TRUE(top);
    ASSERT_EQ(top->size(), 2u);
    EXPECT_EQ((*top)[0].best, max);
    EXPECT_EQ((*top)[1].best, 0);
    EXPECT_EQ(store->top(1)->size(), 1u);
}

TEST(SqliteScoreStore, AFileThatIsNoDatabaseIsRefused) {
    TempDir dir;
    const std::string path = dir.file("hscore.db");
    // The temporary stream closes at the end of the statement, so the bytes are written out before
    // open reads the file.
    std::ofstream(path) << std::string(8192, 'g');
    EXPECT_EQ(SqliteScoreStore::open(path), nullptr);
    EXPECT_EQ(SqliteScoreStore::open(dir.file("missing/hscore.db")), nullptr);
}

} // namespace
} // namespace hscore::testing
