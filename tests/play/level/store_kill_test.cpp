// A level's stored groups survive a kill at any moment: a child process
// saves boards and ends levels in a loop until it is killed with SIGKILL at
// a random moment; whatever the store holds afterwards is one whole group.

#include "play/screen/DialogGame.h"
#include "play/screen/ObjectTime.h"
#include "play/PlayRulesFixture.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr const char* kDirVariable = "MIRRAPEL_STORE_KILL_DIR";
constexpr const char* kRoundVariable = "MIRRAPEL_STORE_KILL_ROUND";
// Far more than a round's quarter of a second writes, while the levels
// (2 i + 1) stay within what the game reads back as a level.
constexpr int kIterationsPerRound = 2000;

// Everything iteration i stores follows from i, so a group read back can be
// matched to the iteration that wrote it.
int scoreOf(int i) { return 10 * i; }
int changeOf(int i) { return i % 50; }
int moveTypeOf(int i) { return i % 7 + 1; }
int timeOf(int i) { return i % 600; }
bool lostAt(int i) { return i % 4 == 3; }

std::string saveStrOf(int i) {
    std::string text;
    for (int n = 0; n < board::kCells; ++n) text += std::to_string((n + i) % 48) + ",";
    return text;
}

std::string saveBoolOf(int i) {
    std::string text;
    for (int n = 0; n < board::kCells; ++n) text += (n + i) % 3 != 0 ? '1' : '0';
    return text;
}

// The child's side: runs until killed. Skipped in an ordinary run.
TEST(StoreKillChild, WritesGroupsUntilKilled) {
    const char* dir = std::getenv(kDirVariable);
    const char* round = std::getenv(kRoundVariable);
    if (!dir || !round) GTEST_SKIP() << "runs only as the child of StoreKill";
    GameEnvironment::setUp();
    eng::Settings::shared().close();
    ASSERT_EQ(eng::Settings::shared().open(dir), eng::StoreAccess::Writable);
    DataHolder::reset();
    DataHolder::load();

    eng::RefPtr<ScenePlay> layer = rulestest::layerWithPlainBoard();
    std::ofstream(std::string(dir) + "/ready") << "ready\n";

    for (int i = std::atoi(round) * kIterationsPerRound;; ++i) {
        DataHolder::level = 2 * i + 1;
        DataHolder::score = scoreOf(i);
        DataHolder::change = changeOf(i);
        DataHolder::moveType = moveTypeOf(i);
        for (int n = 0; n < board::kCells; ++n) {
            ScenePlayProbe::board(*layer).setKind(board::cellAt(n), (n + i) % 48);
            ScenePlayProbe::board(*layer).setTile(board::cellAt(n), (n + i) % 3 != 0);
        }
        layer->screen().timer->setTime(timeOf(i), 600);
        layer->saveData();

        layer->createDialog(lostAt(i) ? ScenePlay::DialogType::Lost : ScenePlay::DialogType::Won);
        layer->screen().dialog->removeFromParent(true);
        if (layer->screen().dialogShade) layer->screen().dialogShade->removeFromParent(true);
        ScenePlayProbe::screen(*layer).dialog = nullptr;
        ScenePlayProbe::screen(*layer).dialogShade = nullptr;
        ScenePlayProbe::flow(*layer).dialogOpen = false;
        eng::AutoreleasePool::shared().drain();
        host::takeCalls();
    }
}

struct Seen {
    int saves = 0, wins = 0, losses = 0, empty = 0;
};

/// Checks that the store in `dir` holds one whole group; counts its kind.
void expectWholeGroup(const std::string& dir, Seen& seen) {
    eng::Settings store;
    ASSERT_EQ(store.open(dir), eng::StoreAccess::Writable);
    const bool conti = store.getBool(keys::kConti, false);
    const bool win = store.getBool(keys::kWin, false);
    const int level = store.getInteger(keys::kLevel, -1);
    const int score = store.getInteger(keys::kScore, -1);
    const int best = store.getInteger(keys::kHighscore, -1);
    const int last = store.getInteger(keys::kLastscore, -1);
    const int change = store.getInteger(keys::kChange, -1);
    const int moveType = store.getInteger(keys::kMoveType, -1);
    const int time = store.getInteger(keys::kTime, -1);
    const std::string saveStr = store.getString(keys::kSaveStr, "?");
    const std::string saveBool = store.getString(keys::kSaveBool, "?");

    if (level == -1) {
        // Killed before the first group was complete: nothing at all.
        EXPECT_EQ(store.getString(keys::kSaveStr, "?"), "?");
        EXPECT_EQ(best, -1);
        ++seen.empty;
        return;
    }
    if (conti) {
        // A save: the board and the counters of the same iteration.
        ASSERT_EQ(level % 2, 1) << "conti true beside a level end's level " << level;
        const int i = (level - 1) / 2;
        EXPECT_FALSE(win);
        EXPECT_EQ(score, scoreOf(i));
        EXPECT_EQ(change, changeOf(i));
        EXPECT_EQ(moveType, moveTypeOf(i));
        EXPECT_EQ(time, timeOf(i));
        EXPECT_EQ(saveStr, saveStrOf(i));
        EXPECT_EQ(saveBool, saveBoolOf(i));
        EXPECT_LT(best, std::max(scoreOf(i), 1));
        ++seen.saves;
    } else if (win) {
        // A won level: its bookkeeping with its best and last score, beside
        // the (stale) save it followed.
        ASSERT_EQ(level % 2, 0) << "a win beside a save's level " << level;
        const int i = (level - 2) / 2;
        EXPECT_FALSE(lostAt(i));
        EXPECT_EQ(score, scoreOf(i));
        EXPECT_EQ(last, scoreOf(i));
        // The best is stored only when the score beats it: the first win
        // scores 0, which beats nothing, so no best is stored yet.
        EXPECT_EQ(best, i == 0 ? -1 : scoreOf(i));
        EXPECT_EQ(change, changeOf(i));
        EXPECT_EQ(saveStr, saveStrOf(i));
        EXPECT_EQ(time, timeOf(i));
        ++seen.wins;
    } else {
        // A lost level: every progress key at its first-start value.
        EXPECT_EQ(level, 1);
        EXPECT_EQ(score, 0);
        EXPECT_EQ(last, 0);
        EXPECT_EQ(change, 10);
        EXPECT_EQ(moveType, 0);
        EXPECT_EQ(time, 0);
        EXPECT_EQ(saveStr, "");
        EXPECT_EQ(saveBool, "");
        EXPECT_GE(best, 0);
        EXPECT_EQ(best % 40, 30); // the best of a loss iteration (i % 4 == 3)
        ++seen.losses;
    }
}

TEST(StoreKill, EveryGroupIsWholeAfterAKillAtAnyMoment) {
    char pattern[] = "/tmp/mirrapel-kill-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> pauseMs(1, 250);
    Seen seen;
    constexpr int kRounds = 14;
    for (int round = 0; round < kRounds; ++round) {
        std::filesystem::remove(dir + "/ready");
        // Everything the child needs is made before the fork: between fork
        // and exec only async-signal-safe calls are allowed.
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) env.emplace_back(*e);
        env.push_back(std::string(kDirVariable) + "=" + dir);
        env.push_back(std::string(kRoundVariable) + "=" + std::to_string(round));
        std::vector<char*> envp;
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string self = "/proc/self/exe";
        std::string filter = "--gtest_filter=StoreKillChild.WritesGroupsUntilKilled";
        char* argv[] = {self.data(), filter.data(), nullptr};
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child's test report would only clutter this one's.
            const int devNull = open("/dev/null", O_WRONLY);
            if (devNull >= 0) dup2(devNull, STDOUT_FILENO);
            execve(self.c_str(), argv, envp.data());
            _exit(127);
        }
        bool ready = false;
        for (int wait = 0; wait < 3000 && !ready; ++wait) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            ready = std::filesystem::exists(dir + "/ready");
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, WNOHANG), 0) << "the child ended early";
        }
        // The first round is killed at once, before anything is written.
        if (round > 0) std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs(random)));
        ASSERT_EQ(kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child was not killed";
        ASSERT_TRUE(ready) << "the child never got going";
        expectWholeGroup(dir, seen);
        if (::testing::Test::HasFatalFailure()) break;
    }
    // Most kills found groups to check.
    EXPECT_GT(seen.saves + seen.wins + seen.losses, kRounds / 2)
        << seen.saves << " saves, " << seen.wins << " wins, " << seen.losses << " losses, " << seen.empty
        << " empty";
    std::filesystem::remove_all(dir);
}

} // namespace
