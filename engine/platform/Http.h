#pragma once
// HTTP over libcurl. Transfers run on a worker thread; the completion runs on
// the main thread (through MainQueue) in a later frame. Connect and total
// time-outs keep a dead server from ever hanging the game; a body larger than
// the cap fails the transfer.

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace eng {

struct HttpResponse {
    /// The exchange completed and a status code came back (whatever the code).
    bool succeeded = false;
    long statusCode = 0;
    std::string body;
    std::string error; ///< why it failed, for the log
};

struct HttpRequest {
    enum class Method { Get, Post } method = Method::Get;
    std::string url;
    std::vector<std::string> headers; ///< "Name: value"
    std::string body;
    /// Runs on the main thread. Capture weak handles: the sender may be gone.
    std::function<void(const HttpResponse&)> onDone;
};

struct HttpLimits {
    long connectTimeoutMs = 3000;
    long totalTimeoutMs = 8000;
    std::size_t maxBodyBytes = 1 << 20;
};

class HttpClient {
public:
    /// Made by the engine context; answers go to the current main-thread queue.
    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    /// The engine context's client.
    static HttpClient& shared();
    void setLimits(HttpLimits limits);
    [[nodiscard]] HttpLimits limits() const;
    /// Queues the request; returns at once.
    void send(HttpRequest request);
    /// Requests sent whose completion has not run yet.
    [[nodiscard]] std::size_t inFlight() const;
    /// Joins the worker; pending completions are dropped.
    void shutdown();

    /// "a b&c" -> "a%20b%26c" (form-value encoding, RFC 3986 unreserved kept).
    static std::string percentEncode(const std::string& value);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace eng
