// The SQLite store on its own: concurrent writers, reopening, a bad file, a
// commit that fails; submissions grouped into one commit, on their own and
// through the server's writer.

#include "ServerFixture.h"

#include "server/hscore/SqliteScoreStore.h"

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace hscore::testing {
namespace {

// The file size limit at the WAL's size: a commit needing a longer WAL fails
// as on a full disk (EFBIG instead of the signal that would end the
// process). Undone when it goes.
class FullDisk {
public:
    explicit FullDisk(const std::string& wal) {
        EXPECT_EQ(getrlimit(RLIMIT_FSIZE, &saved_), 0);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit tight = saved_;
        tight.rlim_cur = static_cast<rlim_t>(std::filesystem::file_size(wal));
        EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
    }
    ~FullDisk() {
        EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &saved_), 0);
        std::signal(SIGXFSZ, oldHandler_);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

private:
    rlimit saved_{};
    void (*oldHandler_)(int) = nullptr;
};

// Another connection holding the database's write lock, as a second process
// might: the server's writer waits for it with its group, and whatever
// arrives meanwhile gathers behind. Let go without a change, so the store
// sees no other writer's rows.
class WriteLockHeld {
public:
    explicit WriteLockHeld(const std::string& path) {
        EXPECT_EQ(sqlite3_open(path.c_str(), &db_), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    ~WriteLockHeld() {
        release();
        sqlite3_close(db_);
    }
    WriteLockHeld(const WriteLockHeld&) = delete;
    WriteLockHeld& operator=(const WriteLockHeld&) = delete;
    void release() {
        if (held_) {
            EXPECT_EQ(sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
        }
        held_ = false;
    }

private:
    sqlite3* db_ = nullptr;
    bool held_ = true;
};

// The rank of an answer, or its status and body when it is not a 200.
std::string rankIn(const httplib::Result& res) {
    if (!res) return "no answer";
    if (res->status != 200) return std::to_string(res->status) + " " + res->body;
    const auto at = res->body.find("\"R\":");
    return at == std::string::npos ? res->body : res->body.substr(at + 4, res->body.find(',', at) - at - 4);
}

// Submissions sent each on a connection of its own and in a thread, in
// this order, a moment apart, so that they wait for the writer together.
class Burst {
public:
    explicit Burst(int port) : port_(port) {}
    ~Burst() { join(); }
    Burst(const Burst&) = delete;
    Burst& operator=(const Burst&) = delete;
    void send(const std::string& body) {
        answers_.emplace_back();
        threads_.emplace_back([this, body, slot = answers_.size() - 1] {
            httplib::Client client("127.0.0.1", port_);
            client.set_read_timeout(30, 0);
            const std::string rank = rankIn(client.Post("/hscore4", body, "application/x-www-form-urlencoded"));
            std::lock_guard lock(mutex_);
            answers_[slot] = rank;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    // The answers, in the order sent.
    std::vector<std::string> join() {
        for (auto& t : threads_) t.join();
        threads_.clear();
        std::lock_guard lock(mutex_);
        return answers_;
    }

private:
    int port_;
    std::mutex mutex_;
    std::vector<std::string> answers_;
    std::vector<std::thread> threads_;
};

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

// Equal bests rank in the order they were reached, and the store keeps
// that order's counter in memory: it must still come after every best
// another connection wrote (a second process), after the latest one was
// removed, and after a reopen, also when the file's saved counter is
// behind its rows (a process killed before saving it).
TEST(SqliteScoreStore, EqualBestsRankInArrivalOrderAcrossConnectionsAndReopens) {
    TempDir dir;
    const std::string path = dir.file("hscore.db");
    auto a = SqliteScoreStore::open(path);
    ASSERT_NE(a, nullptr);
    const auto rankOf = [](ScoreStore& store, const char* device, std::int32_t score) -> std::int64_t {
        const auto standing = store.submit(device, score);
        return standing ? standing->rank : -1;
    };
    EXPECT_EQ(rankOf(*a, "first", 100), 1);
    EXPECT_EQ(rankOf(*a, "low", 50), 2);
    {
        auto b = SqliteScoreStore::open(path);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(rankOf(*b, "second", 100), 2);
        EXPECT_EQ(rankOf(*b, "third", 100), 3);
    }
    // a has not seen b's rows; its next tie still comes after them.
    EXPECT_EQ(rankOf(*a, "fourth", 100), 4);
    // The latest removed through another connection, then one more tie.
    {
        auto b = SqliteScoreStore::open(path);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->remove(b->tokenOf("fourth")), Removal::removed);
    }
    EXPECT_EQ(rankOf(*a, "fifth", 100), 4);
    a.reset();
    // The saved counter put back behind every row, as a kill before the
    // close would leave it.
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, "UPDATE meta SET value = 0 WHERE name = 'reached'", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    auto c = SqliteScoreStore::open(path);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(rankOf(*c, "sixth", 100), 5);
    EXPECT_EQ(rankOf(*c, "first", 100), 1); // unchanged: not a new best
    const auto top = c->top(10);
    ASSERT_TRUE(top);
    std::vector<std::string> order;
    for (const Standing& s : *top) order.push_back(s.token);
    const std::vector<std::string> expected = {c->tokenOf("first"), c->tokenOf("second"), c->tokenOf("third"),
                                               c->tokenOf("fifth"), c->tokenOf("sixth"),  c->tokenOf("low")};
    EXPECT_EQ(order, expected);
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

// A commit that cannot be written (the WAL may not grow: the file size
// limit, as a full disk would) is answered as a server error, and the ranks
// stay those of what was committed.
TEST(SqliteScoreStore, AFailedCommitIsAServerErrorAndMovesNoRank) {
    TempDir dir;
    RunningServer server({}, dir.path());
    ASSERT_TRUE(server.ok());
    const auto rankOf = [&](const std::string& device, int score) {
        return rankIn(server.post(gameBody(device, score)));
    };
    ASSERT_EQ(rankOf("alpha", 30), "1");
    ASSERT_EQ(rankOf("bravo", 20), "2");
    ASSERT_EQ(rankOf("charlie", 10), "3");

    const std::string wal = dir.file("hscore.db-wal");
    ASSERT_TRUE(std::filesystem::exists(wal));
    std::string newcomer;
    std::string raise;
    {
        const FullDisk full(wal);
        newcomer = rankOf("delta", 40);
        raise = rankOf("charlie", 50);
    }
    EXPECT_EQ(newcomer, "600 Server error, please try again later.");
    EXPECT_EQ(raise, "600 Server error, please try again later.");

    // Nothing of the two reached the board: delta is new again, charlie
    // still third.
    EXPECT_EQ(rankOf("alpha", 0), "1");
    EXPECT_EQ(rankOf("bravo", 0), "2");
    EXPECT_EQ(rankOf("charlie", 0), "3");
    EXPECT_EQ(rankOf("delta", 5), "4");
}

// One commit for a group: each member answered with its device's standing
// on the board after the whole group, its best before it as the prior, a
// device sent twice in order (a later raise, a lower one after it), ties
// by who reached the score first.
TEST(SqliteScoreStore, AGroupIsOneCommitAndEachStandsWhereTheWholeGroupLeftIt) {
    TempDir dir;
    {
        auto store = SqliteScoreStore::open(dir.file("hscore.db"));
        ASSERT_NE(store, nullptr);
        ASSERT_TRUE(store->submit("alpha", 50));
        ASSERT_TRUE(store->submit("bravo", 40));
        const std::vector<Pending> group = {{"charlie", 45}, {"alpha", 30}, {"bravo", 60},  {"charlie", 70},
                                            {"echo", 50},    {"delta", 40}, {"charlie", 65}};
        const auto out = store->submitGroup(group);
        ASSERT_EQ(out.size(), group.size());
        // The board after: charlie 70, bravo 60, alpha 50, echo 50 (later
        // than alpha), delta 40.
        struct Expected {
            std::int32_t best;
            std::int64_t rank;
            std::optional<std::int32_t> prior;
        };
        const std::vector<Expected> expected = {
            {70, 1, std::nullopt}, {50, 3, 50},           {60, 2, 40}, {70, 1, 45},
            {50, 4, std::nullopt}, {40, 5, std::nullopt}, {70, 1, 70}};
        for (size_t i = 0; i < group.size(); ++i) {
            SCOPED_TRACE(group[i].deviceId + " " + std::to_string(group[i].score));
            ASSERT_TRUE(out[i].standing);
            EXPECT_EQ(out[i].standing->token, store->tokenOf(group[i].deviceId));
            EXPECT_EQ(out[i].standing->best, expected[i].best);
            EXPECT_EQ(out[i].standing->rank, expected[i].rank);
            EXPECT_EQ(out[i].prior, expected[i].prior);
        }
    }
    // It was committed: the file opened again ranks the same.
    auto again = SqliteScoreStore::open(dir.file("hscore.db"));
    ASSERT_NE(again, nullptr);
    const auto top = again->top(10);
    ASSERT_TRUE(top);
    std::vector<std::pair<std::string, std::int32_t>> board;
    for (const Standing& s : *top) board.emplace_back(s.token, s.best);
    const std::vector<std::pair<std::string, std::int32_t>> expected = {{again->tokenOf("charlie"), 70},
                                                                        {again->tokenOf("bravo"), 60},
                                                                        {again->tokenOf("alpha"), 50},
                                                                        {again->tokenOf("echo"), 50},
                                                                        {again->tokenOf("delta"), 40}};
    EXPECT_EQ(board, expected);
}

// A group whose commit fails answers every member as failed, and none of
// it reaches the board, not even the members that wrote nothing.
TEST(SqliteScoreStore, AFailedGroupCommitFailsEveryMemberAndMovesNoRank) {
    TempDir dir;
    auto store = SqliteScoreStore::open(dir.file("hscore.db"));
    ASSERT_NE(store, nullptr);
    ASSERT_TRUE(store->submit("alpha", 30));
    ASSERT_TRUE(store->submit("bravo", 20));
    std::vector<Submitted> out;
    {
        const FullDisk full(dir.file("hscore.db-wal"));
        out = store->submitGroup({{"charlie", 40}, {"bravo", 50}, {"alpha", 10}});
    }
    ASSERT_EQ(out.size(), 3u);
    for (const Submitted& s : out) {
        EXPECT_FALSE(s.standing);
        EXPECT_FALSE(s.prior);
    }
    EXPECT_EQ(store->find(store->tokenOf("alpha")).standing->rank, 1);
    EXPECT_EQ(store->find(store->tokenOf("bravo")).standing->rank, 2);
    EXPECT_FALSE(store->find(store->tokenOf("charlie")).standing);
    // The same group once the disk has room.
    out = store->submitGroup({{"charlie", 40}, {"bravo", 50}, {"alpha", 10}});
    ASSERT_TRUE(out[0].standing && out[1].standing && out[2].standing);
    EXPECT_EQ(out[0].standing->rank, 2);
    EXPECT_EQ(out[1].standing->rank, 1);
    EXPECT_EQ(out[2].standing->rank, 3);
}

// Through the server: submissions that arrive while the writer waits go
// into one commit together. Refused ones among them (a device over its
// rate, a malformed body) are answered at once and leave the others'
// answers and the board as if they had not been sent.
TEST(SqliteScoreStore, RefusalsAmongAGroupLeaveTheOthersRight) {
    TempDir dir;
    Config config;
    config.ratePerDevice = 1;
    config.ratePerAddress = 0;
    RunningServer server(config, dir.path());
    ASSERT_TRUE(server.ok());
    ASSERT_EQ(rankIn(server.post(gameBody("alpha", 30))), "1");
    std::vector<std::string> refused;
    std::vector<std::string> answers;
    {
        WriteLockHeld lock(dir.file("hscore.db"));
        Burst burst(server.port());
        burst.send(gameBody("bravo", 50));
        refused.push_back(rankIn(server.post(gameBody("alpha", 40)))); // its one a minute is spent
        burst.send(gameBody("charlie", 20));
        refused.push_back(rankIn(server.post(bodyWithScore("delta", "lots"))));
        burst.send(gameBody("echo", 25));
        // The refusals came back while the lock was held: they wait for no
        // commit.
        lock.release();
        answers = burst.join();
    }
    EXPECT_EQ(refused, (std::vector<std::string>{"600 Too many submissions from this device, please wait a minute.",
                                                 "600 Score is not a whole number."}));
    // The board after all of them: bravo 50, alpha 30, echo 25, charlie 20.
    EXPECT_EQ(answers, (std::vector<std::string>{"1", "4", "3"}));
    const auto board = server.get("/board?top=10");
    ASSERT_TRUE(board);
    std::vector<int> bests;
    for (size_t at = board->body.find("\"best\":"); at != std::string::npos;
         at = board->body.find("\"best\":", at + 1)) {
        bests.push_back(std::stoi(board->body.substr(at + 7)));
    }
    EXPECT_EQ(bests, (std::vector<int>{50, 30, 25, 20}));
}

// A failed commit of a group that gathered behind the lock answers every
// one of its members with the server error, and no rank moves.
TEST(SqliteScoreStore, AFailedGroupCommitAnswersEveryMemberWithTheServerError) {
    TempDir dir;
    RunningServer server({}, dir.path());
    ASSERT_TRUE(server.ok());
    const auto rankOf = [&](const std::string& device, int score) {
        return rankIn(server.post(gameBody(device, score)));
    };
    ASSERT_EQ(rankOf("alpha", 30), "1");
    ASSERT_EQ(rankOf("bravo", 20), "2");
    std::vector<std::string> answers;
    {
        WriteLockHeld lock(dir.file("hscore.db"));
        Burst burst(server.port());
        burst.send(gameBody("charlie", 40));
        burst.send(gameBody("alpha", 50));
        burst.send(gameBody("bravo", 10));
        burst.send(gameBody("delta", 5));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const FullDisk full(dir.file("hscore.db-wal"));
        lock.release();
        answers = burst.join();
    }
    EXPECT_EQ(answers, std::vector<std::string>(4, "600 Server error, please try again later."));
    EXPECT_EQ(rankOf("alpha", 0), "1");
    EXPECT_EQ(rankOf("bravo", 0), "2");
    EXPECT_EQ(rankOf("charlie", 1), "3"); // new again
}

} // namespace
} // namespace hscore::testing
