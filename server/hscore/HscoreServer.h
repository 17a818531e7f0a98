#pragma once
// The HTTP side: routes, answers, the request log. One instance serves one
// address from a thread pool of its own until stop().

#include "server/hscore/Config.h"
#include "server/hscore/ScoreStore.h"

#include <memory>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

namespace hscore {

// Rows of the leaderboard page above the player's own.
inline constexpr int kTopRows = 50;

class HscoreServer {
public:
    // Binds config.host:config.port (port 0: a free one) and starts serving
    // with store; null, with one line on stderr, when the address cannot be
    // bound.
    [[nodiscard]] static std::unique_ptr<HscoreServer> start(const Config& config,
                                                             std::unique_ptr<ScoreStore> store);

    // Stops serving if still running.
    ~HscoreServer();
    HscoreServer(const HscoreServer&) = delete;
    HscoreServer& operator=(const HscoreServer&) = delete;

    // The port bound (the chosen one when config.port was 0).
    [[nodiscard]] int port() const { return port_; }
    // The base of page links, without a trailing slash.
    [[nodiscard]] const std::string& publicBase() const { return publicBase_; }

    // Stops accepting, lets requests in flight finish, returns when the
    // serving threads have ended. Safe to call twice.
    void stop();

private:
    HscoreServer(Config config, std::unique_ptr<ScoreStore> store);
    void routes();

    Config config_;
    std::unique_ptr<ScoreStore> store_;
    std::unique_ptr<httplib::Server> http_;
    std::thread thread_;
    int port_ = 0;
    std::string publicBase_;
};

} // namespace hscore
