#include "server/hscore/HscoreServer.h"

#include "server/hscore/Answer.h"
#include "server/hscore/LeaderboardPage.h"
#include "server/hscore/PlayerToken.h"
#include "server/hscore/Submission.h"

#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <variant>

namespace hscore {

namespace {

// The game shows the body of a 600 answer to the player as a toast.
constexpr int kStatusRefused = 600;

using Clock = std::chrono::steady_clock;
// Set when a request is routed, read by the log line of its answer; each
// request is handled start to end on one pool thread.
thread_local Clock::time_point requestStart{};

void refuse(httplib::Response& res, const std::string& message) {
    res.status = kStatusRefused;
    res.set_content(message, "text/plain; charset=utf-8");
}

// The page link stays as the game received it however the server is
// reached; an IPv6 literal needs brackets to be an address.
std::string defaultBase(const std::string& host, int port) {
    const std::string shown = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    return "http://" + shown + ":" + std::to_string(port);
}

// One line per request, without identifiers: no query (it holds the page
// token) and no body, except the refusal text, which names no value.
void logRequest(const httplib::Request& req, const httplib::Response& res) {
    char when[32] = "-";
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    if (gmtime_r(&now, &utc) != nullptr) std::strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%SZ", &utc);
    std::string line = std::string(when) + " " + req.method + " " + req.path + " " + std::to_string(res.status);
    if (requestStart != Clock::time_point{}) {
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - requestStart).count();
        char took[32];
        std::snprintf(took, sizeof took, " %.2fms", ms);
        line += took;
        requestStart = {};
    }
    if (res.status == kStatusRefused) line += " \"" + res.body + "\"";
    line += "\n";
    // One write per line, so lines of concurrent requests do not interleave.
    std::fwrite(line.data(), 1, line.size(), stderr);
}

} // namespace

HscoreServer::HscoreServer(Config config, std::unique_ptr<ScoreStore> store)
    : config_(std::move(config)), store_(std::move(store)), http_(std::make_unique<httplib::Server>()) {}

HscoreServer::~HscoreServer() { stop(); }

std::unique_ptr<HscoreServer> HscoreServer::start(const Config& config, std::unique_ptr<ScoreStore> store) {
    std::unique_ptr<HscoreServer> server(new HscoreServer(config, std::move(store)));
    server->routes();
    httplib::Server& http = *server->http_;
    if (config.port == 0) {
        server->port_ = http.bind_to_any_port(config.host);
        if (server->port_ < 0) server->port_ = 0;
    } else if (http.bind_to_port(config.host, config.port)) {
        server->port_ = config.port;
    }
    if (server->port_ == 0) {
        std::fprintf(stderr, "mirrapel-hscore: cannot listen on %s:%d\n", config.host.c_str(), config.port);
        return nullptr;
    }
    server->publicBase_ = config.publicBase.empty() ? defaultBase(config.host, server->port_) : config.publicBase;
    server->thread_ = std::thread([&http] { http.listen_after_bind(); });
    return server;
}

void HscoreServer::stop() {
    if (!thread_.joinable()) return;
    http_->stop();
    thread_.join();
}

void HscoreServer::routes() {
    httplib::Server& http = *http_;
    // A larger body is not read into memory: the library answers it with
    // 413, which the error handler turns into the game's refusal form.
    http.set_payload_max_length(kMaxSubmissionBytes);
    // The game opens one connection per submission; the load test and
    // browsers keep theirs, so allow a connection many requests.
    http.set_keep_alive_max_count(1000);
    // Answers are one small write after the client's last packet; without
    // this, delayed acknowledgements add tens of milliseconds to each.
    http.set_tcp_nodelay(true);
    // Only SO_REUSEADDR, for a quick restart. The library's default also sets
    // SO_REUSEPORT, which would let a second server start on a port already
    // served and silently split the players between two databases.
    http.set_socket_options([](socket_t sock) {
        const int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    http.set_default_headers({{"X-Content-Type-Options", "nosniff"}, {"Cache-Control", "no-store"}});

    http.set_pre_routing_handler([](const httplib::Request&, httplib::Response&) {
        requestStart = Clock::now();
        return httplib::Server::HandlerResponse::Unhandled;
    });
    if (!config_.quiet) http.set_logger(logRequest);

    http.Post("/hscore4", [this](const httplib::Request& req, httplib::Response& res) {
        const auto parsed = parseSubmission(req.body, config_.gameIds);
        if (const auto* refusal = std::get_if<Refusal>(&parsed)) {
            refuse(res, refusal->message);
            return;
        }
        const auto& submission = std::get<Submission>(parsed);
        const auto standing = store_->submit(submission.deviceId, submission.score);
        if (!standing) {
            refuse(res, "Server error, please try again later.");
            return;
        }
        const Answer answer{config_.info, config_.newestVersion, standing->rank, config_.giftUrl,
                            publicBase_ + "/leaderboard?me=" + standing->token};
        res.set_content(answerJson(answer), "application/json; charset=utf-8");
    });
    http.Get("/hscore4", [](const httplib::Request&, httplib::Response& res) {
        res.status = 405;
        res.set_header("Allow", "POST");
        res.set_content("Submissions are POSTed.\n", "text/plain; charset=utf-8");
    });

    http.Get("/leaderboard", [this](const httplib::Request& req, httplib::Response& res) {
        PageInput input;
        input.info = config_.info;
        if (req.has_param("me")) {
            const std::string token = req.get_param_value("me");
            // A malformed token cannot be in the store; no need to ask it.
            const Lookup lookup = isWellFormedToken(token) ? store_->find(token) : Lookup{};
            if (lookup.failed) {
                res.status = 503;
                res.set_content("The leaderboard is not available right now.\n", "text/plain; charset=utf-8");
                return;
            }
            input.own = lookup.standing ? PageInput::Own::found : PageInput::Own::unknown;
            if (lookup.standing) input.me = *lookup.standing;
        }
        auto top = store_->top(kTopRows);
        if (!top) {
            res.status = 503;
            res.set_content("The leaderboard is not available right now.\n", "text/plain; charset=utf-8");
            return;
        }
        input.top = std::move(*top);
        // The page loads nothing from anywhere and runs no script.
        res.set_header("Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'");
        res.set_header("Referrer-Policy", "no-referrer");
        res.set_content(renderLeaderboard(input), "text/html; charset=utf-8");
    });
    http.Get("/", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/leaderboard"); });

    http.set_error_handler([](const httplib::Request& req, httplib::Response& res) {
        if (res.status == 413 && req.path == "/hscore4") {
            refuse(res, "Submission too large.");
            return;
        }
        if (res.body.empty()) {
            res.set_content(res.status == 404 ? "Not found.\n" : "Request refused.\n", "text/plain; charset=utf-8");
        }
    });
}

} // namespace hscore
