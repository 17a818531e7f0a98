#pragma once
// TLS handshakes on threads of their own. A server handshake costs a key
// exchange and a signature, a millisecond or more of CPU each; on the event
// loop, one client sending ClientHellos would make everyone else wait for
// them. The loop hands a connection's SSL over when its socket is ready and
// takes it back with the outcome; it decides who goes next (HttpServer.cpp).

#include <openssl/ssl.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace http {

class TlsHandshakes {
public:
    using Clock = std::chrono::steady_clock;
    enum class Outcome {
        done,      // established
        wantRead,  // needs more from the client
        wantWrite, // needs the socket writable
        failed,    // not TLS, refused by OpenSSL, or the pool is stopping
        late,      // the deadline passed while it waited for a thread
    };
    struct Result {
        std::uint64_t id;
        Outcome outcome;
    };

    // threads at least 1; wake is called (on a pool thread) after each result.
    TlsHandshakes(int threads, std::function<void()> wake);
    // Stops and joins the threads.
    ~TlsHandshakes();
    TlsHandshakes(const TlsHandshakes&) = delete;
    TlsHandshakes& operator=(const TlsHandshakes&) = delete;

    // Runs one step of ssl's handshake (until it needs the socket again) on
    // a pool thread. ssl is the pool's until its result has been taken.
    void push(std::uint64_t id, SSL* ssl, Clock::time_point deadline);
    // The results since the last call.
    [[nodiscard]] std::vector<Result> take();
    // What is still queued ends as failed without work; threads then end.
    void stop();

private:
    struct Job {
        std::uint64_t id;
        SSL* ssl;
        Clock::time_point deadline;
    };
    void run();

    std::function<void()> wake_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<Job> jobs_;
    std::vector<Result> results_;
    std::atomic<bool> stopping_{false};
    std::vector<std::thread> threads_;
};

} // namespace http
