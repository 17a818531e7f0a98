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

#include "server/hscore/PgScoreStore.h"
#include "server/hscore/SqliteScoreStore.h"

#include <httplib.h>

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
    std::string data;  // prefill: SQLite folder
    std::string store; // prefill: PostgreSQL URI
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
        else return false;
    }
    if (o.prefill > 0) return argc % 2 == 1 && (o.data.empty() != o.store.empty());
    return argc % 2 == 1 && o.requests >= o.devices && o.devices > 0 && o.connections > 0 && !o.ports.empty();
}

double percentile(const std::vector<double>& sorted, double p) {
    if (sorted.empty()) return 0;
    const auto index = static_cast<size_t>(p * static_cast<double>(sorted.size() - 1) + 0.5);
    return sorted[std::min(index, sorted.size() - 1)];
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
            char id[32];
            std::snprintf(id, sizeof id, "prefill%010d", i);
            entries.emplace_back(id, static_cast<std::int32_t>(rng() % 1000000000u));
        }
        if (!store->submitMany(entries)) return 1;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("prefill:     %d devices in %.1f s\n", o.prefill, seconds);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parseOptions(argc, argv, o)) {
        std::fprintf(stderr, "usage: mirrapel-hscore-load --port N[,N...] [--host H] [--game-id ID] [--requests N]"
                             " [--devices N] [--connections N] [--expect FILE] [--score-base B]\n"
                             "       mirrapel-hscore-load --prefill N (--data DIR | --store URI)\n"
                             "  requests must be at least devices; a run's bests are B + 7, B + 14, ...\n");
        return 2;
    }
    if (o.prefill > 0) return prefill(o);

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
