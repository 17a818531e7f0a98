#pragma once
// A fixed number of threads, each running one verifier process at a time
// (VerifierRun.h), fed from a bounded queue. The HTTP workers only hand
// jobs in; a full queue refuses the job at once rather than letting a
// flood of replays grow memory or delay every answer. What the verifier
// says is compared here with what the submission claims.

#include "server/verify/VerifierRun.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace verify {

// The server's verdict on a replay.
enum class Verdict {
    verified,     // consistent, and reaches the claimed score on the claimed device
    wrongScore,   // consistent, but ends on another score than claimed
    wrongDevice,  // consistent, but recorded on another device
    inconsistent, // does not end in the state it claims (edited)
    unreadable,   // truncated, damaged, another version
    crashed,      // the verifier died on it
    overLimit,    // it ran out of CPU time, wall time or output
    notStarted,   // the verifier could not be run (a server fault)
};
[[nodiscard]] std::string_view verdictName(Verdict verdict);

struct Job {
    std::string key;                                // the caller's, given back with the result
    std::string replay;                             // the replay file's bytes
    std::string deviceId;                           // the submitting device
    std::int32_t score = 0;                         // the score it claims
    std::chrono::steady_clock::time_point queued{}; // when it began to wait; unset: when offered
};

struct Result {
    Verdict verdict = Verdict::notStarted;
    double queueSeconds = 0;  // from offered to started
    double verifySeconds = 0; // the verifier's wall time
    double cpuSeconds = 0;
};

struct PoolSettings {
    std::string program; // the verifier: the game's executable
    int workers = 1;     // verifier processes at once
    std::size_t maxQueued = 1000;
    VerifierLimits limits;
};

class VerifierPool {
public:
    // Runs on a pool thread once per job, in the order they finish.
    using Sink = std::function<void(const Job&, const Result&)>;

    VerifierPool(PoolSettings settings, Sink sink);
    // Lets the jobs in progress finish (each within its wall-time limit);
    // the queued ones are dropped, as the caller keeps them (see
    // ReplayLedger) to offer again after a restart.
    ~VerifierPool();
    VerifierPool(const VerifierPool&) = delete;
    VerifierPool& operator=(const VerifierPool&) = delete;

    // Queues job; false when the queue holds maxQueued already.
    [[nodiscard]] bool offer(Job job);
    [[nodiscard]] std::size_t queued() const;

    // The verdict of one run against the claim; for the pool and its tests.
    [[nodiscard]] static Verdict judge(const RunOutcome& outcome, const Job& job);

private:
    void work();

    PoolSettings settings_;
    Sink sink_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> queue_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

} // namespace verify
