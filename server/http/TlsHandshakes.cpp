/*
 * Runs TLS handshake steps on a pool of threads and decides whose handshake enters it next. push
 * queues a step, a pool thread runs it and stores the outcome, and the wake callback tells the
 * owner to collect with take. One mutex guards both queues, while HandshakeTurns has no lock. Each
 * id that next hands out needs one returned call with the same address, or its slot stays taken.
 */
#include "server/http/TlsHandshakes.h"

#include <openssl/err.h>

#include <algorithm>

namespace http {

TlsHandshakes::TlsHandshakes(int threads, std::function<void()> wake) : wake_(std::move(wake)) {
    for (int i = 0; i < std::max(1, threads); ++i) threads_.emplace_back([this] { run(); });
}

TlsHandshakes::~TlsHandshakes() {
    stop();
    for (std::thread& t : threads_) t.join();
}

void TlsHandshakes::push(std::uint64_t id, SSL* ssl, Clock::time_point deadline) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(Job{id, ssl, deadline});
    }
    ready_.notify_one();
}

std::vector<TlsHandshakes::Result> TlsHandshakes::take() {
    std::vector<Result> out;
    std::lock_guard lock(mutex_);
    out.swap(results_);
    return out;
}

void TlsHandshakes::stop() {
    stopping_.store(true);
    ready_.notify_all();
}

void TlsHandshakes::run() {
    for (;;) {
        Job job{};
        {
            std::unique_lock lock(mutex_);
            ready_.wait(lock, [this] { return stopping_.load() || !jobs_.empty(); });
            // Empty here means stopping, so threads end only once the queue is drained and each
            // job taken gets a result.
            if (jobs_.empty()) return;
            job = jobs_.front();
            jobs_.pop_front();
        }
        Outcome outcome = Outcome::failed;
        if (stopping_.load()) {
            outcome = Outcome::failed;
        } else if (Clock::now() >= job.deadline) {
            outcome = Outcome::late;
        } else {
            // OpenSSL's error queue is per thread: clear it around the call.
            ERR_clear_error();
            // Runs without the mutex, so other threads can take jobs and push does not wait for
            // the cryptography.
            const int r = SSL_do_handshake(job.ssl);
            if (r == 1) {
                outcome = Outcome::done;
            } else {
                switch (SSL_get_error(job.ssl, r)) {
                case SSL_ERROR_WANT_READ: outcome = Outcome::wantRead; break;
                case SSL_ERROR_WANT_WRITE: outcome = Outcome::wantWrite; break;
                default: outcome = Outcome::failed; break;
                }
            }
            ERR_clear_error();
        }
        {
            std::lock_guard lock(mutex_);
            results_.push_back(Result{job.id, outcome});
        }
        // The result is stored before the wake, so a take that the wake prompts finds it.
        wake_();
    }
}

HandshakeTurns::HandshakeTurns(int perAddress, int inFlight)
    : perAddress_(std::max(1, perAddress)), inFlight_(std::max(1, inFlight)) {}

void HandshakeTurns::list(const std::string& name, Address& address) {
    // An address stands in turns_ at most once, however many of its handshakes wait.
    if (address.listed || address.waiting.empty() || address.inPool >= perAddress_) return;
    address.listed = true;
    turns_.push_back(name);
}

void HandshakeTurns::wait(std::uint64_t id, const std::string& address) {
    Address& a = addresses_[address];
    a.waiting.push_back(id);
    list(address, a);
}

// With perAddress 2, A waiting with 1, 2, 3 and then B with 4, calls give 1, 4, 2, then nullopt;
// after returned(A) comes 3.
std::optional<std::uint64_t> HandshakeTurns::next(const std::function<bool(std::uint64_t)>& waiting) {
    while (inPool_ < inFlight_ && !turns_.empty()) {
        const std::string name = std::move(turns_.front());
        turns_.pop_front();
        const auto it = addresses_.find(name);
        if (it == addresses_.end()) continue;
        Address& a = it->second;
        a.listed = false;
        std::optional<std::uint64_t> picked;
        while (!a.waiting.empty() && !picked) {
            const std::uint64_t id = a.waiting.front();
            a.waiting.pop_front();
            if (waiting(id)) picked = id;
        }
        if (picked) {
            ++a.inPool;
            ++inPool_;
        }
        // Back to the end of the line, behind every other address.
        list(name, a);
        // Erased only when list cannot have queued the name; otherwise the map would keep an entry
        // for every address seen.
        if (a.waiting.empty() && a.inPool == 0) addresses_.erase(it);
        if (picked) return picked;
    }
    return std::nullopt;
}

void HandshakeTurns::returned(const std::string& address) {
    --inPool_;
    const auto it = addresses_.find(address);
    if (it == addresses_.end()) return;
    Address& a = it->second;
    --a.inPool;
    // A freed slot may put an address that was at its cap back in line.
    list(address, a);
    if (a.waiting.empty() && a.inPool == 0) addresses_.erase(it);
}

} // namespace http
