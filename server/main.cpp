// mirrapel-hscore: the highscore server the game submits its best score to.

#include "server/hscore/Config.h"
#include "server/hscore/HscoreServer.h"
#include "server/hscore/PgScoreStore.h"
#include "server/hscore/SqliteScoreStore.h"
#include "server/verify/PgReplayLedger.h"
#include "server/verify/SqliteReplayLedger.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <variant>

#include <pthread.h>
#include <unistd.h>
#include <sys/resource.h>

namespace {

// The store the settings name; null, with a line on stderr, when it cannot
// be opened.
std::unique_ptr<hscore::ScoreStore> openStore(const hscore::Config& config) {
    // One connection per worker: no request waits for another's.
    if (!config.store.empty()) return hscore::PgScoreStore::open(config.store, hscore::workerCount(config));
    std::error_code ec;
    std::filesystem::create_directories(config.dataDir, ec);
    if (ec) {
        std::fprintf(stderr, "mirrapel-hscore: cannot create data folder %s: %s\n", config.dataDir.c_str(),
                     ec.message().c_str());
        return nullptr;
    }
    return hscore::SqliteScoreStore::open((std::filesystem::path(config.dataDir) / "hscore.db").string());
}

// The replay ledger where the scores are: in the PostgreSQL database the
// processes share, or beside the SQLite file; null, with a line on stderr,
// when it cannot be opened.
std::unique_ptr<verify::ReplayLedger> openLedger(const hscore::Config& config) {
    // The feeder, every verifier's verdict and a few requests at once.
    if (!config.store.empty())
        return verify::PgReplayLedger::open(config.store, hscore::verifyWorkerCount(config) + 4);
    std::error_code ec;
    std::filesystem::create_directories(config.dataDir, ec);
    return verify::SqliteReplayLedger::open((std::filesystem::path(config.dataDir) / "verify.db").string());
}

} // namespace

int main(int argc, char** argv) {
    const hscore::ParsedArgs parsed = hscore::parseArgs(argc, argv);
    if (const auto* help = std::get_if<hscore::HelpRequest>(&parsed)) {
        std::fputs(help->text.c_str(), stdout);
        return 0;
    }
    if (const auto* error = std::get_if<hscore::ConfigError>(&parsed)) {
        std::fprintf(stderr, "mirrapel-hscore: %s\n", error->message.c_str());
        return 2;
    }
    if (const auto* remove = std::get_if<hscore::RemoveRequest>(&parsed)) {
        auto store = openStore(remove->config);
        if (!store) return 1;
        // Off the day's and week's boards too, whether or not it is still
        // on the all-time one.
        if (remove->config.verifyMode != hscore::VerifyMode::off) {
            auto ledger = openLedger(remove->config);
            if (!ledger || !ledger->remove(remove->token)) {
                std::fprintf(stderr, "mirrapel-hscore: the replay ledger failed; nothing removed\n");
                return 1;
            }
        }
        switch (store->remove(remove->token)) {
        case hscore::Removal::removed:
            std::printf("mirrapel-hscore: removed %s from the board\n", remove->token.c_str());
            return 0;
        case hscore::Removal::notFound:
            std::fprintf(stderr, "mirrapel-hscore: no device on the board has the token %s\n",
                         remove->token.c_str());
            return 3;
        case hscore::Removal::failed: break;
        }
        std::fprintf(stderr, "mirrapel-hscore: the store failed; nothing removed\n");
        return 1;
    }
    hscore::Config config = std::get<hscore::RunRequest>(parsed).config;

    // Every connection is a descriptor: take all the system allows, and keep
    // the connection cap below it, with room for the database and logs.
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
        getrlimit(RLIMIT_NOFILE, &files);
        const auto room = static_cast<long long>(files.rlim_cur) - 64;
        if (files.rlim_cur != RLIM_INFINITY && room < config.maxConnections) {
            std::fprintf(stderr, "mirrapel-hscore: %lld open files allowed; at most %lld connections\n",
                         static_cast<long long>(files.rlim_cur), std::max(room, 1LL));
            config.maxConnections = static_cast<int>(std::max(room, 1LL));
        }
    }

    auto store = openStore(config);
    if (!store) return 1;
    std::unique_ptr<verify::ReplayLedger> ledger;
    if (config.verifyMode != hscore::VerifyMode::off) {
        ledger = openLedger(config);
        if (!ledger) return 1;
        // Nothing could ever be ranked.
        if (config.verifyMode == hscore::VerifyMode::require && access(config.verifier.c_str(), X_OK) != 0) {
            std::fprintf(stderr, "mirrapel-hscore: --verify require needs a verifier; %s cannot be run\n",
                         config.verifier.c_str());
            return 1;
        }
    }

    // Block the stop signals before any thread starts, so that every thread
    // inherits the mask and only sigwait below receives them: a handler could
    // not safely stop the server.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    auto server = hscore::HscoreServer::start(config, std::move(store), std::move(ledger));
    if (!server) return 1;
    // Scripts that start the server on port 0 read the port from here.
    std::printf("mirrapel-hscore listening on %s:%d, pages at %s\n", config.host.c_str(), server->port(),
                server->publicBase().c_str());
    std::fflush(stdout);
    if (config.publicBase.empty() && (config.host == "0.0.0.0" || config.host == "::")) {
        std::fprintf(stderr, "mirrapel-hscore: page links name %s; set --public-base to the address players use\n",
                     server->publicBase().c_str());
    }

    int received = 0;
    sigwait(&stopSignals, &received);
    std::fprintf(stderr, "mirrapel-hscore: %s received, stopping\n", received == SIGINT ? "SIGINT" : "SIGTERM");
    server->stop();
    return 0;
}
