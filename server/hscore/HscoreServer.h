#pragma once
// The game's side of HTTP: routes, answers, the request log. One instance
// serves one address until stop().

#include "server/hscore/Config.h"
#include "server/hscore/GroupQueue.h"
#include "server/hscore/Metrics.h"
#include "server/hscore/Proofs.h"
#include "server/hscore/RateLimiter.h"
#include "server/hscore/ScoreStore.h"
#include "server/hscore/Submission.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace http {
class HttpServer;
struct Request;
struct Response;
struct LoopAnswer;
struct Ticket;
} // namespace http

namespace hscore {

// Rows of the leaderboard page above the player's own.
inline constexpr int kTopRows = 50;

class HscoreServer {
public:
    // Binds config.host:config.port (port 0: a free one) and starts serving
    // with store; null, with one line on stderr, when the address cannot be
    // bound. Replays are verified when config.verifyMode is not off and a
    // ledger is given (see Proofs.h); clock gives the boards' days.
    [[nodiscard]] static std::unique_ptr<HscoreServer> start(const Config& config, std::unique_ptr<ScoreStore> store,
                                                             std::unique_ptr<verify::ReplayLedger> ledger = nullptr,
                                                             Proofs::Clock clock = {});

    // Stops serving if still running.
    ~HscoreServer();
    HscoreServer(const HscoreServer&) = delete;
    HscoreServer& operator=(const HscoreServer&) = delete;

    // The port bound (the chosen one when config.port was 0).
    [[nodiscard]] int port() const { return port_; }
    // The base of page links, without a trailing slash.
    [[nodiscard]] const std::string& publicBase() const { return publicBase_; }

    // Stops accepting, answers the requests already read, returns when the
    // serving threads have ended. Safe to call twice.
    void stop();

private:
    HscoreServer(Config config, std::unique_ptr<ScoreStore> store);
    [[nodiscard]] http::Response handle(const http::Request& req);
    // On the event loop: a submission admitted there (its rate limits and
    // form) goes to the writer, or to the store on the loop itself
    // (ScoreStore::submitOnLoop), refused ones are answered at once, the
    // rest goes on to a worker.
    [[nodiscard]] http::LoopAnswer onLoop(const http::Request& req, const http::Ticket& ticket);
    struct Held;    // a submission waiting for the writer
    struct Entered; // a group's answers waiting for its raises' entries on the day's and week's boards
    // On the writer: one store transaction for everything waiting, then
    // every answer, or with verification on, the group on to the ledger.
    void writeGroup(std::vector<Held>& group);
    // On the ledger's writer: the raises of every group waiting, in one
    // ledger transaction, then their answers.
    void enterGroups(std::vector<Entered>& groups);
    // Headers, metrics and the log line of every answer.
    [[nodiscard]] http::Response finish(const std::string& method, const std::string& path, bool bodyTooLarge,
                                        std::string_view route, http::Response res,
                                        std::chrono::steady_clock::time_point started);
    [[nodiscard]] http::Response submit(const http::Request& req);
    // The rate limits and the form: the submission, or nullopt with the
    // refusal in res.
    [[nodiscard]] std::optional<Submission> admit(const http::Request& req, http::Response& res);
    [[nodiscard]] http::Response answerSubmission(const std::optional<Standing>& standing);
    [[nodiscard]] http::Response submitReplay(const http::Request& req);
    // Counts a submission (or a replay) against limiter under key; true,
    // with res the refusal, when it is over the limit.
    [[nodiscard]] bool overRate(RateLimiter& limiter, std::string_view key, http::Response& res);
    [[nodiscard]] http::Response board(const http::Request& req);
    [[nodiscard]] http::Response leaderboard(const http::Request& req);
    [[nodiscard]] http::Response health();
    [[nodiscard]] http::Response metrics();

    Config config_;
    std::unique_ptr<ScoreStore> store_;
    Metrics metrics_;
    std::unique_ptr<Proofs> proofs_; // null when replays are not verified
    // The one thread that writes submissions when the store groups them,
    // and with verification on the one behind it that enters their raises
    // on the ledger's boards: two files, written side by side.
    std::unique_ptr<GroupQueue<Entered>> ledgerWriter_;
    std::unique_ptr<GroupQueue<Held>> writer_;
    std::vector<Held> turn_; // admitted in the loop's current turn, for the writer at its end
    RateLimiter perAddress_;
    RateLimiter perDevice_;
    std::unique_ptr<http::HttpServer> http_;
    int port_ = 0;
    std::string publicBase_;
};

} // namespace hscore
