#pragma once
// A one-shot loopback server that writes fixed bytes as its answer and
// closes: for answers no well-behaved HTTP library would send, such as a
// body cut short of its announced length.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>

namespace testing_support {

class RawHttpServer {
public:
    explicit RawHttpServer(std::string answer) : answer_(std::move(answer)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        sockaddr* any = reinterpret_cast<sockaddr*>(&addr);
        socklen_t len = sizeof addr;
        if (::bind(listener_, any, sizeof addr) != 0 || ::listen(listener_, 1) != 0 ||
            ::getsockname(listener_, any, &len) != 0) {
            return;
        }
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { serveOnce(); });
    }
    ~RawHttpServer() {
        ::shutdown(listener_, SHUT_RDWR);
        ::close(listener_);
        if (thread_.joinable()) thread_.join();
    }
    RawHttpServer(const RawHttpServer&) = delete;
    RawHttpServer& operator=(const RawHttpServer&) = delete;

    [[nodiscard]] bool ok() const { return port_ != 0; }
    [[nodiscard]] std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/hscore4"; }

private:
    void serveOnce() {
        const int client = ::accept(listener_, nullptr, nullptr);
        if (client < 0) return;
        // Read the request head and body before answering, as a server would.
        char buffer[4096];
        std::string request;
        while (request.find("P=") == std::string::npos) {
            const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            request.append(buffer, static_cast<std::size_t>(n));
        }
        ::send(client, answer_.data(), answer_.size(), MSG_NOSIGNAL);
        ::close(client);
    }

    std::string answer_;
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
};

} // namespace testing_support
