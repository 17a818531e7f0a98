#pragma once
// An HTTP/1.1 server that slow or idle clients cannot stall: one thread
// reads requests and writes answers for every connection (epoll, no
// blocking I/O), a pool of workers only runs handlers on requests that have
// fully arrived. Each request's head and body must arrive within their time
// limits, connections are capped in total and per client address (the
// excess is answered 503 at once), and stop() finishes the requests already
// read within a bounded time. Optionally TLS (OpenSSL): the loop reads and
// writes it, and handshakes run on threads of their own (TlsHandshakes.h).

#include "server/http/HttpMessage.h"

#include <sys/socket.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace http {

struct ServerImpl; // HttpServer's insides

struct Limits {
    int headTimeoutMs = 5000;  // from waiting for a request to the end of its head
    int bodyTimeoutMs = 10000; // the body after its head, and again writing the answer
    int maxConnections = 10000;
    int maxPerAddress = 64; // IPv6 clients count by their /64
    int workers = 4;
    std::size_t maxBodyBytes = 4096;
    int backlog = 4096;     // the kernel clamps it to net.core.somaxconn
    int stopGraceMs = 3000; // how long stop() waits for answers in progress
    // After events, the loop looks again without sleeping for this long
    // before it waits: a reply its own handler awaits, or a client's next
    // request, often comes sooner than a sleeping thread wakes. An idle
    // loop still sleeps.
    int spinMicros = 0;
    // TLS handshakes run on tlsThreads threads of their own. One client
    // address has at most handshakesPerAddress of them there at a time, all
    // addresses together handshakesInFlight; the others wait, addresses
    // taking turns. A handshake must end within headTimeoutMs of connecting.
    int tlsThreads = 2;
    int handshakesPerAddress = 2;
    int handshakesInFlight = 64;
};

// Why the server itself ended or refused a connection.
enum class Refusal {
    connectionsTotal,
    connectionsPerAddress,
    headTimeout,
    bodyTimeout,
    writeTimeout,
    malformed,
};
[[nodiscard]] std::string_view refusalName(Refusal reason);

// The key a client address counts by, for the connection caps and the rate
// limits: IPv4 as is, an IPv4-mapped IPv6 address as that IPv4 address, any
// other IPv6 address by its /64 ("2001:db8:1:2::/64"), since one IPv6 host
// may use every address of its prefix.
[[nodiscard]] std::string addressKey(const sockaddr_storage& address);

struct TlsFiles {
    std::string certificate; // PEM, the chain
    std::string key;         // PEM
};

// Runs on a worker thread, once per request. A request whose declared body
// exceeds maxBodyBytes arrives with bodyTooLarge set and no body; its
// answer closes the connection.
using Handler = std::function<Response(const Request&)>;
using RefusalObserver = std::function<void(Refusal)>;

// Names a request the loop handler kept (LoopAnswer::held), so that any
// thread can answer it later with HttpServer::answerHeld.
struct Ticket {
    ServerImpl* server = nullptr;
    std::uint64_t connection = 0;
    bool keepAlive = true;
    bool head = false; // a HEAD request: the answer goes without its body
};

// Optional, runs on the event loop thread for each request before a worker
// gets it, and must never block: it may answer at once, sparing the request
// two hand-offs between threads, or pass the rest of its work to a worker
// (later), or keep the request to answer it itself (held: it took the
// ticket and answers it exactly once), or none of these, and the Handler
// runs on a worker as without it.
struct LoopAnswer {
    std::optional<Response> now;
    std::function<Response()> later;
    bool held = false;
};
using LoopHandler = std::function<LoopAnswer(const Request&, const Ticket&)>;
// Optional, runs on the event loop thread after each turn (the requests of
// one wait for events handled), so that what the loop handler kept from
// them can go on together.
using TurnEnd = std::function<void()>;

class HttpServer {
public:
    // Binds host:port (0: a free port) and starts serving; null with error
    // set when the address cannot be bound or the TLS files not loaded.
    [[nodiscard]] static std::unique_ptr<HttpServer> start(const std::string& host, int port, const Limits& limits,
                                                           Handler handler, RefusalObserver observer,
                                                           const std::optional<TlsFiles>& tls, std::string& error,
                                                           LoopHandler onLoop = {}, TurnEnd turnEnd = {});
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    [[nodiscard]] int port() const;
    [[nodiscard]] std::int64_t openConnections() const;
    // Stops accepting, drops connections whose request has not fully
    // arrived, lets handlers in progress answer (up to stopGraceMs), then
    // returns. Safe to call twice.
    void stop();

    // Answers held requests (see LoopAnswer), from any thread, all of them
    // with one wake of the loop; on the loop's own thread, without a wake,
    // before its next wait. Tickets of one server only; valid until it is
    // destroyed (after stop(), an answer simply finds no connection).
    static void answerHeld(std::vector<std::pair<Ticket, Response>> answers);

    // On the loop's thread only (a loop handler, or a watch's own call):
    // the loop calls ready with the events whenever fd reports any of
    // events (EPOLLIN, EPOLLOUT), beside its connections, so that a loop
    // handler can wait for something of its own (a database's socket)
    // without blocking. Another call for the same fd changes the events or
    // the call; events 0 ends the watch. The fd stays the caller's, and
    // must be unwatched before it is closed. The server is the ticket's.
    static void watch(const Ticket& server, int fd, std::uint32_t events, std::function<void(std::uint32_t)> ready);

    using Impl = ServerImpl;

private:
    explicit HttpServer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

} // namespace http
