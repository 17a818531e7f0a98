// The fence around a verifier process: whatever the verifier does, the
// server gets an outcome in bounded time and the verifier reaches nothing.

#include "server/verify/VerifierPool.h"
#include "server/verify/VerifierRun.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace verify {
namespace {

const std::string kHostile = MIRRAPEL_HOSTILE_VERIFIER;

VerifierLimits quickLimits() {
    VerifierLimits limits;
    limits.cpuSeconds = 1;
    limits.wallMs = 1500;
    // A sanitizer build reserves terabytes of address space for its shadow.
#if defined(__SANITIZE_ADDRESS__)
    limits.memoryBytes = 0;
#else
    limits.memoryBytes = 256LL << 20;
#endif
    return limits;
}

RunOutcome run(const std::string& replay) { return runVerifier(kHostile, replay, quickLimits()); }

TEST(VerifierRun, ReadsTheAnswerAndTheExitStatus) {
    struct Case {
        const char* replay;
        RunVerdict verdict;
        std::int64_t score;
    };
    const Case cases[] = {
        {"answer {\"score\":3690,\"level\":2,\"device\":\"d1\",\"hash\":\"ab\",\"verdict\":\"ok\"} 0",
         RunVerdict::consistent, 3690},
        {"answer {\"score\":3690,\"verdict\":\"mismatch\"} 2", RunVerdict::inconsistent, 3690},
        {"answer {\"verdict\":\"unreadable\"} 1", RunVerdict::unreadable, -1},
        // Status 0 without a JSON line, or with another status, is no answer.
        {"answer not-json 0", RunVerdict::crashed, -1},
        {"answer {\"score\":1} 5", RunVerdict::crashed, 1},
        {"silent", RunVerdict::crashed, -1},
    };
    for (const Case& c : cases) {
        const RunOutcome out = run(c.replay);
        EXPECT_EQ(out.verdict, c.verdict) << c.replay;
        EXPECT_EQ(out.score, c.score) << c.replay;
    }
    const RunOutcome out = run(cases[0].replay);
    EXPECT_EQ(out.device, "d1");
    EXPECT_EQ(out.hash, "ab");
    EXPECT_EQ(out.level, 2);
}

TEST(VerifierRun, ABadVerifierIsARefusalWithinItsLimits) {
    struct Case {
        const char* replay;
        RunVerdict verdict;
    };
    const Case cases[] = {
        {"crash", RunVerdict::crashed},
        {"hang", RunVerdict::overLimit},  // the wall-time limit
        {"spin", RunVerdict::overLimit},  // the CPU-time limit
        {"flood", RunVerdict::overLimit}, // the answer's size
#if !defined(__SANITIZE_ADDRESS__)
        {"hog", RunVerdict::crashed}, // out of address space: its allocation fails
#endif
    };
    for (const Case& c : cases) {
        const auto started = std::chrono::steady_clock::now();
        const RunOutcome out = run(c.replay);
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        EXPECT_EQ(out.verdict, c.verdict) << c.replay;
        // Bounded by the wall-time limit (1.5 s) with room for a loaded machine.
        EXPECT_LT(took, 4.0) << c.replay;
    }
    EXPECT_EQ(runVerifier("/nonexistent/verifier", "x", quickLimits()).verdict, RunVerdict::notStarted);
}

TEST(VerifierRun, RunsBelowTheServerEvenWhenTheServerIsNice) {
    // In a child of its own, since a process cannot take back a niceness it
    // gave up; an exit status of 0 says every step ran as expected.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int step = 1;
        for (const int asked : {0, 5, 15, 19}) {
            errno = 0;
            const int before = getpriority(PRIO_PROCESS, 0);
            if (errno != 0) _exit(100);
            const int niceness = std::max(before, asked);
            if (setpriority(PRIO_PROCESS, 0, niceness) != 0) _exit(101);
            const RunOutcome out = run("nice");
            if (out.verdict != RunVerdict::consistent || out.score != std::max(10, niceness)) _exit(step);
            ++step;
        }
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "step that failed (100+: the test's own calls)";
}

TEST(VerifierRun, TheVerifierReachesNoNetworkFileOrProcess) {
    TempDir dir;
    // Writable by anyone, so that only the fence can stop the verifier.
    const std::filesystem::path open = std::filesystem::path(dir.path()) / "open";
    std::filesystem::create_directory(open);
    chmod(open.c_str(), 0777);
    const std::filesystem::path victim = open / "victim";
    std::ofstream(victim) << "keep me\n";
    chmod(victim.c_str(), 0666);

    const pid_t sleeper = fork();
    if (sleeper == 0) {
        pause();
        _exit(0);
    }
    ASSERT_GT(sleeper, 0);

    const std::string probes[] = {
        "socket",
        "write " + (open / "new").string(),
        "truncate " + victim.string(),
        "kill " + std::to_string(sleeper),
        "fork",
    };
    for (const std::string& probe : probes) {
        const RunOutcome out = run(probe);
        EXPECT_FALSE(out.answered) << probe << " got through";
        EXPECT_EQ(out.verdict, RunVerdict::unreadable) << probe;
    }
    EXPECT_FALSE(std::filesystem::exists(open / "new"));
    std::ifstream in(victim);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "keep me");
    EXPECT_EQ(waitpid(sleeper, nullptr, WNOHANG), 0) << "the verifier killed another process";
    kill(sleeper, SIGKILL);
    waitpid(sleeper, nullptr, 0);
}

TEST(VerifierPool, JudgesTheClaimAndRefusesBeyondItsQueue) {
    PoolSettings settings;
    settings.program = kHostile;
    settings.workers = 2;
    settings.maxQueued = 4;
    settings.limits = quickLimits();
    std::mutex mutex;
    std::map<std::string, Verdict> verdicts;
    std::atomic<int> done{0};
    {
        VerifierPool pool(settings, [&](const Job& job, const Result& result) {
            std::lock_guard lock(mutex);
            verdicts[job.key] = result.verdict;
            ++done;
        });
        const std::string good = "answer {\"score\":500,\"device\":\"dev-a\"} 0";
        EXPECT_TRUE(pool.offer({"1", good, "dev-a", 500, {}}));
        EXPECT_TRUE(pool.offer({"2", good, "dev-a", 501, {}}));
        EXPECT_TRUE(pool.offer({"3", good, "dev-b", 500, {}}));
        EXPECT_TRUE(pool.offer({"4", "answer {\"score\":500,\"device\":\"dev-a\"} 2", "dev-a", 500, {}}));
        for (int i = 0; i < 100 && done < 4; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // Hangs hold both workers, four more wait, the rest are refused.
        int accepted = 0;
        for (int i = 0; i < 8; ++i)
            accepted += pool.offer({"hang" + std::to_string(i), "hang", "dev-a", 1, {}}) ? 1 : 0;
        EXPECT_GE(accepted, 4);
        EXPECT_LE(accepted, 6);
    }
    EXPECT_EQ(verdicts["1"], Verdict::verified);
    EXPECT_EQ(verdicts["2"], Verdict::wrongScore);
    EXPECT_EQ(verdicts["3"], Verdict::wrongDevice);
    EXPECT_EQ(verdicts["4"], Verdict::inconsistent);
}

} // namespace
} // namespace verify
