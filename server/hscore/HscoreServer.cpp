#include "server/hscore/HscoreServer.h"

#include "server/hscore/Answer.h"
#include "server/hscore/LeaderboardPage.h"
#include "server/hscore/PlayerToken.h"
#include "server/hscore/Submission.h"
#include "server/http/HttpServer.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <iterator>
#include <thread>
#include <variant>

#include <unistd.h>

namespace hscore {

namespace {

// Submissions in one transaction at most: a burst is taken in several,
// each answered as its own commits.
constexpr std::size_t kMaxGroup = 256;

// How long the loop looks for more events before it sleeps, with the
// store's statements sent from it.
constexpr int kLoopSpinMicros = 100;

// The game shows the body of a 600 answer to the player as a toast.
constexpr int kStatusRefused = 600;

// The page's rows of the day's and the week's boards.
constexpr int kPeriodRows = 10;
// A neighbourhood further down than this is the player's own row alone:
// the store gives rows from the top only.
constexpr std::int64_t kMaxNeighbourRank = 10000;
// Rows of a JSON board query at most.
constexpr int kMaxQueryRows = 100;
// Names an archive query lists at most: a year of days.
constexpr int kMaxArchiveNames = 366;

using Clock = std::chrono::steady_clock;

// For submissions only; the other routes answer through text with ordinary status codes. The
// message is logged as well, so it must not contain anything that identifies a player.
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
    if (path == "/hscore4" || path == "/hscore4/replay") return "POST, OPTIONS";
    if (path == "/leaderboard" || path == "/board" || path == "/healthz" || path == "/metrics" || path == "/")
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

struct HscoreServer::Held {
    Submission submission;
    http::Ticket ticket;
    Clock::time_point started;
};

struct HscoreServer::Entered {
    std::vector<std::pair<http::Ticket, http::Response>> answers;
    std::vector<std::pair<std::string, std::int32_t>> raises; // token, score
};

// The limiters read config_ and not the parameter, which has been moved from by then. This relies
// on config_ being declared before them in the class.
HscoreServer::HscoreServer(Config config, std::unique_ptr<ScoreStore> store)
    : config_(std::move(config)), store_(std::move(store)), perAddress_(config_.ratePerAddress),
      perDevice_(config_.ratePerDevice) {}

// Serving has to end before any member goes. publicBase_ is declared after http_ and so is
// destroyed before it, while a request still running could be reading it.
HscoreServer::~HscoreServer() { stop(); }

std::unique_ptr<HscoreServer> HscoreServer::start(const Config& config, std::unique_ptr<ScoreStore> store,
                                                  std::unique_ptr<verify::ReplayLedger> ledger, Proofs::Clock clock) {
    std::unique_ptr<HscoreServer> server(new HscoreServer(config, std::move(store)));
    if (ledger && config.verifyMode != VerifyMode::off) {
        if (access(config.verifier.c_str(), X_OK) != 0) {
            std::fprintf(stderr, "mirrapel-hscore: the verifier %s cannot be run; no replay is verified\n",
                         config.verifier.c_str());
        }
        server->proofs_ = std::make_unique<Proofs>(config, *server->store_, std::move(ledger), server->metrics_,
                                                   std::move(clock));
    }
    http::Limits limits;
    limits.headTimeoutMs = config.headTimeoutSeconds * 1000;
    limits.bodyTimeoutMs = config.bodyTimeoutSeconds * 1000;
    limits.maxConnections = config.maxConnections;
    limits.maxPerAddress = config.maxConnectionsPerAddress;
    limits.workers = workerCount(config);
    // A replay's request is the largest the server reads.
    limits.maxBodyBytes = server->proofs_ ? kMaxReplayBodyBytes : kMaxSubmissionBytes;
    HscoreServer* raw = server.get();
    // In require mode a raise may first need its replay's verdict: those
    // stay on the workers.
    const bool grouped = server->store_->groupsSubmissions() &&
                         (!server->proofs_ || server->proofs_->mode() != VerifyMode::require);
    if (grouped && server->proofs_) {
        server->ledgerWriter_ = std::make_unique<GroupQueue<Entered>>(
            kMaxGroup, [raw](std::vector<Entered>& groups) { raw->enterGroups(groups); });
    }
    if (grouped) {
        server->writer_ = std::make_unique<GroupQueue<Held>>(
            kMaxGroup, [raw](std::vector<Held>& group) { raw->writeGroup(group); });
    }
    // A store that answers submissions on the loop itself spares each one
    // two hand-offs between threads; with verification on, a raise's prior
    // and its boards stay with the workers.
    const bool storeOnLoop = !grouped && !server->proofs_ && server->store_->submitsOnLoop();
    // The loop then waits for the database's replies as well as for its
    // clients; a reply comes some 20 to 70 us after its statement, where
    // waking the loop from its sleep costs about as much again
    // (resubmissions 50k/s without, 70k/s with).
    if (storeOnLoop) limits.spinMicros = kLoopSpinMicros;
    std::string error;
    std::optional<http::TlsFiles> tls;
    if (!config.tlsCertificate.empty()) tls = http::TlsFiles{config.tlsCertificate, config.tlsKey};
    server->http_ = http::HttpServer::start(
        config.host, config.port, limits, [raw](const http::Request& req) { return raw->handle(req); },
        [raw](http::Refusal reason) { raw->metrics_.refusal(http::refusalName(reason)); }, tls, error,
        grouped || storeOnLoop ? http::LoopHandler([raw](const http::Request& req, const http::Ticket& ticket) {
            return raw->onLoop(req, ticket);
        })
                               : http::LoopHandler(),
        grouped ? http::TurnEnd([raw] { raw->writer_->pushAll(raw->turn_); }) : http::TurnEnd());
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
    // The writer answers what it holds while the loop waits for it, and
    // writes what is left after that (its answers find no connection).
    if (http_) http_->stop();
    writer_.reset();
    ledgerWriter_.reset();
    // No request is left to hand it a replay; the verifications in progress
    // finish, the queued ones wait in the ledger for the next start.
    proofs_.reset();
}

http::Response HscoreServer::handle(const http::Request& req) {
    const auto started = Clock::now();
    http::Response res;
    std::string_view route = "other";
    const std::string_view allowed = allowedMethods(req.path);
    // HEAD is answered as GET; the HTTP layer leaves the body out.
    const bool get = req.method == "GET" || req.method == "HEAD";
    if (req.path == "/hscore4") route = "submit";
    if (req.path == "/hscore4/replay") route = "replay";
    if (req.path == "/hscore4" && req.method == "POST") {
        res = submit(req); // it refuses a large body with the game's toast
    } else if (req.path == "/hscore4/replay" && req.method == "POST") {
        res = submitReplay(req); // the same for a replay
    } else if (req.bodyTooLarge) {
        text(res, 413, "Request refused.\n");
    } else if (allowed.empty()) {
        text(res, 404, "Not found.\n");
    } else if (req.method == "OPTIONS") {
        res.status = 200;
        res.setHeader("Allow", std::string(allowed));
    } else if (req.path == "/hscore4" || req.path == "/hscore4/replay" || !get) {
        text(res, 405,
             req.path == "/hscore4"          ? "Submissions are POSTed.\n"
             : req.path == "/hscore4/replay" ? "Replays are POSTed.\n"
                                             : "Method not allowed.\n");
        res.setHeader("Allow", std::string(allowed));
    } else if (req.path == "/board") {
        route = "board";
        res = board(req);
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

http::LoopAnswer HscoreServer::onLoop(const http::Request& req, const http::Ticket& ticket) {
    // Only submissions: the page and the checks stay with the workers.
    if (req.path != "/hscore4" || req.method != "POST") return {};
    const auto started = Clock::now();
    http::Response refused;
    auto submission = admit(req, refused);
    if (!submission) {
        return {finish(req.method, req.path, req.bodyTooLarge, "submit", std::move(refused), started), {}, false};
    }
    if (!writer_) {
        const auto watch = [ticket](int fd, std::uint32_t events, std::function<void(std::uint32_t)> ready) {
            http::HttpServer::watch(ticket, fd, events, std::move(ready));
        };
        store_->submitOnLoop(
            submission->deviceId, submission->score, watch,
            [this, ticket, started](const std::optional<Standing>& standing) {
                http::HttpServer::answerHeld(
                    {{ticket, finish("POST", "/hscore4", false, "submit", answerSubmission(standing), started)}});
            });
        return {std::nullopt, {}, true};
    }
    // On to the writer with the rest of this turn's (TurnEnd).
    turn_.push_back(Held{std::move(*submission), ticket, started});
    return {std::nullopt, {}, true};
}

void HscoreServer::writeGroup(std::vector<Held>& group) {
    std::vector<Pending> pending;
    pending.reserve(group.size());
    for (const Held& h : group) pending.push_back(Pending{h.submission.deviceId, h.submission.score});
    const std::vector<Submitted> results = store_->submitGroup(pending);
    Entered entered;
    entered.answers.reserve(group.size());
    for (std::size_t i = 0; i < group.size(); ++i) {
        const Submitted& r = results[i];
        // As recorded() after each: a raised best enters today's and this
        // week's boards before its answer.
        if (ledgerWriter_ && r.standing && !(r.prior && pending[i].score <= *r.prior))
            entered.raises.emplace_back(r.standing->token, pending[i].score);
        entered.answers.emplace_back(group[i].ticket, finish("POST", "/hscore4", false, "submit",
                                                             answerSubmission(r.standing), group[i].started));
    }
    // Nothing raised, nothing to wait for: answered at once.
    if (!entered.raises.empty()) ledgerWriter_->push(std::move(entered));
    else http::HttpServer::answerHeld(std::move(entered.answers));
}

void HscoreServer::enterGroups(std::vector<Entered>& groups) {
    std::vector<std::pair<std::string, std::int32_t>> raises;
    std::vector<std::pair<http::Ticket, http::Response>> answers;
    for (Entered& e : groups) {
        std::move(e.raises.begin(), e.raises.end(), std::back_inserter(raises));
        std::move(e.answers.begin(), e.answers.end(), std::back_inserter(answers));
    }
    proofs_->recordedRaises(raises);
    http::HttpServer::answerHeld(std::move(answers));
}

http::Response HscoreServer::submit(const http::Request& req) {
    http::Response res;
    const auto submission = admit(req, res);
    if (!submission) return res;
    Lookup prior;
    if (proofs_) {
        prior = store_->find(store_->tokenOf(submission->deviceId));
        if (prior.failed) {
            metrics_.refusal("store_failed");
            refuse(res, "Server error, please try again later.");
            return res;
        }
        if (proofs_->mode() == VerifyMode::require) {
            if (auto why = proofs_->unranked(*submission, prior)) {
                metrics_.refusal("unverified");
                refuse(res, *why);
                return res;
            }
        }
    }
    const auto standing = store_->submit(submission->deviceId, submission->score);
    if (standing && proofs_) proofs_->recorded(standing->token, submission->score, prior);
    return answerSubmission(standing);
}

std::optional<Submission> HscoreServer::admit(const http::Request& req, http::Response& res) {
    // Every submission counts against its address, well-formed or not.
    if (overRate(perAddress_, req.peer, res)) return std::nullopt;
    // A larger body is not read into memory.
    if (req.bodyTooLarge || req.body.size() > kMaxSubmissionBytes) {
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
    if (overRate(perDevice_, submission.deviceId, res)) return std::nullopt;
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

bool HscoreServer::overRate(RateLimiter& limiter, std::string_view key, http::Response& res) {
    if (limiter.allow(key)) return false;
    const bool address = &limiter == &perAddress_;
    metrics_.refusal(address ? "rate_per_address" : "rate_per_device");
    refuse(res, address ? "Too many submissions from your network, please wait a minute."
                        : "Too many submissions from this device, please wait a minute.");
    return true;
}

http::Response HscoreServer::submitReplay(const http::Request& req) {
    http::Response res;
    if (overRate(perAddress_, req.peer, res)) return res;
    if (!proofs_) {
        // An older game's server: the game sends its submission anyway.
        text(res, 404, "Replays are not verified here.\n");
        return res;
    }
    if (req.bodyTooLarge) {
        metrics_.refusal("too_large");
        refuse(res, "Replay too large.");
        return res;
    }
    const auto parsed = parseReplaySubmission(req.body, config_.gameIds);
    if (const auto* refusal = std::get_if<Refusal>(&parsed)) {
        metrics_.refusal("invalid_replay");
        refuse(res, refusal->message);
        return res;
    }
    const auto& replay = std::get<ReplaySubmission>(parsed);
    if (overRate(perDevice_, replay.deviceId, res)) return res;
    const Proofs::Reply reply = proofs_->offer(replay);
    res.status = reply.status;
    if (reply.status == 200) {
        res.setContent(reply.body, "application/json; charset=utf-8");
    } else {
        res.setContent(reply.body, "text/plain; charset=utf-8");
        if (reply.status == 503) res.setHeader("Retry-After", "5");
    }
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
    // The rows around the player's when below the top: ranks from the
    // store's own order, read as far down as the neighbourhood reaches.
    constexpr std::int64_t kAround = 2;
    if (input.own == PageInput::Own::found && input.me.rank > kTopRows && input.me.rank <= kMaxNeighbourRank) {
        if (auto down = store_->top(static_cast<int>(input.me.rank + kAround))) {
            for (Standing& s : *down) {
                if (s.rank >= input.me.rank - kAround) input.neighbours.push_back(std::move(s));
            }
        }
    }
    if (proofs_) {
        input.marks = true;
        std::vector<std::string> tokens;
        for (const Standing& s : input.top) tokens.push_back(s.token);
        for (const Standing& s : input.neighbours) tokens.push_back(s.token);
        if (input.own == PageInput::Own::found) tokens.push_back(input.me.token);
        input.verified = proofs_->verifiedBests(tokens);
        for (const auto& [title, period] :
             {std::pair<std::string, std::string>{"Today", proofs_->today()}, {"This week", proofs_->thisWeek()}}) {
            PageInput::PeriodBoard periodBoard{title, period, {}, {}};
            if (auto rows = proofs_->ledger().top(period, kPeriodRows)) periodBoard.top = std::move(*rows);
            if (input.own == PageInput::Own::found) {
                if (auto rows = proofs_->ledger().around(period, input.me.token, static_cast<int>(kAround))) {
                    periodBoard.mine = std::move(*rows);
                }
            }
            input.periods.push_back(std::move(periodBoard));
        }
    }
    // The page loads nothing from anywhere and runs no script.
    res.setHeader("Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'");
    res.setHeader("Referrer-Policy", "no-referrer");
    res.setContent(renderLeaderboard(input), "text/html; charset=utf-8");
    return res;
}

http::Response HscoreServer::board(const http::Request& req) {
    http::Response res;
    // The archive: the names of the days' or weeks' boards, newest first.
    if (req.hasParam("archive")) {
        const std::string kind = req.param("archive");
        if (!proofs_ || (kind != "day" && kind != "week")) {
            text(res, proofs_ ? 400 : 404, proofs_ ? "Expected archive=day|week.\n" : "No archive here.\n");
            return res;
        }
        const auto names = proofs_->ledger().periods(kind, kMaxArchiveNames);
        if (!names) {
            text(res, 503, "The leaderboard is not available right now.\n");
            return res;
        }
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> w(buffer);
        w.StartObject();
        w.Key("archive");
        w.StartArray();
        for (const std::string& name : *names) w.String(name.c_str());
        w.EndArray();
        w.EndObject();
        res.setContent(std::string(buffer.GetString(), buffer.GetSize()) + "\n", "application/json; charset=utf-8");
        return res;
    }
    const std::string period = req.hasParam("period") ? req.param("period") : "all";
    int limit = 10;
    int around = 0;
    const auto number = [&req](const char* name, int fallback, int high) -> std::optional<int> {
        if (!req.hasParam(name)) return fallback;
        const std::string text = req.param(name);
        int value = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (ec != std::errc{} || end != text.data() + text.size() || value < 0 || value > high)
            return std::nullopt;
        return value;
    };
    const auto top = number("top", 10, kMaxQueryRows);
    const auto aroundParam = number("around", 0, 25);
    const std::string me = req.hasParam("me") ? req.param("me") : std::string();
    if (!top || !aroundParam || (!me.empty() && !isWellFormedToken(me))) {
        text(res, 400,
             "Expected period=all|today|week|day:YYYY-MM-DD|week:YYYY-Www, top=0..100, around=0..25, "
             "me=TOKEN.\n");
        return res;
    }
    limit = *top;
    around = *aroundParam;
    struct Row {
        std::string token;
        std::int32_t best;
        std::int64_t rank;
        bool verified;
    };
    std::vector<Row> rows;
    std::vector<Row> mine;
    std::string name = period;
    if (period == "all") {
        auto best = store_->top(limit);
        if (!best) {
            text(res, 503, "The leaderboard is not available right now.\n");
            return res;
        }
        std::vector<Standing> near;
        if (!me.empty() && around > 0) {
            const Lookup lookup = store_->find(me);
            if (lookup.standing && lookup.standing->rank <= kMaxNeighbourRank) {
                if (auto down = store_->top(static_cast<int>(lookup.standing->rank + around))) {
                    for (Standing& s : *down) {
                        if (s.rank >= lookup.standing->rank - around) near.push_back(std::move(s));
                    }
                }
            } else if (lookup.standing) {
                near.push_back(*lookup.standing);
            }
        }
        std::vector<std::string> tokens;
        for (const Standing& s : *best) tokens.push_back(s.token);
        for (const Standing& s : near) tokens.push_back(s.token);
        const auto verified = proofs_ ? proofs_->verifiedBests(tokens) : std::map<std::string, std::int32_t>{};
        const auto isVerified = [&verified](const Standing& s) {
            const auto it = verified.find(s.token);
            return it != verified.end() && it->second == s.best;
        };
        for (const Standing& s : *best) rows.push_back({s.token, s.best, s.rank, isVerified(s)});
        for (const Standing& s : near) mine.push_back({s.token, s.best, s.rank, isVerified(s)});
    } else {
        if (!proofs_) {
            text(res, 404, "This server keeps no daily or weekly boards.\n");
            return res;
        }
        if (period == "today") name = proofs_->today();
        else if (period == "week") name = proofs_->thisWeek();
        if (!verify::isPeriodName(name)) {
            text(res, 400, "Expected period=all|today|week|day:YYYY-MM-DD|week:YYYY-Www.\n");
            return res;
        }
        auto best = proofs_->ledger().top(name, limit);
        auto near = !me.empty() && around > 0 ? proofs_->ledger().around(name, me, around)
                                              : std::optional<std::vector<verify::PeriodEntry>>(std::in_place);
        if (!best || !near) {
            text(res, 503, "The leaderboard is not available right now.\n");
            return res;
        }
        for (const auto& e : *best) rows.push_back({e.token, e.best, e.rank, e.verified});
        for (const auto& e : *near) mine.push_back({e.token, e.best, e.rank, e.verified});
    }
    // Names only: a token is the key of a player's own page.
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> w(buffer);
    const auto write = [&w, &me](const std::vector<Row>& list) {
        w.StartArray();
        for (const Row& r : list) {
            w.StartObject();
            w.Key("rank");
            w.Int64(r.rank);
            w.Key("name");
            w.String(friendlyName(r.token).c_str());
            w.Key("best");
            w.Int(r.best);
            w.Key("verified");
            w.Bool(r.verified);
            w.Key("me");
            w.Bool(!me.empty() && r.token == me);
            w.EndObject();
        }
        w.EndArray();
    };
    w.StartObject();
    w.Key("period");
    w.String(name.c_str());
    w.Key("top");
    write(rows);
    w.Key("around");
    write(mine);
    w.EndObject();
    res.setContent(std::string(buffer.GetString(), buffer.GetSize()) + "\n", "application/json; charset=utf-8");
    return res;
}

http::Response HscoreServer::health() {
    http::Response res;
    // Tests whether a size came back, not its value, so an empty board counts as healthy.
    if (store_->boardSize()) text(res, 200, "ok\n");
    else text(res, 503, "The score store does not answer.\n");
    return res;
}

http::Response HscoreServer::metrics() {
    http::Response res;
    const auto size = store_->boardSize();
    res.setContent(metrics_.render(size ? *size : -1, http_ ? http_->openConnections() : 0,
                                   proofs_ ? proofs_->waiting() : -1, store_->catchUpCounts()),
                   "text/plain; version=0.0.4; charset=utf-8");
    return res;
}

} // namespace hscore
