// The SQLite store on its own: concurrent writers, reopening, a bad file, a
// commit that fails.

#include "ServerFixture.h"

#include "server/hscore/SqliteScoreStore.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace hscore::testing {
namespace {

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
            for (int d = 0; d < kDevices; d += 7) {
                const int score = (t * kRounds + r) % 997 + d;
                expected[d] = std::max(expected[d], score);
            }
        }
    }
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int r = 0; r < kRounds; ++r) {
                for (int d = 0; d < kDevices; d += 7) {
                    if (!store->submit("dev" + std::to_string(d), (t * kRounds + r) % 997 + d)) ++failures;
                }
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(failures.load(), 0);

    const auto top = store->top(100);
    ASSERT_TRUE(top);
    ASSERT_EQ(top->size(), expected.size());
    for (size_t i = 0; i < top->size(); ++i) {
        EXPECT_EQ((*top)[i].rank, static_cast<std::int64_t>(i) + 1);
        if (i > 0) {
            EXPECT_GE((*top)[i - 1].best, (*top)[i].best);
        }
    }
    for (const auto& [d, best] : expected) {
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
    std::ofstream(path) << std::string(8192, 'g');
    EXPECT_EQ(SqliteScoreStore::open(path), nullptr);
    EXPECT_EQ(SqliteScoreStore::open(dir.file("missing/hscore.db")), nullptr);
}

// A commit that cannot be written (the WAL may not grow: the file size
// limit, as a full disk would) is answered as a server error, and the ranks
// stay those of what was committed.
TEST(SqliteScoreStore, AFailedCommitIsAServerErrorAndMovesNoRank) {
    TempDir dir;
    RunningServer server({}, dir.path());
    ASSERT_TRUE(server.ok());
    const auto rankOf = [&](const std::string& device, int score) -> std::string {
        const auto res = server.post(gameBody(device, score));
        if (!res) return "no answer";
        if (res->status != 200) return std::to_string(res->status) + " " + res->body;
        const auto at = res->body.find("\"R\":");
        return at == std::string::npos ? res->body : res->body.substr(at + 4, res->body.find(',', at) - at - 4);
    };
    ASSERT_EQ(rankOf("alpha", 30), "1");
    ASSERT_EQ(rankOf("bravo", 20), "2");
    ASSERT_EQ(rankOf("charlie", 10), "3");

    const std::string wal = dir.file("hscore.db-wal");
    ASSERT_TRUE(std::filesystem::exists(wal));
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Past the limit a write fails with EFBIG instead of ending the process.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tight = saved;
    tight.rlim_cur = static_cast<rlim_t>(std::filesystem::file_size(wal));
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
    const std::string newcomer = rankOf("delta", 40);
    const std::string raise = rankOf("charlie", 50);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(newcomer, "600 Server error, please try again later.");
    EXPECT_EQ(raise, "600 Server error, please try again later.");

    // Nothing of the two reached the board: delta is new again, charlie
    // still third.
    EXPECT_EQ(rankOf("alpha", 0), "1");
    EXPECT_EQ(rankOf("bravo", 0), "2");
    EXPECT_EQ(rankOf("charlie", 0), "3");
    EXPECT_EQ(rankOf("delta", 5), "4");
}

} // namespace
} // namespace hscore::testing
