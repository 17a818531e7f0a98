#pragma once
// A loopback HTTP server for one exchange: it reads one request whole, waits
// if told to, sends a fixed answer and closes. The answer is either a status
// with a JSON body or raw bytes, for answers no well-behaved HTTP library
// would send (a body cut short of its announced length).

#include <chrono>
#include <mutex>
#include <string>
#include <thread>

class OneShotHttpServer {
public:
    /// Bytes sent as they are, status line and headers included.
    struct RawAnswer {
        std::string bytes;
    };

    /// Answers with `status` and `jsonBody` after holding it back for `delay`.
    OneShotHttpServer(int status, const std::string& jsonBody, std::chrono::milliseconds delay = {});
    /// Answers with `answer` as soon as the request is in.
    explicit OneShotHttpServer(RawAnswer answer);
    /// Stops listening and waits for the exchange (if any) to end.
    ~OneShotHttpServer();
    OneShotHttpServer(const OneShotHttpServer&) = delete;
    OneShotHttpServer& operator=(const OneShotHttpServer&) = delete;

    /// False when no loopback port could be opened.
    [[nodiscard]] bool ok() const { return port_ != 0; }
    /// The highscore submit address on this server.
    [[nodiscard]] std::string url() const;
    /// The body of the request served, empty before.
    [[nodiscard]] std::string requestBody() const;

private:
    OneShotHttpServer(std::string answer, std::chrono::milliseconds delay);
    void serveOnce();

    std::string answer_;
    std::chrono::milliseconds delay_;
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::string requestBody_;
};
