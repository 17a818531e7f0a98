#pragma once
// TLS handshakes on threads of their own. A server handshake costs a key
// exchange and a signature, a millisecond or more of CPU each; on the event
// loop, one client sending ClientHellos would make everyone else wait for
// them. The loop hands a connection's SSL over when its socket is ready and
// takes it back with the outcome; HandshakeTurns decides who goes next.

#include <openssl/ssl.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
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

// Which waiting handshake goes to the pool next: one client address has at
// most perAddress there at a time and all addresses together inFlight, and
// the addresses with handshakes waiting take turns, so a flood from one
// address delays another's handshake by about perAddress handshakes. Loop
// thread only; each call is O(1) but for skipping ended connections.
class HandshakeTurns {
public:
    HandshakeTurns(int perAddress, int inFlight);

    // The handshake of connection id, from address, waits for its turn.
    void wait(std::uint64_t id, const std::string& address);
    // The next one to hand to the pool, counted as in it from now on;
    // nullopt when the pool is full or none waits. waiting(id) tells whether
    // a connection still waits: one that ended meanwhile is passed over.
    [[nodiscard]] std::optional<std::uint64_t> next(const std::function<bool(std::uint64_t)>& waiting);
    // One of address's handshakes came back from the pool.
    void returned(const std::string& address);

private:
    struct Address {
        int inPool = 0;
        bool listed = false;               // in turns_
        std::deque<std::uint64_t> waiting; // in arrival order; some may have ended
    };
    void list(const std::string& name, Address& address);

    int perAddress_;
    int inFlight_;
    int inPool_ = 0;
    std::unordered_map<std::string, Address> addresses_;
    std::deque<std::string> turns_; // addresses with one waiting and room in the pool
};

} // namespace http
