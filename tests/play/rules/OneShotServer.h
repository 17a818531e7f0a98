#pragma once
// A loopback HTTP server for one exchange: it reads one request whole,
// waits if told to, answers with a fixed status and JSON body, and keeps the
// request's body for the test.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace rulestest {

class OneShotServer {
public:
    OneShotServer(int status, std::string body, std::chrono::milliseconds delay = {})
        : status_(status), body_(std::move(body)), delay_(delay) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        // The port stays 0 here, so the system picks a free one, and getsockname writes it back
        // into addr.
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        auto* any = reinterpret_cast<sockaddr*>(&addr);
        socklen_t len = sizeof addr;
        if (::bind(listener_, any, sizeof addr) != 0 || ::listen(listener_, 1) != 0 ||
            ::getsockname(listener_, any, &len) != 0) {
            return;
        }
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { serveOnce(); });
    }
    ~OneShotServer() {
        ::shutdown(listener_, SHUT_RDWR);
        ::close(listener_);
        // Shutting down the listener wakes a waiting accept on Linux, so a server that was never
        // called can be joined too. Destroying a joinable std::thread would end the program.
        if (thread_.joinable()) thread_.join();
    }
    // The thread holds a pointer to this object, so it must not be copied or moved.
    OneShotServer(const OneShotServer&) = delete;
    OneShotServer& operator=(const OneShotServer&) = delete;

    // False when a socket call failed in the constructor, in which case no thread was started.
    [[nodiscard]] bool ok() const { return port_ != 0; }
    [[nodiscard]] std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/hscore4"; }
    /// The body of the request served, empty before.
    [[nodiscard]] std::string requestBody() const {
        std::lock_guard lock(mutex_);
        return requestBody_;
    }

private:
    void serveOnce() {
        const int client = ::accept(listener_, nullptr, nullptr);
        if (client < 0) return;
        std::string request;
        char buffer[4096];
        std::size_t headEnd = std::string::npos;
        std::size_t want = 0;
        for (;;) {
            if (headEnd == std::string::npos && (headEnd = request.find("\r\n\r\n")) != std::string::npos) {
                headEnd += 4;
                const std::size_t at = request.find("Content-Length:");
                // 15 is the length of "Content-Length:". Without that header, find gives npos,
                // which is not below headEnd, and the body counts as empty.
                want = at < headEnd ? std::strtoul(request.c_str() + at + 15, nullptr, 10) : 0;
            }
            // The body may come in several reads: after a 120-byte head with length 30, reading
            // stops once 150 bytes are in.
            if (headEnd != std::string::npos && request.size() >= headEnd + want) break;
            const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            request.append(buffer, static_cast<std::size_t>(n));
        }
        {
            std::lock_guard lock(mutex_);
            if (headEnd != std::string::npos) requestBody_ = request.substr(headEnd);
        }
        // Waits outside the lock, so requestBody() is not held up by the delay.
        if (delay_.count() > 0) std::this_thread::sleep_for(delay_);
        const std::string answer = "HTTP/1.1 " + std::to_string(status_) + " X\r\nContent-Type: application/json\r\n"
                                   "Content-Length: " + std::to_string(body_.size()) +
                                   "\r\nConnection: close\r\n\r\n" + body_;
        ::send(client, answer.data(), answer.size(), MSG_NOSIGNAL);
        ::close(client);
    }

    int status_;
    std::string body_;
    std::chrono::milliseconds delay_;
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::string requestBody_;
};

} // namespace rulestest
