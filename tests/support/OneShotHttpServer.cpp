/*
 * Serves a single HTTP request on the loopback address with an answer fixed at construction. The
 * constructor listens before it starts the thread, so a client can connect as soon as it returns.
 * serveOnce() stores the request body under the mutex before it answers, so a client that has the
 * answer can already rely on requestBody().
 */
#include "support/OneShotHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

OneShotHttpServer::OneShotHttpServer(int status, const std::string& jsonBody, std::chrono::milliseconds delay)
    : OneShotHttpServer("HTTP/1.1 " + std::to_string(status) +
                            " X\r\nContent-Type: application/json\r\n"
                            "Content-Length: " +
                            std::to_string(jsonBody.size()) + "\r\nConnection: close\r\n\r\n" + jsonBody,
                        delay) {}

// The bytes go out exactly as given, with no header added and no delay, so a test can send a
// malformed answer.
OneShotHttpServer::OneShotHttpServer(RawAnswer answer) : OneShotHttpServer(std::move(answer.bytes), {}) {}

OneShotHttpServer::OneShotHttpServer(std::string answer, std::chrono::milliseconds delay)
    : answer_(std::move(answer)), delay_(delay) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    auto* any = reinterpret_cast<sockaddr*>(&addr);
    socklen_t len = sizeof addr;
    // The port was left at 0, so the system picks a free one and getsockname reads it back. On
    // failure no thread starts, hence the joinable() check in the destructor.
    if (::bind(listener_, any, sizeof addr) != 0 || ::listen(listener_, 1) != 0 ||
        ::getsockname(listener_, any, &len) != 0) {
        return;
    }
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { serveOnce(); });
}

OneShotHttpServer::~OneShotHttpServer() {
    ::shutdown(listener_, SHUT_RDWR);
    ::close(listener_);
    if (thread_.joinable()) thread_.join();
}

std::string OneShotHttpServer::url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/hscore4"; }

std::string OneShotHttpServer::requestBody() const {
    std::lock_guard lock(mutex_);
    return requestBody_;
}

void OneShotHttpServer::serveOnce() {
    const int client = ::accept(listener_, nullptr, nullptr);
    if (client < 0) return;
    // Read the request whole before answering, as a server would: a client
    // that sees its request cut off reports that, not the answer under test.
    std::string request;
    char buffer[4096];
    std::size_t headEnd = std::string::npos;
    std::size_t want = 0;
    for (;;) {
        if (headEnd == std::string::npos && (headEnd = request.find("\r\n\r\n")) != std::string::npos) {
            headEnd += 4;
            const std::size_t at = request.find("Content-Length:");
            // 15 is the length of "Content-Length:". Without that header in the head, no body is
            // expected.
            want = at < headEnd ? std::strtoul(request.c_str() + at + 15, nullptr, 10) : 0;
        }
        // With a 100-byte head and a length of 20, reading stops at 120 bytes.
        if (headEnd != std::string::npos && request.size() >= headEnd + want) break;
        const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        request.append(buffer, static_cast<std::size_t>(n));
    }
    {
        std::lock_guard lock(mutex_);
        if (headEnd != std::string::npos) requestBody_ = request.substr(headEnd);
    }
    if (delay_.count() > 0) std::this_thread::sleep_for(delay_);
    ::send(client, answer_.data(), answer_.size(), MSG_NOSIGNAL);
    ::close(client);
}
