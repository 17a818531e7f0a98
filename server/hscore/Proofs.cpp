#include "server/hscore/Proofs.h"

#include "replay/ReplayFile.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>

namespace hscore {

namespace {

constexpr int kStatusRefused = 600;

std::string replyJson(std::string_view state) { return "{\"replay\":\"" + std::string(state) + "\"}"; }

void logVerdict(std::string_view verdict, double seconds) {
    char when[32] = "-";
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    if (gmtime_r(&now, &utc) != nullptr) std::strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%SZ", &utc);
    char line[128];
    std::snprintf(line, sizeof line, "%s verify %.*s %.2fms\n", when, static_cast<int>(verdict.size()),
                  verdict.data(), seconds * 1000);
    std::fputs(line, stderr);
}

} // namespace

Proofs::Proofs(const Config& config, ScoreStore& store, std::unique_ptr<verify::ReplayLedger> ledger,
               Metrics& metrics, Clock clock)
    : mode_(config.verifyMode), quiet_(config.quiet), precheck_(config.verifyPrecheck), store_(store),
      ledger_(std::move(ledger)), metrics_(metrics),
      clock_(clock ? std::move(clock) : Clock([] { return static_cast<std::int64_t>(std::time(nullptr)); })),
      maxQueued_(static_cast<std::size_t>(config.verifyQueue)), workers_(verifyWorkerCount(config)),
      // A claim outlasts a verification with room to spare, so no other
      // process takes a replay this one is still running.
      leaseSeconds_(config.verifyTimeoutSeconds + 10), maxOffering_(std::max(1, workerCount(config) / 4)) {
    verify::PoolSettings settings;
    settings.program = config.verifier;
    settings.workers = workers_;
    // The queue is the ledger's; the pool holds only what it runs.
    settings.maxQueued = static_cast<std::size_t>(workers_);
    settings.limits.cpuSeconds = config.verifyCpuSeconds;
    settings.limits.memoryBytes = static_cast<std::int64_t>(config.verifyMemoryMb) << 20;
    settings.limits.wallMs = config.verifyTimeoutSeconds * 1000;
    pool_ = std::make_unique<verify::VerifierPool>(
        settings, [this](const verify::Job& job, const verify::Result& result) { judged(job, result); });
    feeder_ = std::thread([this] { feed(); });
}

Proofs::~Proofs() {
    {
        std::lock_guard lock(feedMutex_);
        stopping_ = true;
    }
    feedWake_.notify_all();
    feeder_.join();
    // Waits for the verifications running; their claims on anything else
    // run out and the next start (or another process) takes it.
    pool_.reset();
}

void Proofs::feed() {
    // Other processes' replays arrive without a wake-up: look this often.
    constexpr auto kPoll = std::chrono::milliseconds(100);
    std::unique_lock lock(feedMutex_);
    while (!stopping_) {
        const int free = workers_ - inflight_;
        bool more = false;
        if (free > 0) {
            lock.unlock();
            if (auto claimed = ledger_->claim(free, leaseSeconds_)) {
                more = static_cast<int>(claimed->size()) == free;
                const auto steadyNow = std::chrono::steady_clock::now();
                const auto systemNow = std::chrono::system_clock::now();
                for (verify::PendingReplay& p : *claimed) {
                    // The wait counts from when it was taken, by any process.
                    const auto waited =
                        systemNow - std::chrono::system_clock::time_point(std::chrono::milliseconds(p.takenMs));
                    verify::Job job{p.hash, std::move(p.replay), std::move(p.deviceId), p.score,
                                    steadyNow - std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                    std::max(waited, decltype(waited)::zero()))};
                    ++inflight_;
                    if (!pool_->offer(std::move(job))) --inflight_;
                }
            }
            lock.lock();
        }
        if (stopping_) break;
        if (more && workers_ - inflight_ > 0) continue;
        feedWake_.wait_for(lock, kPoll);
    }
}

std::string Proofs::today() const { return verify::dayOf(clock_()); }
std::string Proofs::thisWeek() const { return verify::weekOf(clock_()); }

Proofs::Reply Proofs::offer(const ReplaySubmission& offered) {
    if (++offering_ > maxOffering_) {
        --offering_;
        metrics_.refusal("verify_busy");
        return {503, "The server is busy checking games; try again later."};
    }
    const Reply reply = take(offered);
    --offering_;
    return reply;
}

Proofs::Reply Proofs::take(const ReplaySubmission& offered) {
    if (precheck_) {
        // The game's own reader, bounded in time and memory whatever the
        // bytes: a flood of junk costs a read each, not a process each.
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(offered.replay.data());
        const replay::ReadResult read = replay::decode(bytes, offered.replay.size());
        const char* why = nullptr;
        if (!read.replay) why = "Malformed replay.";
        else if (read.replay->deviceId != offered.deviceId) why = "This replay is another device's.";
        else if (read.replay->claim.score != static_cast<std::uint32_t>(offered.score)) {
            why = "This replay does not reach this score.";
        }
        if (why != nullptr) {
            metrics_.refusal("invalid_replay");
            return {kStatusRefused, why};
        }
    }
    const std::string token = store_.tokenOf(offered.deviceId);
    const Lookup current = store_.find(token);
    if (current.failed) return {kStatusRefused, "Server error, please try again later."};
    const std::int32_t best = current.standing ? current.standing->best : -1;
    const auto verified = ledger_->verifiedBests({token});
    const std::int32_t verifiedBest = verified.empty() ? -1 : verified.begin()->second;
    // Only a replay that could change a board is run: one below the best
    // on the board, or of a best verified already, changes nothing. In
    // `mark` the board's best may be this very score, sent unproven before.
    const bool changes = offered.score > verifiedBest && offered.score >= best &&
                         (mode_ == VerifyMode::mark || offered.score > best);
    if (!changes) return {200, replyJson("not_needed")};
    const std::string hash = verify::replayHash(offered.replay);
    const std::int64_t now =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    switch (ledger_->take({hash, token, offered.deviceId, offered.score, offered.replay, now}, maxQueued_)) {
    case verify::ReplayLedger::Taken::failed: return {kStatusRefused, "Server error, please try again later."};
    case verify::ReplayLedger::Taken::known: return {200, replyJson("known")};
    case verify::ReplayLedger::Taken::full:
        metrics_.refusal("verify_queue_full");
        return {503, "The server is busy checking games; try again later."};
    case verify::ReplayLedger::Taken::queued: break;
    }
    feedWake_.notify_one();
    return {200, replyJson("queued")};
}

std::optional<std::string> Proofs::unranked(const Submission& submission, const Lookup& prior) {
    if (prior.standing && submission.score <= prior.standing->best) return std::nullopt;
    switch (ledger_->stateOf(store_.tokenOf(submission.deviceId), submission.score)) {
    case verify::ReplayState::verified: return std::nullopt; // ranked already, or about to be
    case verify::ReplayState::queued:
        return "Your game is being replayed to check the score; it will be on the board in a moment.";
    case verify::ReplayState::refused: return "Your game's replay does not reach this score, so it is not ranked.";
    case verify::ReplayState::unknown: break;
    }
    return "This board ranks only scores whose game the server has replayed; this game sent no replay.";
}

void Proofs::recorded(std::string_view token, std::int32_t score, const Lookup& prior) {
    if (prior.standing && score <= prior.standing->best) return;
    (void)ledger_->enter({today(), thisWeek()}, token, score);
}

void Proofs::recordedRaises(const std::vector<std::pair<std::string, std::int32_t>>& raises) {
    if (!raises.empty()) (void)ledger_->enterMany({today(), thisWeek()}, raises);
}

void Proofs::judged(const verify::Job& job, const verify::Result& result) {
    record(job, result);
    --inflight_;
    feedWake_.notify_one();
}

void Proofs::record(const verify::Job& job, const verify::Result& result) {
    const bool ok = result.verdict == verify::Verdict::verified;
    if (ok && mode_ == VerifyMode::require) {
        // Ranked now; then the verdict is recorded, so a restart in between
        // verifies again and submits again, which changes nothing.
        const std::string token = store_.tokenOf(job.deviceId);
        const Lookup prior = store_.find(token);
        if (prior.failed || !store_.submit(job.deviceId, job.score)) {
            // Its claim runs out and it is verified again.
            std::fputs("mirrapel-hscore: a verified score could not be recorded; it is verified again later\n",
                       stderr);
            return;
        }
        if (!(prior.standing && job.score <= prior.standing->best)) {
            (void)ledger_->enter({today(), thisWeek()}, token, job.score);
        }
    }
    const std::string_view verdict = verify::verdictName(result.verdict);
    if (result.verdict == verify::Verdict::notStarted) {
        std::fputs("mirrapel-hscore: the verifier could not be run; see --verifier\n", stderr);
    }
    (void)ledger_->judge(job.key, ok, verdict);
    metrics_.verification(verdict, result.verifySeconds, result.queueSeconds);
    if (!quiet_) logVerdict(verdict, result.verifySeconds);
}

} // namespace hscore
