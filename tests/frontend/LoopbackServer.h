#pragma once
// A real HTTP server on 127.0.0.1 for the highscore tests: it records every
// request and answers with whatever the test set last, optionally after a
// delay. Runs on its own thread; stopped by the destructor.

#include <httplib.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

class LoopbackServer {
public:
    struct Request {
        std::string method, path, body, contentType;
    };

    LoopbackServer() {
        // One request per connection: stopping never waits out a keep-alive.
        server_.set_keep_alive_max_count(1);
        server_.Post(".*", [this](const httplib::Request& req, httplib::Response& res) { handle(req, res); });
        server_.Get(".*", [this](const httplib::Request& req, httplib::Response& res) { handle(req, res); });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~LoopbackServer() {
        server_.stop();
        thread_.join();
    }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    /// The address a submission should go to.
    [[nodiscard]] std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/hscore4"; }

    void answer(int status, std::string body, std::chrono::milliseconds delay = {}) {
        std::lock_guard lock(mutex_);
        status_ = status;
        body_ = std::move(body);
        delay_ = delay;
    }

    [[nodiscard]] std::vector<Request> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    void handle(const httplib::Request& req, httplib::Response& res) {
        int status;
        std::string body;
        std::chrono::milliseconds delay;
        {
            std::lock_guard lock(mutex_);
            requests_.push_back({req.method, req.path, req.body, req.get_header_value("Content-Type")});
            status = status_;
            body = body_;
            delay = delay_;
        }
        if (delay.count() > 0) std::this_thread::sleep_for(delay);
        res.status = status;
        res.set_content(body, "application/json");
    }

    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    int status_ = 200;
    std::string body_ = "{}";
    std::chrono::milliseconds delay_{};
    std::vector<Request> requests_;
};

} // namespace testing_support
