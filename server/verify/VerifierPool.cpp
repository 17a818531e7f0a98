/*
 * Carries each job from offer() through a bounded first-in, first-out queue to a worker thread,
 * which runs the verifier on it, has judge() weigh the outcome against the claim and hands the
 * result to the sink. The mutex guards the queue and the stop flag only; verifier runs and sink
 * calls happen outside it. With several workers the sink can therefore be entered by more than one
 * thread at once.
 */
#include "server/verify/VerifierPool.h"

namespace verify {

std::string_view verdictName(Verdict verdict) {
    switch (verdict) {
    case Verdict::verified: return "verified";
    case Verdict::wrongScore: return "wrong_score";
    case Verdict::wrongDevice: return "wrong_device";
    case Verdict::inconsistent: return "inconsistent";
    case Verdict::unreadable: return "unreadable";
    case Verdict::crashed: return "crashed";
    case Verdict::overLimit: return "over_limit";
    case Verdict::notStarted: return "not_started";
    }
    return "not_started";
}

VerifierPool::VerifierPool(PoolSettings settings, Sink sink)
    : settings_(std::move(settings)), sink_(std::move(sink)) {
    // Started in the body, once every member exists, since work() uses the mutex and queue
    // immediately.
    for (int i = 0; i < settings_.workers; ++i) threads_.emplace_back([this] { work(); });
}

VerifierPool::~VerifierPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        queue_.clear();
    }
    // All of them: an idle worker left asleep would block its join forever.
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
}

bool VerifierPool::offer(Job job) {
    {
        std::lock_guard lock(mutex_);
        // Running jobs have left the queue and don't count: with maxQueued 1000 and 2 workers, up
        // to 1002 jobs can be held.
        if (stopping_ || queue_.size() >= settings_.maxQueued) return false;
        // A time the caller set is kept, so queueSeconds then covers the wait before this offer
        // too.
        if (job.queued == std::chrono::steady_clock::time_point{}) job.queued = std::chrono::steady_clock::now();
        queue_.push_back(std::move(job));
    }
    wake_.notify_one();
    return true;
}

std::size_t VerifierPool::queued() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

Verdict VerifierPool::judge(const RunOutcome& outcome, const Job& job) {
    switch (outcome.verdict) {
    case RunVerdict::consistent: break;
    case RunVerdict::inconsistent: return Verdict::inconsistent;
    case RunVerdict::unreadable: return Verdict::unreadable;
    case RunVerdict::crashed: return Verdict::crashed;
    case RunVerdict::overLimit: return Verdict::overLimit;
    case RunVerdict::notStarted: return Verdict::notStarted;
    }
    // The device first: a stolen replay is refused for what it is, whatever
    // its score.
    if (outcome.device != job.deviceId) return Verdict::wrongDevice;
    if (outcome.score != job.score) return Verdict::wrongScore;
    return Verdict::verified;
}

void VerifierPool::work() {
    while (true) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            // Tested before the queue is touched, as the destructor empties it and front() would
            // then be invalid.
            if (stopping_) return;
            job = std::move(queue_.front());
            queue_.pop_front();
        }
        Result result;
        result.queueSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - job.queued).count();
        const RunOutcome outcome = runVerifier(settings_.program, job.replay, settings_.limits);
        result.verdict = judge(outcome, job);
        result.verifySeconds = outcome.wallSeconds;
        result.cpuSeconds = outcome.cpuSeconds;
        // No lock is held here, so the sink may call offer() or queued() without deadlock.
        sink_(job, result);
    }
}

} // namespace verify
