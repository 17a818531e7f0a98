#include "server/hscore/HscoreServer.h"

#include "server/hscore/Answer.h"
#include "server/hscore/LeaderboardPage.h"
#include "server/hscore/PlayerToken.h"
#include "server/hscore/Submission.h"
#include "server/http/HttpServer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <thread>
#include <variant>

namespace hscore {

namespace {

// The game shows the body of a 600 answer to the player as a toast.
constexpr int kStatusRefused = 600;

using Clock = std::chrono::steady_clock;

void refuse(http::Response& res, const std::string& message) {
    res.status = kStatusRefused;
    res.setContent(message, "text/plain; charset=utf-8");
}

void text(http::Response& res, int status, const std::string& message) {
    res.status = status;
    res.setContent(message, "text/plain; charset=utf-8");
}

// The page link stays as the game received it however the server is
// reached; an IPv6 literal needs brackets to be an address.
std::string defaultBase(const std::string& scheme, const std::string& host, int port) {
    const std::string shown = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    return scheme + "://" + shown + ":" + std::to_string(port);
}

// The methods a path takes, for Allow; empty for a path that is not ours.
// "*" is OPTIONS * : what the server as a whole takes.
std::string_view allowedMethods(std::string_view path) {
    if (path == "/hscore4") return "POST, OPTIONS";
    if (path == "/leaderboard" || path == "/healthz" || path == "/metrics" || path == "/")
        return "GET, HEAD, OPTIONS";
    if (path == "*") return "GET, HEAD, POST, OPTIONS";
    return {};
}

// One line per request, without identifiers: no query (it holds the page
// token) and no body, except the refusal text, which names no value.
void logRequest(const std::string& method, const std::string& path, const http::Response& res, double ms) {
    char when[32] = "-";
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    if (gmtime_r(&now, &utc) != nullptr) std::strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%SZ", &utc);
    char took[32];
    std::snprintf(took, sizeof took, " %.2fms", ms);
    std::string line = std::string(when) + " " + method + " " + path + " " + std::to_string(res.status) + took;
    if (res.status == kStatusRefused) line += " \"" + res.body + "\"";
    line += "\n";
    // One write per line, so lines of concurrent requests do not interleave.
    std::fwrite(line.data(), 1, line.size(), stderr);
}

} // namespace

HscoreServer::HscoreServer(Config config, std::unique_ptr<ScoreStore> store)
    : config_(std::move(config)), store_(std::move(store)), perAddress_(config_.ratePerAddress),
      perDevice_(config_.ratePerDevice) {}

HscoreServer::~HscoreServer() { stop(); }

std::unique_ptr<HscoreServer> HscoreServer::start(const Config& config, std::unique_ptr<ScoreStore> store) {
    std::unique_ptr<HscoreServer> server(new HscoreServer(config, std::move(store)));
    http::Limits limits;
    limits.headTimeoutMs = config.headTimeoutSeconds * 1000;
    limits.bodyTimeoutMs = config.bodyTimeoutSeconds * 1000;
    limits.maxConnections = config.maxConnections;
    limits.maxPerAddress = config.maxConnectionsPerAddress;
    limits.workers = workerCount(config);
    limits.maxBodyBytes = kMaxSubmissionBytes;
    HscoreServer* raw = server.get();
    std::string error;
    std::optional<http::TlsFiles> tls;
    if (!config.tlsCertificate.empty()) tls = http::TlsFiles{config.tlsCertificate, config.tlsKey};
    server->http_ = http::HttpServer::start(
        config.host, config.port, limits, [raw](const http::Request& req) { return raw->handle(req); },
        [raw](http::Refusal reason) { raw->metrics_.refusal(http::refusalName(reason)); }, tls, error,
        server->store_->submitsWithoutWaiting()
            ? http::LoopHandler([raw](const http::Request& req) { return raw->onLoop(req); })
            : http::LoopHandler());
    if (!server->http_) {
        std::fprintf(stderr, "mirrapel-hscore: %s\n", error.c_str());
        return nullptr;
    }
    server->port_ = server->http_->port();
    server->publicBase_ = config.publicBase.empty()
                              ? defaultBase(tls ? "https" : "http", config.host, server->port_)
                              : config.publicBase;
    return server;
}

void HscoreServer::stop() {
    if (http_) http_->stop();
}

http::Response HscoreServer::handle(const http::Request& req) {
    const auto started = Clock::now();
    http::Response res;
    std::string_view route = "other";
    const std::string_view allowed = allowedMethods(req.path);
    // HEAD is answered as GET; the HTTP layer leaves the body out.
    const bool get = req.method == "GET" || req.method == "HEAD";
    if (req.path == "/hscore4") route = "submit";
    if (req.path == "/hscore4" && req.method == "POST") {
        res = submit(req); // it refuses a large body with the game's toast
    } else if (req.bodyTooLarge) {
        text(res, 413, "Request refused.\n");
    } else if (allowed.empty()) {
        text(res, 404, "Not found.\n");
    } else if (req.method == "OPTIONS") {
        res.status = 200;
        res.setHeader("Allow", std::string(allowed));
    } else if (req.path == "/hscore4" || !get) {
        text(res, 405, req.path == "/hscore4" ? "Submissions are POSTed.\n" : "Method not allowed.\n");
        res.setHeader("Allow", std::string(allowed));
    } else if (req.path == "/leaderboard") {
        route = "leaderboard";
        res = leaderboard(req);
    } else if (req.path == "/healthz") {
        route = "healthz";
        res = health();
    } else if (req.path == "/metrics") {
        route = "metrics";
        res = metrics();
    } else {
        res.status = 302;
        res.setHeader("Location", "/leaderboard");
    }
    return finish(req.method, req.path, req.bodyTooLarge, route, std::move(res), started);
}

http::Response HscoreServer::finish(const std::string& method, const std::string& path, bool bodyTooLarge,
                                    std::string_view route, http::Response res, Clock::time_point started) {
    if (bodyTooLarge) res.close = true;
    res.setHeader("X-Content-Type-Options", "nosniff");
    res.setHeader("Cache-Control", "no-store");
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    metrics_.request(route, res.status, seconds);
    if (!config_.quiet) logRequest(method, path, res, seconds * 1000);
    return res;
}

http::LoopAnswer HscoreServer::onLoop(const http::Request& req) {
    // Only submissions: the page and the checks stay with the workers.
    if (req.path != "/hscore4" || req.method != "POST") return {};
    const auto started = Clock::now();
    http::Response refused;
    const auto submission = admit(req, refused);
    if (!submission) {
        return {finish(req.method, req.path, req.bodyTooLarge, "submit", std::move(refused), started), {}};
    }
    Attempt attempt = store_->trySubmit(submission->deviceId, submission->score);
    if (!attempt.busy) {
        return {finish(req.method, req.path, false, "submit", answerSubmission(attempt.standing), started), {}};
    }
    // Admitted already: the worker only writes and answers.
    return {std::nullopt, [this, submission = *submission, method = req.method, path = req.path, started] {
                return finish(method, path, false, "submit",
                              answerSubmission(store_->submit(submission.deviceId, submission.score)), started);
            }};
}

http::Response HscoreServer::submit(const http::Request& req) {
    http::Response refused;
    const auto submission = admit(req, refused);
    if (!submission) return refused;
    return answerSubmission(store_->submit(submission->deviceId, submission->score));
}

std::optional<Submission> HscoreServer::admit(const http::Request& req, http::Response& res) {
    // Every submission counts against its address, well-formed or not.
    if (!perAddress_.allow(req.peer)) {
        metrics_.refusal("rate_per_address");
        refuse(res, "Too many submissions from your network, please wait a minute.");
        return std::nullopt;
    }
    // A larger body is not read into memory.
    if (req.bodyTooLarge) {
        metrics_.refusal("too_large");
        refuse(res, "Submission too large.");
        return std::nullopt;
    }
    auto parsed = parseSubmission(req.body, config_.gameIds);
    if (const auto* refusal = std::get_if<Refusal>(&parsed)) {
        metrics_.refusal("invalid_submission");
        refuse(res, refusal->message);
        return std::nullopt;
    }
    auto& submission = std::get<Submission>(parsed);
    if (!perDevice_.allow(submission.deviceId)) {
        metrics_.refusal("rate_per_device");
        refuse(res, "Too many submissions from this device, please wait a minute.");
        return std::nullopt;
    }
    return std::move(submission);
}

http::Response HscoreServer::answerSubmission(const std::optional<Standing>& standing) {
    http::Response res;
    if (!standing) {
        metrics_.refusal("store_failed");
        refuse(res, "Server error, please try again later.");
        return res;
    }
    const Answer answer{config_.info, config_.newestVersion, standing->rank, config_.giftUrl,
                        publicBase_ + "/leaderboard?me=" + standing->token};
    res.setContent(answerJson(answer), "application/json; charset=utf-8");
    return res;
}

http::Response HscoreServer::leaderboard(const http::Request& req) {
    http::Response res;
    PageInput input;
    input.info = config_.info;
    std::optional<std::string> token;
    if (req.hasParam("me")) token = req.param("me");
    // A malformed token cannot be in the store; no need to ask for it.
    const bool ask = token && isWellFormedToken(*token);
    Board board = store_->board(ask ? std::optional<std::string_view>(*token) : std::nullopt, kTopRows);
    if (board.failed) {
        text(res, 503, "The leaderboard is not available right now.\n");
        return res;
    }
    if (token) {
        input.own = board.own ? PageInput::Own::found : PageInput::Own::unknown;
        if (board.own) input.me = *board.own;
    }
    input.top = std::move(board.top);
    // The page loads nothing from anywhere and runs no script.
    res.setHeader("Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'");
    res.setHeader("Referrer-Policy", "no-referrer");
    res.setContent(renderLeaderboard(input), "text/html; charset=utf-8");
    return res;
}

http::Response HscoreServer::health() {
    http::Response res;
    if (store_->boardSize()) text(res, 200, "ok\n");
    else text(res, 503, "The score store does not answer.\n");
    return res;
}

http::Response HscoreServer::metrics() {
    http::Response res;
    const auto size = store_->boardSize();
    res.setContent(metrics_.render(size ? *size : -1, http_ ? http_->openConnections() : 0, store_->catchUpCounts()),
                   "text/plain; version=0.0.4; charset=utf-8");
    return res;
}

} // namespace hscore
