#pragma once
// Replays as proof of scores: which submissions need one, the queue of
// replays waiting for the verifier pool, what a verdict changes on the
// boards, and the boards of the day and the week. The score store keeps
// the all-time board as before; this adds what the replay ledger holds.
//
// Modes (Config::verifyMode): in `mark` every best is ranked as always and
// a best whose replay verified is marked; in `require` the all-time board
// holds verified bests only: a submission that would raise a best is
// ranked once its replay has verified, and until then answered with a
// status-600 text saying why.

#include "server/hscore/Config.h"
#include "server/hscore/Metrics.h"
#include "server/hscore/ScoreStore.h"
#include "server/hscore/Submission.h"
#include "server/verify/ReplayLedger.h"
#include "server/verify/VerifierPool.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <optional>
#include <string>

namespace hscore {

class Proofs {
public:
    // Seconds since the Unix epoch; the boards' days and weeks are UTC.
    using Clock = std::function<std::int64_t()>;

    // Starts the verifier pool and the thread that feeds it from the
    // ledger's queue (which may hold replays a previous run, or another
    // process, left waiting). The store and metrics must outlive this.
    Proofs(const Config& config, ScoreStore& store, std::unique_ptr<verify::ReplayLedger> ledger, Metrics& metrics,
           Clock clock = {});
    // Waits for the verifications in progress (each within its time limit).
    ~Proofs();
    Proofs(const Proofs&) = delete;
    Proofs& operator=(const Proofs&) = delete;

    // The answer to POST /hscore4/replay.
    struct Reply {
        int status = 200;
        std::string body;
    };
    [[nodiscard]] Reply offer(const ReplaySubmission& offered);

    // In `require` mode, before a submission is recorded: the refusal text
    // when the submission would raise the device's best without a verified
    // replay; nothing when it may go to the store. prior is the device's
    // standing before it.
    [[nodiscard]] std::optional<std::string> unranked(const Submission& submission, const Lookup& prior);
    // After the store recorded a submission: a best raised enters the
    // boards of today and this week.
    void recorded(std::string_view token, std::int32_t score, const Lookup& prior);
    // The same for a group the store recorded in one commit: the bests it
    // raised (token, score) enter the boards in one write.
    void recordedRaises(const std::vector<std::pair<std::string, std::int32_t>>& raises);

    // Verified bests of these tokens, for the page's marks.
    [[nodiscard]] std::map<std::string, std::int32_t> verifiedBests(const std::vector<std::string>& tokens) {
        return ledger_->verifiedBests(tokens);
    }
    [[nodiscard]] verify::ReplayLedger& ledger() { return *ledger_; }
    // The current day's and week's board names.
    [[nodiscard]] std::string today() const;
    [[nodiscard]] std::string thisWeek() const;
    // Replays waiting for a verifier, of every process; -1 when the ledger
    // failed.
    [[nodiscard]] std::int64_t waiting() { return ledger_->waiting().value_or(-1); }
    [[nodiscard]] VerifyMode mode() const { return mode_; }

private:
    [[nodiscard]] Reply take(const ReplaySubmission& offered);
    void judged(const verify::Job& job, const verify::Result& result);
    void record(const verify::Job& job, const verify::Result& result);
    // Claims waiting replays from the ledger while a verifier is free.
    void feed();

    VerifyMode mode_;
    bool quiet_;
    bool precheck_;
    ScoreStore& store_;
    std::unique_ptr<verify::ReplayLedger> ledger_;
    Metrics& metrics_;
    Clock clock_;
    std::size_t maxQueued_;
    int workers_;
    int leaseSeconds_;
    std::atomic<int> inflight_{0};
    // Requests taking a replay in at once, at most offering_: a flood of
    // replays then holds that many of the server's request threads, never
    // all of them, and the rest are answered 503 at once.
    int maxOffering_;
    std::atomic<int> offering_{0};
    std::mutex feedMutex_;
    std::condition_variable feedWake_;
    bool stopping_ = false;
    std::unique_ptr<verify::VerifierPool> pool_; // after the rest: its threads use them
    std::thread feeder_;
};

} // namespace hscore
