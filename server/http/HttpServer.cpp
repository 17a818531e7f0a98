#include "server/http/HttpServer.h"

#include "server/http/TlsHandshakes.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <iterator>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace http {

// The switch has no default, so compilers that check enum switches can point out a new reason
// without a name.
std::string_view refusalName(Refusal reason) {
    switch (reason) {
    case Refusal::connectionsTotal: return "connections_total";
    case Refusal::connectionsPerAddress: return "connections_per_address";
    case Refusal::headTimeout: return "head_timeout";
    case Refusal::bodyTimeout: return "body_timeout";
    case Refusal::writeTimeout: return "write_timeout";
    case Refusal::malformed: return "malformed_request";
    }
    return "unknown";
}

std::string addressKey(const sockaddr_storage& addr) {
    char text[INET6_ADDRSTRLEN] = "?";
    if (addr.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(addr);
        inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
        return text;
    }
    if (addr.ss_family == AF_INET6) {
        auto v6 = reinterpret_cast<const sockaddr_in6&>(addr).sin6_addr;
        if (IN6_IS_ADDR_V4MAPPED(&v6)) {
            in_addr v4{};
            std::memcpy(&v4, v6.s6_addr + 12, 4);
            inet_ntop(AF_INET, &v4, text, sizeof text);
            return text;
        }
        std::memset(v6.s6_addr + 8, 0, 8);
        inet_ntop(AF_INET6, &v6, text, sizeof text);
        return std::string(text) + "/64";
    }
    return text;
}

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint64_t kListenerId = 0;
constexpr std::uint64_t kWakeId = 1;
// A closing connection is drained this long, so that the client reads our
// answer instead of a reset caused by its own unread bytes.
constexpr auto kLingerTime = std::chrono::seconds(2);
constexpr std::size_t kLingerDrainBytes = 8 * 1024 * 1024;
constexpr std::size_t kMaxLingering = 1024;
constexpr auto kSweepEvery = std::chrono::milliseconds(50);
// While requests it dispatched are unanswered, the loop polls instead of
// sleeping for up to this long after its last event: an answer or the next
// request then finds it awake, sparing the wake of a sleeping thread. An
// idle server sleeps.
constexpr auto kLoopSpin = std::chrono::microseconds(100);
constexpr int kAcceptsPerTurn = 64;

// Sent before any request is read, so it is a ready-made text. Content-Length must follow the
// wording: 36 characters and the newline make 37.
const std::string kBusyAnswer =
    "HTTP/1.1 503 Service Unavailable\r\nContent-Type: text/plain; charset=utf-8\r\nRetry-After: 5\r\n"
    "Content-Length: 37\r\nConnection: close\r\n\r\nServer busy, please try again later.\n";

struct SslCtxFree {
    void operator()(SSL_CTX* ctx) const { SSL_CTX_free(ctx); }
};

// Reports the oldest queued error and clears the rest, so that none is blamed on a later call.
std::string opensslError() {
    const unsigned long code = ERR_get_error();
    char text[256] = "unknown error";
    if (code != 0) ERR_error_string_n(code, text, sizeof text);
    ERR_clear_error();
    return text;
}

std::string_view refusalText(HeadError error) {
    switch (error) {
    case HeadError::tooLarge: return "Request head too large.\n";
    case HeadError::versionNotSupported: return "HTTP version not supported.\n";
    case HeadError::expectationFailed: return "Expectation not supported.\n";
    case HeadError::notImplemented: return "Not implemented.\n";
    case HeadError::malformed:
    case HeadError::none: break;
    }
    return "Malformed request.\n";
}

enum class State {
    handshake, // TLS not yet established
    head,
    body,
    busy,
    writing,
    linger,
};

struct Conn {
    std::uint64_t id = 0;
    int fd = -1;
    SSL* ssl = nullptr;
    std::string peer;
    State state = State::head;
    std::string in;
    HeadScanner scanner; // where the head in `in` ends, found as it arrives
    bool eof = false;    // the client has shut its side: what is in `in` is all
    std::string out;
    std::size_t outOffset = 0;
    Clock::time_point deadline;
    Request request;
    bool keepAlive = true;
    std::uint32_t watching = 0; // epoll events registered
    bool registered = false;    // in the epoll set at all
    std::size_t drained = 0;
    bool handed = false;  // the handshake pool holds its SSL: it must not be closed
    bool waiting = false; // waits for its turn at the handshake pool
};

struct Job {
    std::uint64_t id;
    Request request;
    std::function<Response()> later; // the loop handler's rest, when it left one
};
// The head of a GET's answer, without the body.
bool isHead(const Request& request) { return request.method == "HEAD"; }
struct Done {
    std::uint64_t id;
    std::string bytes;
    bool keepAlive;
};

enum class Io { progress, wait, eof, closed };

} // namespace

struct ServerImpl {
    Limits limits;
    Handler handler;
    LoopHandler onLoop;
    TurnEnd turnEnd;
    RefusalObserver observer;
    std::unique_ptr<SSL_CTX, SslCtxFree> ssl;
    int listener = -1;
    int epoll = -1;
    int wake = -1;
    int spare = -1; // held back for accepting and closing when out of descriptors
    int port = 0;

    std::unordered_map<std::uint64_t, std::unique_ptr<Conn>> conns;
    std::unordered_map<std::string, int> perAddress;
    std::size_t lingering = 0;
    // Ids count up and are not reused, unlike descriptors, so a late event cannot reach a newer
    // connection.
    std::uint64_t nextId = 2;
    // A copy of conns.size(), lingering connections included, that other threads can read without
    // touching the map.
    std::atomic<std::int64_t> open{0};

    std::mutex jobsMutex;
    std::condition_variable jobsReady;
    std::deque<Job> jobs;
    bool workersStop = false;
    std::mutex doneMutex;
    std::vector<Done> done;
    std::size_t inFlight = 0; // the loop's: requests dispatched and not yet answered back (takeDone)
    bool polling = false;     // under doneMutex: the loop looks at done itself and needs no wake
    // Answers given on the loop's own thread, written before its next wait.
    std::vector<Done> doneOnLoop;
    std::atomic<std::thread::id> loopId;
    struct Watched {
        int fd;
        std::uint32_t events;
        std::function<void(std::uint32_t)> ready;
    };
    std::unordered_map<std::uint64_t, Watched> watched; // by event id
    std::unordered_map<int, std::uint64_t> watchedIds;  // by fd

    // TLS handshakes, run by the pool in turns of client addresses.
    std::unique_ptr<TlsHandshakes> handshakes;
    std::unique_ptr<HandshakeTurns> handshakeTurns;

    // Set by the stopping thread and read by the loop and the workers; stopping, below, is the
    // loop's own record that it has acted on it.
    std::atomic<bool> stopRequested{false};
    bool stopping = false;
    Clock::time_point stopDeadline;
    std::thread loopThread;
    std::vector<std::thread> workers;
    bool stopped = false;
    std::mutex stopMutex;

    ~ServerImpl() {
        for (auto& [id, conn] : conns) {
            if (conn->ssl != nullptr) SSL_free(conn->ssl);
            if (conn->fd >= 0) ::close(conn->fd);
        }
        for (int fd : {listener, epoll, wake, spare}) {
            if (fd >= 0) ::close(fd);
        }
    }

    // Called on the loop thread, so a slow observer holds up every connection.
    void refused(Refusal reason) const {
        if (observer) observer(reason);
    }

    // An eventfd adds each eight-byte number to a counter, so several calls may end in one
    // wake-up. That is enough, because takeDone empties the whole list.
    void notify() const {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto n = ::write(wake, &one, sizeof one);
    }

    void watch(Conn& c, std::uint32_t events) {
        if (c.registered && c.watching == events) return;
        epoll_event ev{};
        ev.events = events;
        ev.data.u64 = c.id;
        epoll_ctl(epoll, c.registered ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, c.fd, &ev);
        c.watching = events;
        c.registered = true;
    }

    // Out of the epoll set: not even a reset is reported.
    void unwatch(Conn& c) {
        if (!c.registered) return;
        epoll_ctl(epoll, EPOLL_CTL_DEL, c.fd, nullptr);
        c.registered = false;
        c.watching = 0;
    }

    // --- transport: plain or TLS, never blocking -------------------------

    Io readSome(Conn& c, char* buffer, std::size_t size, std::size_t& got) {
        got = 0;
        if (c.ssl == nullptr) {
            const ssize_t n = ::recv(c.fd, buffer, size, 0);
            if (n > 0) {
                got = static_cast<std::size_t>(n);
                return Io::progress;
            }
            if (n == 0) return Io::eof;
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return Io::wait;
            return Io::closed;
        }
        ERR_clear_error();
        const int n = SSL_read(c.ssl, buffer, static_cast<int>(size));
        if (n > 0) {
            got = static_cast<std::size_t>(n);
            return Io::progress;
        }
        switch (SSL_get_error(c.ssl, n)) {
        case SSL_ERROR_WANT_READ: watch(c, EPOLLIN); return Io::wait;
        case SSL_ERROR_WANT_WRITE: watch(c, EPOLLIN | EPOLLOUT); return Io::wait;
        case SSL_ERROR_ZERO_RETURN: return Io::eof;
        default: ERR_clear_error(); return Io::closed;
        }
    }

    Io writeSome(Conn& c, const char* data, std::size_t size, std::size_t& put) {
        put = 0;
        if (c.ssl == nullptr) {
            // Without MSG_NOSIGNAL, writing to a connection the client has closed would raise
            // SIGPIPE, which by default ends the process.
            const ssize_t n = ::send(c.fd, data, size, MSG_NOSIGNAL);
            if (n >= 0) {
                put = static_cast<std::size_t>(n);
                return Io::progress;
            }
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return Io::wait;
            return Io::closed;
        }
        ERR_clear_error();
        const int n = SSL_write(c.ssl, data, static_cast<int>(size));
        if (n > 0) {
            put = static_cast<std::size_t>(n);
            return Io::progress;
        }
        switch (SSL_get_error(c.ssl, n)) {
        case SSL_ERROR_WANT_READ: return Io::wait;
        case SSL_ERROR_WANT_WRITE: return Io::wait;
        default: ERR_clear_error(); return Io::closed;
        }
    }

    // --- connection life ------------------------------------------------

    void close(Conn& c) {
        unwatch(c);
        if (c.ssl != nullptr) SSL_free(c.ssl);
        ::close(c.fd);
        if (c.state == State::linger) --lingering;
        if (!c.peer.empty()) {
            const auto it = perAddress.find(c.peer);
            if (it != perAddress.end() && --it->second <= 0) perAddress.erase(it);
        }
        conns.erase(c.id); // c is gone from here on
        open.store(static_cast<std::int64_t>(conns.size()));
    }

    // Ends a connection gracefully: our side is shut, what the client still
    // sends is read and dropped for a moment, then the socket is closed.
    void linger(Conn& c) {
        // At the limit the connection is closed outright, so c may be gone when linger returns.
        if (lingering >= kMaxLingering) {
            close(c);
            return;
        }
        if (c.ssl != nullptr) {
            ERR_clear_error();
            // One call sends the TLS closing notice without waiting for the client's. Errors, such
            // as from an unfinished handshake, are cleared so they cannot affect the next
            // connection.
            SSL_shutdown(c.ssl);
            ERR_clear_error();
        }
        ::shutdown(c.fd, SHUT_WR);
        // A lingering connection no longer counts against its address.
        if (!c.peer.empty()) {
            const auto it = perAddress.find(c.peer);
            if (it != perAddress.end() && --it->second <= 0) perAddress.erase(it);
            // Cleared so that close does not lower the same count a second time.
            c.peer.clear();
        }
        c.state = State::linger;
        ++lingering;
        c.deadline = Clock::now() + kLingerTime;
        c.drained = 0;
        watch(c, EPOLLIN | EPOLLRDHUP);
        // Bytes may be waiting already, so draining starts now; it may close c.
        drain(c);
    }

    // Reads the raw socket even under TLS, since the bytes are dropped anyway. With nothing to
    // read it returns and leaves c to a later event or to sweep; end of stream, an error or too
    // many bytes close it.
    void drain(Conn& c) {
        char buffer[16384];
        for (;;) {
            const ssize_t n = ::recv(c.fd, buffer, sizeof buffer, 0);
            if (n > 0) {
                c.drained += static_cast<std::size_t>(n);
                if (c.drained > kLingerDrainBytes) break;
                continue;
            }
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
            break;
        }
        close(c);
    }

    // An answer the loop itself gives (a malformed head, a time-out), sent
    // best-effort without waiting, then the connection ends.
    void answerAndClose(Conn& c, int status, std::string_view text) {
        Response r;
        r.status = status;
        r.close = true;
        r.setContent(std::string(text), "text/plain; charset=utf-8");
        const std::string bytes = serialize(r, false);
        std::size_t put = 0;
        [[maybe_unused]] const Io io = writeSome(c, bytes.data(), bytes.size(), put);
        linger(c);
    }

    // At most kAcceptsPerTurn: the listener stays readable, so a burst of
    // connects is taken over several turns with everyone else's events in
    // between.
    void acceptSome() {
        for (int turn = 0; turn < kAcceptsPerTurn; ++turn) {
            sockaddr_storage addr{};
            socklen_t len = sizeof addr;
            const int fd =
                ::accept4(listener, reinterpret_cast<sockaddr*>(&addr), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) {
                if (errno == EINTR || errno == ECONNABORTED) continue;
                if ((errno == EMFILE || errno == ENFILE) && spare >= 0) {
                    // Out of descriptors: take the connection off the queue
                    // and close it rather than spin on it.
                    ::close(spare);
                    const int victim = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
                    if (victim >= 0) ::close(victim);
                    spare = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
                    refused(Refusal::connectionsTotal);
                    continue;
                }
                return;
            }
            const int yes = 1;
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
            std::string peer = addressKey(addr);
            const bool full = static_cast<int>(conns.size() - lingering) >= limits.maxConnections;
            const bool crowded = !full && perAddress[peer] >= limits.maxPerAddress;
            if (perAddress[peer] == 0) perAddress.erase(peer);
            if (full || crowded || stopping) {
                refused(full || stopping ? Refusal::connectionsTotal : Refusal::connectionsPerAddress);
                // A TLS client could not read a plain answer; it just sees
                // the connection end.
                if (!ssl) {
                    [[maybe_unused]] const auto n = ::send(fd, kBusyAnswer.data(), kBusyAnswer.size(), MSG_NOSIGNAL);
                }
                auto conn = std::make_unique<Conn>();
                conn->id = nextId++;
                conn->fd = fd;
                if (Conn* added = add(std::move(conn))) linger(*added);
                continue;
            }
            auto conn = std::make_unique<Conn>();
            conn->id = nextId++;
            conn->fd = fd;
            conn->peer = peer;
            conn->deadline = Clock::now() + std::chrono::milliseconds(limits.headTimeoutMs);
            if (ssl) {
                conn->ssl = SSL_new(ssl.get());
                if (conn->ssl == nullptr || SSL_set_fd(conn->ssl, fd) != 1) {
                    if (conn->ssl != nullptr) SSL_free(conn->ssl);
                    ::close(fd);
                    continue;
                }
                SSL_set_accept_state(conn->ssl);
                conn->state = State::handshake;
            }
            ++perAddress[peer];
            add(std::move(conn));
        }
    }

    Conn* add(std::unique_ptr<Conn> conn) {
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.u64 = conn->id;
        if (epoll_ctl(epoll, EPOLL_CTL_ADD, conn->fd, &ev) != 0) {
            if (conn->ssl != nullptr) SSL_free(conn->ssl);
            ::close(conn->fd);
            if (!conn->peer.empty() && --perAddress[conn->peer] <= 0) perAddress.erase(conn->peer);
            return nullptr;
        }
        conn->watching = EPOLLIN;
        conn->registered = true;
        Conn* raw = conn.get();
        conns.emplace(raw->id, std::move(conn));
        open.store(static_cast<std::int64_t>(conns.size()));
        return raw;
    }

    // --- TLS handshakes, stepped by the pool in turns ---------------------

    // The client sent something (or the socket can take more): its
    // handshake waits for a turn, unwatched until the pool is done with it.
    void offerHandshake(Conn& c) {
        unwatch(c);
        c.waiting = true;
        handshakeTurns->wait(c.id, c.peer);
        scheduleHandshakes();
    }

    void scheduleHandshakes() {
        const auto waiting = [this](std::uint64_t id) {
            const auto it = conns.find(id);
            return it != conns.end() && it->second->waiting;
        };
        while (const auto id = handshakeTurns->next(waiting)) {
            Conn& c = *conns.at(*id);
            c.waiting = false;
            c.handed = true;
            handshakes->push(c.id, c.ssl, c.deadline);
        }
    }

    void takeHandshakes() {
        if (!handshakes) return;
        for (const TlsHandshakes::Result& r : handshakes->take()) {
            const auto it = conns.find(r.id);
            if (it == conns.end()) continue; // cannot happen: a handed connection is not closed
            Conn& c = *it->second;
            c.handed = false;
            handshakeTurns->returned(c.peer);
            if (stopping) {
                close(c);
                continue;
            }
            switch (r.outcome) {
            case TlsHandshakes::Outcome::done:
                c.state = State::head;
                watch(c, EPOLLIN);
                // The request may have come with the handshake's last bytes.
                readMore(c);
                break;
            case TlsHandshakes::Outcome::wantRead: watch(c, EPOLLIN); break;
            case TlsHandshakes::Outcome::wantWrite: watch(c, EPOLLOUT); break;
            case TlsHandshakes::Outcome::late:
                refused(Refusal::headTimeout);
                close(c);
                break;
            case TlsHandshakes::Outcome::failed: close(c); break;
            }
        }
        scheduleHandshakes();
    }

    void readMore(Conn& c) {
        char buffer[16384];
        for (;;) {
            std::size_t got = 0;
            const Io io = readSome(c, buffer, sizeof buffer, got);
            if (io == Io::closed) {
                close(c);
                return;
            }
            if (io == Io::eof) {
                // What has fully arrived is still answered; the socket's
                // end of input is not watched again, it would never stop
                // being readable.
                c.eof = true;
                watch(c, 0);
                break;
            }
            if (io == Io::wait) break;
            c.in.append(buffer, got);
            // More than a head and a body can hold: no need to keep reading.
            if (c.in.size() > kMaxHeadBytes + limits.maxBodyBytes) break;
        }
        parse(c);
    }

    void parse(Conn& c) {
        if (c.state == State::head) {
            const HeadScanner::Result scanned = c.scanner.scan(c.in);
            if (scanned == HeadScanner::Result::incomplete) {
                // The client has said all it will, and it is not a request.
                if (c.eof) close(c);
                return;
            }
            c.request = Request{};
            const HeadError error = scanned == HeadScanner::Result::malformed ? HeadError::malformed
                                    : scanned == HeadScanner::Result::tooLarge
                                        ? HeadError::tooLarge
                                        : parseHead(std::string_view(c.in).substr(0, c.scanner.end()), c.request);
            if (error != HeadError::none) {
                refused(Refusal::malformed);
                answerAndClose(c, statusFor(error), refusalText(error));
                return;
            }
            c.in.erase(0, c.scanner.end());
            c.scanner.reset();
            c.request.peer = c.peer;
            if (c.request.contentLength > limits.maxBodyBytes) {
                c.request.bodyTooLarge = true;
                c.request.keepAlive = false;
                dispatch(c);
                return;
            }
            c.state = State::body;
            c.deadline = Clock::now() + std::chrono::milliseconds(limits.bodyTimeoutMs);
            if (c.request.expectContinue && c.in.size() < c.request.contentLength && !c.eof) {
                static const std::string kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
                std::size_t put = 0;
                [[maybe_unused]] const Io io = writeSome(c, kContinue.data(), kContinue.size(), put);
            }
        }
        if (c.state == State::body) {
            if (c.in.size() >= c.request.contentLength) {
                c.request.body = c.in.substr(0, c.request.contentLength);
                c.in.erase(0, c.request.contentLength);
                dispatch(c);
            } else if (c.eof) {
                close(c); // a body cut short
            }
        }
    }

    void dispatch(Conn& c) {
        c.state = State::busy;
        c.keepAlive = c.request.keepAlive;
        // The connection stays watched: nothing more is read until this
        // request is answered, and only a client that sends ahead is
        // unwatched meanwhile (onEvent), sparing the common request two
        // changes of the epoll set.
        LoopAnswer onTheLoop;
        if (onLoop) onTheLoop = runOnLoop(c.request, Ticket{this, c.id, c.request.keepAlive, isHead(c.request)});
        if (onTheLoop.now) {
            const bool keepAlive = keepAliveAfter(c.request, *onTheLoop.now);
            answer(c, serialize(*onTheLoop.now, keepAlive, !isHead(c.request)), keepAlive);
            return;
        }
        ++inFlight;
        if (onTheLoop.held) return;
        {
            std::lock_guard lock(jobsMutex);
            jobs.push_back(Job{c.id, std::move(c.request), std::move(onTheLoop.later)});
        }
        jobsReady.notify_one();
    }

    LoopAnswer runOnLoop(const Request& request, const Ticket& ticket) const {
        try {
            return onLoop(request, ticket);
        } catch (const std::exception&) {
            LoopAnswer failed;
            failed.now = internalError();
            return failed;
        }
    }

    static Response internalError() {
        Response response;
        response.status = 500;
        response.setContent("Internal error.\n", "text/plain; charset=utf-8");
        return response;
    }

    bool keepAliveAfter(const Request& request, const Response& response) const {
        return request.keepAlive && !response.close && !stopRequested.load();
    }

    void flush(Conn& c) {
        while (c.outOffset < c.out.size()) {
            std::size_t put = 0;
            const Io io = writeSome(c, c.out.data() + c.outOffset, c.out.size() - c.outOffset, put);
            if (io == Io::closed) {
                close(c);
                return;
            }
            if (io == Io::wait) {
                watch(c, EPOLLOUT);
                return;
            }
            c.outOffset += put;
        }
        c.out.clear();
        c.outOffset = 0;
        if (!c.keepAlive || stopping) {
            linger(c);
            return;
        }
        c.state = State::head;
        c.deadline = Clock::now() + std::chrono::milliseconds(limits.headTimeoutMs);
        // The client's end of input: answer what else it sent, then close.
        if (c.eof) {
            parse(c);
            return;
        }
        watch(c, EPOLLIN);
        // A request that came right behind the last one.
        if (!c.in.empty()) parse(c);
    }

    void takeDone() {
        std::vector<Done> batch;
        {
            std::lock_guard lock(doneMutex);
            batch.swap(done);
        }
        inFlight -= std::min(inFlight, batch.size());
        for (Done& d : batch) {
            const auto it = conns.find(d.id);
            if (it == conns.end()) continue;
            answer(*it->second, std::move(d.bytes), d.keepAlive);
        }
    }

    void answer(Conn& c, std::string bytes, bool keepAlive) {
        c.out = std::move(bytes);
        c.outOffset = 0;
        c.keepAlive = keepAlive;
        c.state = State::writing;
        c.deadline = Clock::now() + std::chrono::milliseconds(limits.bodyTimeoutMs);
        flush(c);
    }

    void watchFd(int fd, std::uint32_t events, std::function<void(std::uint32_t)> ready) {
        const auto known = watchedIds.find(fd);
        if (events == 0) {
            if (known == watchedIds.end()) return;
            epoll_ctl(epoll, EPOLL_CTL_DEL, fd, nullptr);
            watched.erase(known->second);
            watchedIds.erase(known);
            return;
        }
        epoll_event ev{};
        ev.events = events;
        if (known == watchedIds.end()) {
            const std::uint64_t id = nextId++;
            ev.data.u64 = id;
            watchedIds.emplace(fd, id);
            watched.emplace(id, Watched{fd, events, std::move(ready)});
            epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &ev);
            return;
        }
        ev.data.u64 = known->second;
        Watched& w = watched.at(known->second);
        if (w.events != events) epoll_ctl(epoll, EPOLL_CTL_MOD, fd, &ev);
        w.events = events;
        w.ready = std::move(ready);
    }

    void onWatched(std::uint64_t id, std::uint32_t events) {
        const auto it = watched.find(id);
        if (it == watched.end()) return;
        // The call may change or end its own watch.
        const auto ready = it->second.ready;
        ready(events);
    }

    void takeDoneOnLoop() {
        while (!doneOnLoop.empty()) {
            std::vector<Done> batch;
            batch.swap(doneOnLoop);
            inFlight -= std::min(inFlight, batch.size());
            for (Done& d : batch) {
                const auto it = conns.find(d.id);
                if (it != conns.end()) answer(*it->second, std::move(d.bytes), d.keepAlive);
            }
        }
    }

    void onEvent(std::uint64_t id, std::uint32_t events) {
        const auto it = conns.find(id);
        if (it == conns.end()) {
            onWatched(id, events);
            return;
        }
        Conn& c = *it->second;
        switch (c.state) {
        case State::handshake:
            if (!c.handed && !c.waiting) offerHandshake(c);
            break;
        case State::head:
        case State::body: readMore(c); break;
        case State::writing: flush(c); break;
        case State::linger: drain(c); break;
        case State::busy:
            // The peer is gone (reset): epoll reports that whatever is
            // watched, so the connection must go, or the loop would spin
            // until the answer is ready. The answer finds no connection.
            // Anything else (the client sent ahead, or shut its side) waits
            // for the answer, unwatched until then.
            if ((events & (EPOLLERR | EPOLLHUP)) != 0) close(c);
            else watch(c, 0);
            break;
        }
    }

    // The timeouts are found by walking every connection: O(n) in the open
    // connections, once per kSweepEvery, not per event. A heap or a timer
    // wheel keyed by deadline would pay off only far past the connections
    // limits.maxConnections lets one server hold.
    void sweep(Clock::time_point now) {
        std::vector<Conn*> late;
        for (auto& [id, conn] : conns) {
            if (conn->state != State::busy && !conn->handed && now >= conn->deadline) late.push_back(conn.get());
        }
        for (Conn* c : late) {
            switch (c->state) {
            case State::handshake:
                // No session to answer in: the handshake counts toward the
                // head's time.
                refused(Refusal::headTimeout);
                close(*c);
                break;
            case State::head:
                // An idle keep-alive connection just ends; a head begun and
                // not finished is a slow client.
                if (c->in.empty()) {
                    linger(*c);
                } else {
                    refused(Refusal::headTimeout);
                    answerAndClose(*c, 408, "Request timed out.\n");
                }
                break;
            case State::body:
                refused(Refusal::bodyTimeout);
                answerAndClose(*c, 408, "Request timed out.\n");
                break;
            case State::writing:
                refused(Refusal::writeTimeout);
                close(*c);
                break;
            case State::linger: close(*c); break;
            case State::busy: break;
            }
        }
    }

    void beginStop() {
        stopping = true;
        stopDeadline = Clock::now() + std::chrono::milliseconds(limits.stopGraceMs);
        epoll_ctl(epoll, EPOLL_CTL_DEL, listener, nullptr);
        ::close(listener);
        listener = -1;
        std::vector<Conn*> unread;
        for (auto& [id, conn] : conns) {
            const bool unanswered = conn->state == State::head || conn->state == State::body ||
                                    conn->state == State::linger || conn->state == State::handshake;
            // A handshake in the pool's hands ends when it comes back.
            if (unanswered && !conn->handed) unread.push_back(conn.get());
        }
        for (Conn* c : unread) close(*c);
        if (handshakes) handshakes->stop();
    }

    bool answering() const {
        for (const auto& [id, conn] : conns) {
            if (conn->state == State::busy || conn->state == State::writing || conn->handed) return true;
        }
        return false;
    }

    void loop() {
        loopId.store(std::this_thread::get_id());
        std::vector<epoll_event> events(512);
        auto lastSweep = Clock::now();
        auto lastEvent = lastSweep;
        // The store's own spin (Limits::spinMicros) after any event, or
        // kLoopSpin after the last event while answers are awaited.
        const auto spinAfterEvent = std::chrono::microseconds(limits.spinMicros);
        for (;;) {
            const auto sinceEvent = Clock::now() - lastEvent;
            const bool spin = (inFlight > 0 && sinceEvent < kLoopSpin) || sinceEvent < spinAfterEvent;
            if (spin || polling) {
                // Answers posted while polling came without a wake: taken
                // here, the last time after polling ends, so none waits.
                {
                    std::lock_guard lock(doneMutex);
                    polling = spin;
                }
                takeDone();
            }
            const int n = epoll_wait(epoll, events.data(), static_cast<int>(events.size()), spin ? 0 : 50);
            if (n > 0) lastEvent = Clock::now();
            for (int i = 0; i < n; ++i) {
                const std::uint64_t id = events[static_cast<size_t>(i)].data.u64;
                if (id == kListenerId) {
                    if (!stopping) acceptSome();
                } else if (id == kWakeId) {
                    std::uint64_t count = 0;
                    [[maybe_unused]] const auto r = ::read(wake, &count, sizeof count);
                    takeDone();
                    takeHandshakes();
                } else {
                    onEvent(id, events[static_cast<size_t>(i)].events);
                }
            }
            takeDoneOnLoop();
            if (turnEnd) turnEnd();
            if (stopRequested.load() && !stopping) beginStop();
            const auto now = Clock::now();
            if (now - lastSweep >= kSweepEvery) {
                sweep(now);
                lastSweep = now;
            }
            if (stopping && (!answering() || now >= stopDeadline)) break;
        }
    }

    void work() {
        for (;;) {
            Job job;
            {
                std::unique_lock lock(jobsMutex);
                jobsReady.wait(lock, [this] { return workersStop || !jobs.empty(); });
                if (jobs.empty()) return;
                job = std::move(jobs.front());
                jobs.pop_front();
            }
            Response response;
            try {
                response = job.later ? job.later() : handler(job.request);
            } catch (const std::exception&) {
                response = internalError();
            }
            const bool keepAlive = keepAliveAfter(job.request, response);
            std::vector<Done> one;
            one.push_back(Done{job.id, serialize(response, keepAlive, !isHead(job.request)), keepAlive});
            post(std::move(one));
        }
    }

    // Answers for the loop to write. It is woken only when it had none
    // waiting (otherwise a wake is on its way, and it takes them all) and
    // is not polling (it then looks for them itself).
    void post(std::vector<Done> answers) {
        bool wakeLoop = false;
        {
            std::lock_guard lock(doneMutex);
            const bool first = done.empty();
            if (first) done.swap(answers);
            else std::move(answers.begin(), answers.end(), std::back_inserter(done));
            wakeLoop = first && !polling;
        }
        if (wakeLoop) notify();
    }
};

HttpServer::HttpServer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// Does nothing more if stop was already called; otherwise it joins the threads before Impl is
// destroyed.
HttpServer::~HttpServer() { stop(); }

int HttpServer::port() const { return impl_->port; }

std::int64_t HttpServer::openConnections() const { return impl_->open.load(); }

void HttpServer::answerHeld(std::vector<std::pair<Ticket, Response>> answers) {
    if (answers.empty()) return;
    ServerImpl* server = answers.front().first.server;
    std::vector<Done> batch;
    batch.reserve(answers.size());
    for (auto& [ticket, response] : answers) {
        const bool keepAlive = ticket.keepAlive && !response.close && !server->stopRequested.load();
        batch.push_back(Done{ticket.connection, serialize(response, keepAlive, !ticket.head), keepAlive});
    }
    if (std::this_thread::get_id() == server->loopId.load()) {
        std::move(batch.begin(), batch.end(), std::back_inserter(server->doneOnLoop));
        return;
    }
    server->post(std::move(batch));
}

void HttpServer::watch(const Ticket& server, int fd, std::uint32_t events, std::function<void(std::uint32_t)> ready) {
    server.server->watchFd(fd, events, std::move(ready));
}

std::unique_ptr<HttpServer> HttpServer::start(const std::string& host, int port, const Limits& limits,
                                              Handler handler, RefusalObserver observer,
                                              const std::optional<TlsFiles>& tls, std::string& error,
                                              LoopHandler onLoop, TurnEnd turnEnd) {
    auto impl = std::make_unique<Impl>();
    impl->limits = limits;
    impl->handler = std::move(handler);
    impl->onLoop = std::move(onLoop);
    impl->turnEnd = std::move(turnEnd);
    impl->observer = std::move(observer);

    if (tls) {
        impl->ssl.reset(SSL_CTX_new(TLS_server_method()));
        SSL_CTX* ctx = impl->ssl.get();
        if (ctx == nullptr || SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION) != 1) {
            error = "cannot set up TLS: " + opensslError();
            return nullptr;
        }
        SSL_CTX_set_mode(ctx, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
        // A renegotiation would be a handshake on the loop thread.
        SSL_CTX_set_options(ctx, SSL_OP_NO_RENEGOTIATION);
        if (SSL_CTX_use_certificate_chain_file(ctx, tls->certificate.c_str()) != 1) {
            error = "cannot load TLS certificate " + tls->certificate + ": " + opensslError();
            return nullptr;
        }
        if (SSL_CTX_use_PrivateKey_file(ctx, tls->key.c_str(), SSL_FILETYPE_PEM) != 1 ||
            SSL_CTX_check_private_key(ctx) != 1) {
            error = "cannot load TLS key " + tls->key + ": " + opensslError();
            return nullptr;
        }
    }

    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0 || found == nullptr) {
        error = "cannot listen on " + host + ":" + service + ": unknown address";
        return nullptr;
    }
    int fd = -1;
    int lastErrno = 0;
    for (addrinfo* a = found; a != nullptr && fd < 0; a = a->ai_next) {
        fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) continue;
        // Only SO_REUSEADDR, for a quick restart; SO_REUSEPORT would let a
        // second server share the port and split the players.
        const int yes = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        if (::bind(fd, a->ai_addr, a->ai_addrlen) != 0 || ::listen(fd, limits.backlog) != 0) {
            lastErrno = errno;
            ::close(fd);
            fd = -1;
        }
    }
    freeaddrinfo(found);
    if (fd < 0) {
        error = "cannot listen on " + host + ":" + service + ": " + std::strerror(lastErrno);
        return nullptr;
    }
    impl->listener = fd;
    sockaddr_storage bound{};
    socklen_t len = sizeof bound;
    getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &len);
    impl->port = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6&>(bound).sin6_port
                                                   : reinterpret_cast<sockaddr_in&>(bound).sin_port);

    impl->epoll = epoll_create1(EPOLL_CLOEXEC);
    impl->wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    impl->spare = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (impl->epoll < 0 || impl->wake < 0) {
        error = std::string("cannot set up the event loop: ") + std::strerror(errno);
        return nullptr;
    }
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u64 = kListenerId;
    epoll_ctl(impl->epoll, EPOLL_CTL_ADD, impl->listener, &ev);
    ev.data.u64 = kWakeId;
    epoll_ctl(impl->epoll, EPOLL_CTL_ADD, impl->wake, &ev);

    Impl* raw = impl.get();
    if (impl->ssl) {
        impl->handshakes = std::make_unique<TlsHandshakes>(limits.tlsThreads, [raw] { raw->notify(); });
        impl->handshakeTurns =
            std::make_unique<HandshakeTurns>(limits.handshakesPerAddress, limits.handshakesInFlight);
    }
    for (int i = 0; i < std::max(1, limits.workers); ++i) raw->workers.emplace_back([raw] { raw->work(); });
    raw->loopThread = std::thread([raw] { raw->loop(); });
    return std::unique_ptr<HttpServer>(new HttpServer(std::move(impl)));
}

void HttpServer::stop() {
    Impl& s = *impl_;
    std::lock_guard lock(s.stopMutex);
    if (s.stopped) return;
    s.stopped = true;
    s.stopRequested.store(true);
    s.notify();
    if (s.loopThread.joinable()) s.loopThread.join();
    // No connection is in the pool's hands once the loop has ended.
    s.handshakes.reset();
    {
        // Requests still queued after the grace time have no one to answer.
        std::lock_guard jobsLock(s.jobsMutex);
        s.workersStop = true;
        s.jobs.clear();
    }
    s.jobsReady.notify_all();
    for (auto& w : s.workers) w.join();
}

} // namespace http
