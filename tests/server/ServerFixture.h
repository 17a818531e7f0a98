#pragma once
// A real highscore server on a free loopback port, with its own database in
// a fresh temporary folder, and an HTTP client to it.

#include "server/hscore/Config.h"
#include "server/hscore/HscoreServer.h"
#include "server/hscore/SqliteScoreStore.h"
#include "services/BuildSettings.h"
#include "services/ServerHelper.h"
#include "support/TempDir.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace hscore::testing {

// The body the game sends, made by the game's own request builder with the
// arguments both of its senders pass.
inline std::string gameBody(const std::string& deviceId, int score,
                            const std::string& gameId = settings::HighscoreGameId) {
    return ServerHelper::getHighScore(deviceId, gameId, settings::GameVersionNumber, 1, score, "");
}

// A body of the game's shape with a score the game could not send.
inline std::string bodyWithScore(const std::string& deviceId, const std::string& score) {
    return "Di=" + deviceId + "&Gi=" + settings::HighscoreGameId + "&Gv=25&Gr=1&Dt=0&S=" + score + "&P=";
}

class RunningServer {
public:
    // Starts on 127.0.0.1 and a free port; dataDir defaults to a fresh
    // temporary folder (pass one to restart on the same database).
    explicit RunningServer(Config config = {}, const std::filesystem::path& dataDir = {}) {
        config.host = "127.0.0.1";
        config.port = 0;
        config.quiet = true;
        const std::filesystem::path dir = dataDir.empty() ? std::filesystem::path(temp_.path()) : dataDir;
        auto store = SqliteScoreStore::open((dir / "hscore.db").string());
        EXPECT_NE(store, nullptr);
        if (store) server_ = HscoreServer::start(config, std::move(store));
        EXPECT_NE(server_, nullptr);
        if (server_) client_ = std::make_unique<httplib::Client>("127.0.0.1", server_->port());
    }

    [[nodiscard]] bool ok() const { return client_ != nullptr; }
    [[nodiscard]] std::string base() const { return server_->publicBase(); }
    [[nodiscard]] int port() const { return server_->port(); }

    httplib::Result post(const std::string& body) {
        return client_->Post("/hscore4", body, "application/x-www-form-urlencoded");
    }
    httplib::Result get(const std::string& path) { return client_->Get(path.c_str()); }

private:
    TempDir temp_;
    std::unique_ptr<HscoreServer> server_;
    std::unique_ptr<httplib::Client> client_;
};

} // namespace hscore::testing
