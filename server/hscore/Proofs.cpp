#include "server/hscore/Proofs.h"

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
    : mode_(config.verifyMode), quiet_(config.quiet), store_(store), ledger_(std::move(ledger)), metrics_(metrics),
      clock_(clock ? std::move(clock) : Clock([] { return static_cast<std::int64_t>(std::time(nullptr)); })) {
    verify::PoolSettings settings;
    settings.program = config.verifier;
    settings.workers = verifyWorkerCount(config);
    settings.maxQueued = static_cast<std::size_t>(config.verifyQueue);
    settings.limits.cpuSeconds = config.verifyCpuSeconds;
    settings.limits.memoryBytes = static_cast<std::int64_t>(config.verifyMemoryMb) << 20;
    settings.limits.wallMs = config.verifyTimeoutSeconds * 1000;
    pool_ = std::make_unique<verify::VerifierPool>(
        settings, [this](const verify::Job& job, const verify::Result& result) { judged(job, result); });
    // What a stopped or killed run left waiting is verified now; what does
    // not fit in the queue stays in the ledger for the next start.
    if (auto waiting = ledger_->pending()) {
        for (verify::PendingReplay& p : *waiting) {
            if (!pool_->offer({p.hash, std::move(p.replay), std::move(p.deviceId), p.score, {}})) break;
        }
    }
}

Proofs::~Proofs() { pool_.reset(); }

std::string Proofs::today() const { return verify::dayOf(clock_()); }
std::string Proofs::thisWeek() const { return verify::weekOf(clock_()); }

Proofs::Reply Proofs::offer(const ReplaySubmission& replay) {
    const std::string token = store_.tokenOf(replay.deviceId);
    const Lookup current = store_.find(token);
    if (current.failed) return {kStatusRefused, "Server error, please try again later."};
    const std::int32_t best = current.standing ? current.standing->best : -1;
    const auto verified = ledger_->verifiedBests({token});
    const std::int32_t verifiedBest = verified.empty() ? -1 : verified.begin()->second;
    // Only a replay that could change a board is run: one below the best
    // on the board, or of a best verified already, changes nothing. In
    // `mark` the board's best may be this very score, sent unproven before.
    const bool changes =
        replay.score > verifiedBest && replay.score >= best && (mode_ == VerifyMode::mark || replay.score > best);
    if (!changes) return {200, replyJson("not_needed")};
    const std::string hash = verify::replayHash(replay.replay);
    switch (ledger_->take({hash, token, replay.deviceId, replay.score, replay.replay})) {
    case verify::ReplayLedger::Taken::failed: return {kStatusRefused, "Server error, please try again later."};
    case verify::ReplayLedger::Taken::known: return {200, replyJson("known")};
    case verify::ReplayLedger::Taken::queued: break;
    }
    if (!pool_->offer({hash, replay.replay, replay.deviceId, replay.score, {}})) {
        (void)ledger_->forget(hash);
        metrics_.refusal("verify_queue_full");
        return {503, "The server is busy checking games; try again later."};
    }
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
    const auto verified = ledger_->verifiedBests({std::string(token)});
    const bool proven = !verified.empty() && verified.begin()->second == score;
    (void)ledger_->enter({today(), thisWeek()}, token, score, proven);
}

void Proofs::judged(const verify::Job& job, const verify::Result& result) {
    const bool ok = result.verdict == verify::Verdict::verified;
    if (ok && mode_ == VerifyMode::require) {
        // Ranked now; then the verdict is recorded, so a restart in between
        // verifies again and submits again, which changes nothing.
        const std::string token = store_.tokenOf(job.deviceId);
        const Lookup prior = store_.find(token);
        if (prior.failed || !store_.submit(job.deviceId, job.score)) {
            std::fputs("mirrapel-hscore: a verified score could not be recorded; it is verified again at the next "
                       "start\n",
                       stderr);
            return;
        }
        if (!(prior.standing && job.score <= prior.standing->best)) {
            (void)ledger_->enter({today(), thisWeek()}, token, job.score, true);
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
