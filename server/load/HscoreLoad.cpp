// mirrapel-hscore-load: submits a fixed number of scores over several
// keep-alive connections on loopback, reports submissions per second and
// latency percentiles, then checks every device's rank, and writes each
// device's token and expected best for the caller to compare with the store.
//
// Every device gets a distinct final best, reached by exactly one of its
// submissions (the others are lower, in a shuffled order), so the final
// ranking is known in advance whatever order the server saw them in.
//
// --prefill N fills a board before a run, through the store's own code
// (no server running): N other devices with bests below --score-base, so a
// run on a large board still knows its devices' ranks.
//
// --workload raise|resubmit --board N: instead, random devices of a board of
// N prefilled devices, spread over the whole board: raise makes every
// submission a new best of its device, resubmit sends 0 and so only asks
// for the rank. Each connection keeps to its own devices, so its raises
// arrive in order. Every answer's rank is checked against the bounds the
// known bests give (ties among the prefilled bests allow a range). With
// --direct and --data or --store, the same submissions go to the store
// itself on one thread, without HTTP: the store's own cost; --group N then
// sends them N at a time, one commit each (the store's submitGroup).

#include "server/hscore/PgScoreStore.h"
#include "server/hscore/SqliteScoreStore.h"

#include <httplib.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <arpa/inet.h>
#include <sys/socket.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <numeric>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Options {
    std::string host = "127.0.0.1";
    std::vector<int> ports = {8765}; // connections take them in turn
    std::string gameId = "4719053826143970";
    int requests = 100000;
    int devices = 2000;
    int connections = 8;
    std::string expectFile;
    int scoreBase = 0;
    int prefill = 0;
    std::string data;     // prefill: SQLite folder
    std::string store;    // prefill: PostgreSQL URI
    std::string workload; // raise, resubmit, or empty for the fixed devices
    int board = 0;
    bool direct = false;
    int group = 1; // --direct: submissions a commit
};

struct Job {
    int device;
    int score;
};

std::uint64_t splitmix(std::uint64_t x) {
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

// 32 lower-case hex digits, the shape of the desktop game's identifiers.
std::string deviceId(int device) {
    char text[33];
    std::snprintf(text, sizeof text, "%016llx%016llx",
                  static_cast<unsigned long long>(splitmix(static_cast<std::uint64_t>(device))),
                  static_cast<unsigned long long>(splitmix(static_cast<std::uint64_t>(device) + 0x5151)));
    return text;
}

std::string body(const Options& o, int device, int score) {
    return "Di=" + deviceId(device) + "&Gi=" + o.gameId + "&Gv=25&Gr=1&Dt=0&S=" + std::to_string(score) + "&P=";
}

// The answer's "R" and the token after "me=" in its "L"; the answer is our
// own compact JSON, so a plain search is enough here.
bool readAnswer(const std::string& json, long& rank, std::string& token) {
    const size_t r = json.find("\"R\":");
    const size_t me = json.find("me=");
    if (r == std::string::npos || me == std::string::npos) return false;
    rank = std::strtol(json.c_str() + r + 4, nullptr, 10);
    const size_t end = json.find('"', me);
    token = json.substr(me + 3, end - me - 3);
    return true;
}

bool parseOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        const std::string value = argv[i + 1];
        if (flag == "--host") o.host = value;
        else if (flag == "--port") {
            o.ports.clear();
            for (size_t at = 0; at <= value.size();) {
                const size_t comma = std::min(value.find(',', at), value.size());
                o.ports.push_back(std::stoi(value.substr(at, comma - at)));
                at = comma + 1;
            }
        } else if (flag == "--score-base") o.scoreBase = std::stoi(value);
        else if (flag == "--prefill") o.prefill = std::stoi(value);
        else if (flag == "--data") o.data = value;
        else if (flag == "--store") o.store = value;
        else if (flag == "--game-id") o.gameId = value;
        else if (flag == "--requests") o.requests = std::stoi(value);
        else if (flag == "--devices") o.devices = std::stoi(value);
        else if (flag == "--connections") o.connections = std::stoi(value);
        else if (flag == "--expect") o.expectFile = value;
        else if (flag == "--workload") o.workload = value;
        else if (flag == "--board") o.board = std::stoi(value);
        else if (flag == "--direct") o.direct = value == "1";
        else if (flag == "--group") o.group = std::stoi(value);
        else return false;
    }
    if (!o.workload.empty()) {
        return argc % 2 == 1 && (o.workload == "raise" || o.workload == "resubmit") && o.board > 0 &&
               o.connections > 0 && o.requests > 0 && (!o.direct || o.data.empty() != o.store.empty()) &&
               o.group >= 1 && (o.direct || o.group == 1);
    }
    if (o.prefill > 0) return argc % 2 == 1 && (o.data.empty() != o.store.empty());
    return argc % 2 == 1 && o.requests >= o.devices && o.devices > 0 && o.connections > 0 && !o.ports.empty();
}

double percentile(const std::vector<double>& sorted, double p) {
    if (sorted.empty()) return 0;
    const auto index = static_cast<size_t>(p * static_cast<double>(sorted.size() - 1) + 0.5);
    return sorted[std::min(index, sorted.size() - 1)];
}

std::string prefillId(int i) {
    char id[32];
    std::snprintf(id, sizeof id, "prefill%010d", i);
    return id;
}

// The bests --prefill gives, in its order.
std::vector<std::int32_t> prefillBests(int n) {
    std::mt19937 rng(777);
    std::vector<std::int32_t> bests(static_cast<size_t>(n));
    for (auto& b : bests) b = static_cast<std::int32_t>(rng() % 1000000000u);
    return bests;
}

int prefill(const Options& o) {
    std::unique_ptr<hscore::ScoreStore> store;
    if (!o.store.empty()) store = hscore::PgScoreStore::open(o.store, 1);
    else store = hscore::SqliteScoreStore::open(o.data + "/hscore.db");
    if (!store) return 1;
    std::mt19937 rng(777);
    const auto started = std::chrono::steady_clock::now();
    constexpr int kChunk = 100000;
    for (int first = 0; first < o.prefill; first += kChunk) {
        std::vector<std::pair<std::string, std::int32_t>> entries;
        for (int i = first; i < std::min(o.prefill, first + kChunk); ++i) {
            entries.emplace_back(prefillId(i), static_cast<std::int32_t>(rng() % 1000000000u));
        }
        if (!store->submitMany(entries)) return 1;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("prefill:     %d devices in %.1f s\n", o.prefill, seconds);
    return 0;
}

// The requests of a board-wide run: one keep-alive connection, each
// request one write, its answer read as it arrives. The timed run drives
// every connection from one thread (poll), as the Redis anchor's
// redis-benchmark does: a thread per connection blocked in its read paid a
// wake of the scheduler for every answer and capped what was measured.
class LeanClient {
public:
    LeanClient(std::string host, int port) : host_(std::move(host)), port_(port) {}
    ~LeanClient() { disconnect(); }
    LeanClient(const LeanClient&) = delete;
    LeanClient& operator=(const LeanClient&) = delete;

    [[nodiscard]] int fd() const { return fd_; }
    // Sends a POST of form to path; false when the connection failed.
    bool send(const std::string& path, const std::string& form) {
        if (fd_ < 0 && !connectNow()) return false;
        const std::string request = "POST " + path + " HTTP/1.1\r\nHost: " + host_ +
                                    "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                                    std::to_string(form.size()) + "\r\n\r\n" + form;
        for (size_t put = 0; put < request.size();) {
            const ssize_t n = ::send(fd_, request.data() + put, request.size() - put, MSG_NOSIGNAL);
            if (n <= 0) {
                disconnect();
                return false;
            }
            put += static_cast<size_t>(n);
        }
        return true;
    }
    enum class Got { answer, more, failed };
    // One read: answer with ok and the body once the whole answer is in.
    // The server's answers carry Content-Length and are never chunked.
    Got receive(bool& ok, std::string& body) {
        char buffer[4096];
        const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        if (n <= 0) {
            disconnect();
            return Got::failed;
        }
        in_.append(buffer, static_cast<size_t>(n));
        size_t headEnd = in_.find("\r\n\r\n");
        if (headEnd == std::string::npos) return Got::more;
        const size_t at = in_.find("Content-Length: ");
        if (at == std::string::npos || at > headEnd) {
            disconnect();
            return Got::failed;
        }
        const size_t length = std::strtoul(in_.c_str() + at + 16, nullptr, 10);
        headEnd += 4;
        if (in_.size() < headEnd + length) return Got::more;
        ok = in_.compare(0, 12, "HTTP/1.1 200") == 0;
        body = in_.substr(headEnd, length);
        in_.erase(0, headEnd + length);
        return Got::answer;
    }
    // send, then receive until the answer: true with the body of a 200.
    bool post(const std::string& path, const std::string& form, std::string& body) {
        if (!send(path, form)) return false;
        bool ok = false;
        for (;;) {
            const Got got = receive(ok, body);
            if (got == Got::failed) return false;
            if (got == Got::answer) return ok;
        }
    }

private:
    bool connectNow() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd_ < 0) return false;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port_));
        const int one = 1;
        if (inet_pton(AF_INET, host_.c_str(), &address.sin_addr) != 1 ||
            setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one) != 0 ||
            ::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            disconnect();
            return false;
        }
        return true;
    }
    void disconnect() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        in_.clear();
    }

    std::string host_;
    int port_;
    int fd_ = -1;
    std::string in_;
};

// Board-wide runs: what a device's rank may be, given every best.
class RankBounds {
public:
    explicit RankBounds(std::vector<std::int32_t> bests) : sorted_(std::move(bests)) {
        std::sort(sorted_.begin(), sorted_.end(), std::greater<>());
    }
    // 1 + the bests above, up to the bests at or above: ties go either way.
    [[nodiscard]] bool allows(std::int32_t best, long rank) const {
        const auto above =
            std::lower_bound(sorted_.begin(), sorted_.end(), best, std::greater<>()) - sorted_.begin();
        const auto atOrAbove =
            std::upper_bound(sorted_.begin(), sorted_.end(), best, std::greater<>()) - sorted_.begin();
        return rank >= above + 1 && rank <= atOrAbove;
    }

private:
    std::vector<std::int32_t> sorted_;
};

int wholeBoard(const Options& o) {
    std::vector<std::int32_t> bests = prefillBests(o.board);
    const bool raise = o.workload == "raise";
    const int lanes = o.direct ? 1 : o.connections;
    const int perLane = std::max(1, o.board / lanes);
    // Planned up front, so that timing covers sending only: lane c takes
    // devices c, c + lanes, ...; a raise goes 1 to 16 above the last.
    struct Step {
        int device;
        std::int32_t score;
    };
    std::vector<std::vector<Step>> plans(static_cast<size_t>(lanes));
    std::mt19937 rng(4242);
    for (int i = 0; i < o.requests; ++i) {
        const int lane = i % lanes;
        const int device =
            std::min(o.board - 1, lane + lanes * static_cast<int>(rng() % static_cast<unsigned>(perLane)));
        std::int32_t score = 0;
        if (raise) {
            bests[static_cast<size_t>(device)] += static_cast<std::int32_t>(1 + rng() % 16);
            score = bests[static_cast<size_t>(device)];
        }
        plans[static_cast<size_t>(lane)].push_back({device, score});
    }
    // Ranks are checked against the final bests: every resubmission's at
    // once (the bests stay), a raise's afterwards (others rise meanwhile).
    const RankBounds bounds(bests);
    std::vector<int> lastStep(static_cast<size_t>(o.board), -1);
    for (int lane = 0; lane < lanes; ++lane) {
        for (size_t k = 0; k < plans[static_cast<size_t>(lane)].size(); ++k)
            lastStep[static_cast<size_t>(plans[static_cast<size_t>(lane)][k].device)] = static_cast<int>(k);
    }
    std::unique_ptr<hscore::ScoreStore> store;
    if (o.direct) {
        if (!o.store.empty()) store = hscore::PgScoreStore::open(o.store, 1);
        else store = hscore::SqliteScoreStore::open(o.data + "/hscore.db");
        if (!store) return 1;
    }
    const auto ask = [&](LeanClient* client, int device, std::int32_t score, long& rank, std::string& token) {
        const std::string id = prefillId(device);
        if (!client) {
            const auto standing = store->submit(id, score);
            if (!standing) return false;
            rank = static_cast<long>(standing->rank);
            token = standing->token;
            return true;
        }
        const std::string text =
            "Di=" + id + "&Gi=" + o.gameId + "&Gv=25&Gr=1&Dt=0&S=" + std::to_string(score) + "&P=";
        std::string answer;
        return client->post("/hscore4", text, answer) && readAnswer(answer, rank, token);
    };
    struct Answered {
        bool ok = false;
        long rank = 0;
        std::string token;
    };
    // Steps [first, first + n) of a plan: one request each, or with --direct
    // and --group one commit for all of them.
    const auto askSome = [&](LeanClient* client, const std::vector<Step>& plan, size_t first, size_t n) {
        std::vector<Answered> out(n);
        if (client || o.group == 1) {
            for (size_t k = 0; k < n; ++k) {
                Answered& a = out[k];
                a.ok = ask(client, plan[first + k].device, plan[first + k].score, a.rank, a.token);
            }
            return out;
        }
        std::vector<hscore::Pending> group;
        for (size_t k = 0; k < n; ++k) group.push_back({prefillId(plan[first + k].device), plan[first + k].score});
        const auto results = store->submitGroup(group);
        for (size_t k = 0; k < n; ++k) {
            if (!results[k].standing) continue;
            out[k] = {true, static_cast<long>(results[k].standing->rank), results[k].standing->token};
        }
        return out;
    };

    std::atomic<int> failed{0};
    std::atomic<int> wrong{0};
    std::vector<double> latencies;
    latencies.reserve(static_cast<size_t>(o.requests));
    std::vector<std::pair<int, std::string>> expected; // device, token: raised devices

    // What one answer says, checked: the lane's step k, answered a.
    const auto record = [&](int lane, size_t k, const Answered& a, double took) {
        const Step& step = plans[static_cast<size_t>(lane)][k];
        latencies.push_back(took);
        if (!a.ok) {
            ++failed;
            return;
        }
        if (a.rank < 1 || a.rank > o.board ||
            (!raise && !bounds.allows(bests[static_cast<size_t>(step.device)], a.rank))) {
            if (wrong++ < 5) std::fprintf(stderr, "device %d: rank %ld\n", step.device, a.rank);
        }
        if (raise && lastStep[static_cast<size_t>(step.device)] == static_cast<int>(k)) {
            expected.emplace_back(step.device, a.token);
        }
    };
    const auto started = std::chrono::steady_clock::now();
    if (o.direct) {
        const auto& plan = plans.front();
        const size_t each = static_cast<size_t>(o.group);
        for (size_t first = 0; first < plan.size(); first += each) {
            const size_t n = std::min(each, plan.size() - first);
            const auto t0 = std::chrono::steady_clock::now();
            const std::vector<Answered> answers = askSome(nullptr, plan, first, n);
            const double took =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            // each is answered when its group is
            for (size_t k = first; k < first + n; ++k) record(0, k, answers[k - first], took);
        }
    } else {
        struct Lane {
            std::unique_ptr<LeanClient> client;
            size_t next = 0; // the step in flight
            std::chrono::steady_clock::time_point sent;
        };
        std::vector<Lane> states(static_cast<size_t>(lanes));
        std::vector<pollfd> polled;
        std::vector<int> polledLane;
        const auto sendNext = [&](int lane) {
            Lane& l = states[static_cast<size_t>(lane)];
            const auto& plan = plans[static_cast<size_t>(lane)];
            while (l.next < plan.size()) {
                const Step& step = plan[l.next];
                l.sent = std::chrono::steady_clock::now();
                const std::string text = "Di=" + prefillId(step.device) + "&Gi=" + o.gameId +
                                         "&Gv=25&Gr=1&Dt=0&S=" + std::to_string(step.score) + "&P=";
                if (l.client->send("/hscore4", text)) return;
                record(lane, l.next++, Answered{}, 0);
            }
        };
        for (int lane = 0; lane < lanes; ++lane) {
            states[static_cast<size_t>(lane)].client =
                std::make_unique<LeanClient>(o.host, o.ports[static_cast<size_t>(lane) % o.ports.size()]);
            sendNext(lane);
        }
        for (;;) {
            polled.clear();
            polledLane.clear();
            for (int lane = 0; lane < lanes; ++lane) {
                const Lane& l = states[static_cast<size_t>(lane)];
                if (l.next >= plans[static_cast<size_t>(lane)].size()) continue;
                polled.push_back(pollfd{l.client->fd(), POLLIN, 0});
                polledLane.push_back(lane);
            }
            if (polled.empty()) break;
            if (::poll(polled.data(), polled.size(), -1) < 0) continue;
            for (size_t i = 0; i < polled.size(); ++i) {
                if (polled[i].revents == 0) continue;
                const int lane = polledLane[i];
                Lane& l = states[static_cast<size_t>(lane)];
                Answered a;
                std::string answer;
                const LeanClient::Got got = l.client->receive(a.ok, answer);
                if (got == LeanClient::Got::more) continue;
                const double took =
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - l.sent).count();
                a.ok = got == LeanClient::Got::answer && a.ok && readAnswer(answer, a.rank, a.token);
                record(lane, l.next++, a, took);
                sendNext(lane);
            }
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::sort(latencies.begin(), latencies.end());
    std::printf("submissions: %d (%s, board of %d) over %d %s in %.2f s\n", o.requests, o.workload.c_str(),
                o.board, lanes, o.direct ? "thread, the store itself" : "connections", seconds);
    if (o.group > 1) std::printf("groups:      %d submissions a commit\n", o.group);
    std::printf("throughput:  %.0f submissions/s\n", static_cast<double>(o.requests) / seconds);
    std::printf("latency:     p50 %.3f ms, p99 %.3f ms, max %.3f ms\n", percentile(latencies, 0.50),
                percentile(latencies, 0.99), latencies.empty() ? 0.0 : latencies.back());
    std::printf("failed:      %d\n", failed.load());
    if (raise) {
        // Up to 2,000 of the raised devices asked again, now that no best
        // moves: each rank must be the one its final best earns.
        std::unique_ptr<LeanClient> client;
        if (!o.direct) client = std::make_unique<LeanClient>(o.host, o.ports.front());
        int asked = 0;
        for (size_t i = 0; i < expected.size(); i += std::max<size_t>(1, expected.size() / 2000)) {
            const int device = expected[i].first;
            long rank = 0;
            std::string token;
            ++asked;
            if (!ask(client.get(), device, 0, rank, token) || token != expected[i].second ||
                !bounds.allows(bests[static_cast<size_t>(device)], rank)) {
                if (wrong++ < 5) std::fprintf(stderr, "device %d afterwards: rank %ld\n", device, rank);
            }
        }
        std::printf("ranks:       %d of %d answers and %d asked afterwards wrong\n", wrong.load(), o.requests,
                    asked);
    } else {
        std::printf("ranks:       %d of %d answers wrong\n", wrong.load(), o.requests);
    }
    if (!o.expectFile.empty()) {
        std::ofstream out(o.expectFile);
        for (const auto& [device, token] : expected)
            out << token << '|' << bests[static_cast<size_t>(device)] << '\n';
    }
    return failed.load() == 0 && wrong.load() == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parseOptions(argc, argv, o)) {
        std::fprintf(stderr,
                     "usage: mirrapel-hscore-load --port N[,N...] [--host H] [--game-id ID] [--requests N]"
                     " [--devices N] [--connections N] [--expect FILE] [--score-base B]\n"
                     "       mirrapel-hscore-load --prefill N (--data DIR | --store URI)\n"
                     "       mirrapel-hscore-load --workload raise|resubmit --board N [--requests N]"
                     " [--connections N] (--port N[,N...] | --direct 1 [--group N] (--data DIR | --store URI))\n"
                     "  requests must be at least devices; a run's bests are B + 7, B + 14, ...\n");
        return 2;
    }
    if (o.prefill > 0) return prefill(o);
    if (!o.workload.empty()) return wholeBoard(o);

    // Distinct bests: device d's best is 7 * (its place in a shuffle) + 7.
    std::mt19937 rng(12345);
    std::vector<int> order(static_cast<size_t>(o.devices));
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), rng);
    std::vector<int> best(static_cast<size_t>(o.devices));
    for (int i = 0; i < o.devices; ++i)
        best[static_cast<size_t>(order[static_cast<size_t>(i)])] = o.scoreBase + 7 * i + 7;

    std::vector<Job> jobs;
    jobs.reserve(static_cast<size_t>(o.requests));
    for (int d = 0; d < o.devices; ++d) jobs.push_back({d, best[static_cast<size_t>(d)]});
    for (int i = o.devices; i < o.requests; ++i) {
        const int d = static_cast<int>(rng() % static_cast<unsigned>(o.devices));
        jobs.push_back({d, static_cast<int>(rng() % static_cast<unsigned>(best[static_cast<size_t>(d)] + 1))});
    }
    std::shuffle(jobs.begin(), jobs.end(), rng);
    std::vector<std::string> bodies;
    bodies.reserve(jobs.size());
    for (const Job& j : jobs) bodies.push_back(body(o, j.device, j.score));

    std::atomic<size_t> next{0};
    std::atomic<int> failed{0};
    std::mutex merge;
    std::vector<double> latencies;
    latencies.reserve(jobs.size());
    std::vector<std::string> tokens(static_cast<size_t>(o.devices));

    const auto started = std::chrono::steady_clock::now();
    std::vector<std::thread> workers;
    for (int c = 0; c < o.connections; ++c) {
        workers.emplace_back([&, c] {
            httplib::Client client(o.host, o.ports[static_cast<size_t>(c) % o.ports.size()]);
            client.set_keep_alive(true);
            client.set_tcp_nodelay(true);
            std::vector<double> mine;
            std::vector<std::pair<int, std::string>> seen;
            for (size_t i = next++; i < jobs.size(); i = next++) {
                const auto t0 = std::chrono::steady_clock::now();
                auto res = client.Post("/hscore4", bodies[i], "application/x-www-form-urlencoded");
                const auto t1 = std::chrono::steady_clock::now();
                mine.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
                long rank = 0;
                std::string token;
                if (!res || res->status != 200 || !readAnswer(res->body, rank, token)) {
                    ++failed;
                    continue;
                }
                const Job& job = jobs[i];
                if (job.score == best[static_cast<size_t>(job.device)]) seen.emplace_back(job.device, token);
            }
            std::lock_guard lock(merge);
            latencies.insert(latencies.end(), mine.begin(), mine.end());
            for (auto& [d, t] : seen) tokens[static_cast<size_t>(d)] = t;
        });
    }
    for (auto& w : workers) w.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    std::sort(latencies.begin(), latencies.end());
    std::printf("submissions: %d over %d connections in %.2f s\n", o.requests, o.connections, seconds);
    std::printf("throughput:  %.0f submissions/s\n", static_cast<double>(o.requests) / seconds);
    std::printf("latency:     p50 %.3f ms, p99 %.3f ms, max %.3f ms\n", percentile(latencies, 0.50),
                percentile(latencies, 0.99), latencies.empty() ? 0.0 : latencies.back());
    std::printf("failed:      %d\n", failed.load());

    // Afterwards: a zero score never lowers a best, so every device's answer
    // must now give the rank its distinct best earns among all devices.
    // Asked of every process in turn: each must know every commit.
    std::vector<std::unique_ptr<httplib::Client>> clients;
    for (int port : o.ports) {
        clients.push_back(std::make_unique<httplib::Client>(o.host, port));
        clients.back()->set_keep_alive(true);
        clients.back()->set_tcp_nodelay(true);
    }
    int wrongRanks = 0;
    for (int d = 0; d < o.devices; ++d) {
        auto res = clients[static_cast<size_t>(d) % clients.size()]->Post("/hscore4", body(o, d, 0),
                                                                          "application/x-www-form-urlencoded");
        long rank = 0;
        std::string token;
        const long expected = o.devices - ((best[static_cast<size_t>(d)] - o.scoreBase) / 7 - 1);
        if (!res || res->status != 200 || !readAnswer(res->body, rank, token) || rank != expected ||
            token != tokens[static_cast<size_t>(d)]) {
            if (wrongRanks++ < 5) std::fprintf(stderr, "device %d: rank %ld, expected %ld\n", d, rank, expected);
        }
    }
    std::printf("ranks:       %d of %d devices wrong afterwards\n", wrongRanks, o.devices);

    if (!o.expectFile.empty()) {
        std::ofstream out(o.expectFile);
        for (size_t d = 0; d < tokens.size(); ++d) out << tokens[d] << '|' << best[d] << '\n';
    }
    return failed.load() == 0 && wrongRanks == 0 ? 0 : 1;
}
