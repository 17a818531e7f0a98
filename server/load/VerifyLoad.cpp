// mirrapel-hscore-verify-load: verified submissions at a steady rate beside
// plain ones, on loopback, for the figures of the server's README.
//
// From one replay of the game (--replay FILE, e.g. `mirrapel
// --export-replay`) it makes one replay per device, the game's own writer
// changing only the device it names, and sends each as the game does: the
// replay (POST /hscore4/replay), then the submission of its score. Beside
// them, --plain-connections keep-alive connections send plain submissions
// as fast as they are answered. At the end it waits for the queue to empty
// and reads the server's own histograms of queue wait and verification time.
//
//   --burst N: N replays at once instead, timed until all are judged
//   (verification capacity: run the server with --verify-workers 1).
//   --bogus: replays of random bytes instead (a flood of junk), each of
//   its own device and answered 200 (queued) or 503 (the queue full).

#include "replay/ReplayFile.h"
#include "server/hscore/Submission.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
    std::vector<int> ports = {8765};
    std::string gameId = "4719053826143970";
    std::string replayFile;
    double rate = 100;   // verified submissions a second
    double seconds = 10; // how long
    int burst = 0;
    int plainConnections = 0;
    int plainDevices = 100000;
    int plainBase = 0; // plain devices are pv<base + k>
    bool bogus = false;
};

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

std::string metrics(int port) {
    httplib::Client c("127.0.0.1", port);
    c.set_read_timeout(10);
    auto res = c.Get("/metrics");
    return res ? res->body : std::string();
}

// Sums a metric over every port: a counter or a histogram bucket.
double sum(const std::vector<int>& ports, const std::string& name) {
    double total = 0;
    const std::regex line("^" + std::regex_replace(name, std::regex(R"([{}+.\[\]])"), R"(\$&)") + R"( (\S+)$)",
                          std::regex::multiline);
    for (int port : ports) {
        const std::string text = metrics(port);
        std::smatch m;
        if (std::regex_search(text, m, line)) total += std::stod(m[1]);
    }
    return total;
}

double queued(int port) {
    std::smatch m;
    const std::string text = metrics(port);
    static const std::regex line(R"(^mirrapel_hscore_verification_queued (\d+)$)", std::regex::multiline);
    return std::regex_search(text, m, line) ? std::stod(m[1]) : -1;
}

void report(const Options& o, double sent, double started) {
    const char* buckets[] = {"0.005", "0.01", "0.025", "0.05", "0.1", "0.25", "0.5", "1", "2", "5", "+Inf"};
    const double all = sum(o.ports, "mirrapel_hscore_verification_queue_seconds_count");
    std::printf("verifications: %.0f judged of %.0f sent; by verdict:", all, sent);
    for (const char* v : {"verified", "wrong_score", "wrong_device", "inconsistent", "unreadable", "crashed",
                          "over_limit", "not_started"}) {
        const double n = sum(o.ports, std::string("mirrapel_hscore_verifications_total{verdict=\"") + v + "\"}");
        if (n > 0) std::printf(" %s %.0f", v, n);
    }
    std::printf("\n");
    const double busy = sum(o.ports, "mirrapel_hscore_refusals_total{reason=\"verify_queue_full\"}");
    if (busy > 0) std::printf("  refused, queue full: %.0f\n", busy);
    const double verifySum = sum(o.ports, "mirrapel_hscore_verification_seconds_sum");
    std::printf("  verifier wall time: mean %.1f ms\n", all > 0 ? verifySum / all * 1000 : 0);
    std::printf("  queue wait: mean %.0f ms; waited at most ...",
                all > 0 ? sum(o.ports, "mirrapel_hscore_verification_queue_seconds_sum") / all * 1000 : 0);
    for (const char* b : buckets) {
        const double n =
            sum(o.ports, std::string("mirrapel_hscore_verification_queue_seconds_bucket{le=\"") + b + "\"}");
        std::printf(" %s s: %.2f%%", b, all > 0 ? 100 * n / all : 0);
    }
    std::printf("\n  (%.1f s from the first replay to the last verdict)\n",
                std::chrono::duration<double>(Clock::now().time_since_epoch()).count() - started);
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const auto next = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "%s expects a value\n", a.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--ports") {
            o.ports.clear();
            std::string list = next();
            for (std::size_t at = 0; at < list.size();) {
                const std::size_t comma = list.find(',', at);
                o.ports.push_back(std::atoi(list.substr(at, comma - at).c_str()));
                at = comma == std::string::npos ? list.size() : comma + 1;
            }
        } else if (a == "--replay") o.replayFile = next();
        else if (a == "--rate") o.rate = std::atof(next().c_str());
        else if (a == "--seconds") o.seconds = std::atof(next().c_str());
        else if (a == "--burst") o.burst = std::atoi(next().c_str());
        else if (a == "--plain-connections") o.plainConnections = std::atoi(next().c_str());
        else if (a == "--plain-devices") o.plainDevices = std::atoi(next().c_str());
        else if (a == "--plain-base") o.plainBase = std::atoi(next().c_str());
        else if (a == "--bogus") o.bogus = true;
        else {
            std::fprintf(stderr, "unknown option %s\n", a.c_str());
            return 2;
        }
    }
    std::ifstream in(o.replayFile, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const replay::ReadResult read = replay::decode(bytes);
    if (!read.replay) {
        std::fprintf(stderr, "mirrapel-hscore-verify-load: %s is no replay: %s\n", o.replayFile.c_str(),
                     read.detail.c_str());
        return 1;
    }
    const replay::Replay base = *read.replay;
    const int score = static_cast<int>(base.claim.score);
    const int count = o.burst > 0 ? o.burst : static_cast<int>(o.rate * o.seconds);
    // Every body made before the clock starts.
    std::vector<std::pair<std::string, std::string>> bodies;
    for (int i = 0; i < count; ++i) {
        replay::Replay r = base;
        char device[32];
        std::snprintf(device, sizeof device, "vload%08d", i);
        r.deviceId = device;
        std::vector<std::uint8_t> b = replay::encode(r);
        if (o.bogus) {
            // As long as a real one, every byte drawn at random.
            std::uint64_t x = 0x9e3779b97f4a7c15ULL * static_cast<std::uint64_t>(i + 1);
            for (std::uint8_t& byte : b) {
                x ^= x << 13;
                x ^= x >> 7;
                x ^= x << 17;
                byte = static_cast<std::uint8_t>(x);
            }
        }
        bodies.emplace_back("Di=" + r.deviceId + "&Gi=" + o.gameId + "&S=" + std::to_string(score) +
                                "&Rp=" + hscore::encodeBase64Url(std::string(b.begin(), b.end())),
                            "Di=" + r.deviceId + "&Gi=" + o.gameId +
                                "&Gv=25&Gr=1&Dt=0&S=" + std::to_string(score) + "&P=");
    }

    std::atomic<bool> running{true};
    std::mutex mutex;
    std::vector<double> plainMs;
    std::atomic<long> plainFailed{0};
    std::vector<std::thread> plain;
    for (int c = 0; c < o.plainConnections; ++c) {
        plain.emplace_back([&, c] {
            httplib::Client client("127.0.0.1", o.ports[static_cast<std::size_t>(c) % o.ports.size()]);
            client.set_keep_alive(true);
            client.set_tcp_nodelay(true);
            std::vector<double> mine;
            for (long k = c; running; k += o.plainConnections) {
                const std::string body = "Di=pv" + std::to_string(o.plainBase + k % o.plainDevices) +
                                         "&Gi=" + o.gameId + "&Gv=25&Gr=1&Dt=0&S=" + std::to_string(k % 997) + "&P=";
                const auto t = Clock::now();
                auto res = client.Post("/hscore4", body, "application/x-www-form-urlencoded");
                mine.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t).count());
                if (!res || res->status != 200) ++plainFailed;
            }
            std::lock_guard lock(mutex);
            plainMs.insert(plainMs.end(), mine.begin(), mine.end());
        });
    }

    const double started = std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
    const auto t0 = Clock::now();
    std::atomic<int> nextJob{0};
    std::atomic<long> replayFailed{0};
    std::atomic<long> replayBusy{0};
    // Senders at the rate: each job is due at t0 + i / rate (all at once in a burst).
    std::vector<std::thread> senders;
    for (int s = 0; s < 16; ++s) {
        senders.emplace_back([&, s] {
            httplib::Client client("127.0.0.1", o.ports[static_cast<std::size_t>(s) % o.ports.size()]);
            client.set_keep_alive(true);
            client.set_tcp_nodelay(true);
            for (int i; (i = nextJob++) < count;) {
                if (o.burst == 0) std::this_thread::sleep_until(t0 + std::chrono::duration<double>(i / o.rate));
                auto a = client.Post("/hscore4/replay", bodies[static_cast<std::size_t>(i)].first,
                                     "application/x-www-form-urlencoded");
                if (a && a->status == 503) {
                    ++replayBusy;
                    continue;
                }
                auto b = client.Post("/hscore4", bodies[static_cast<std::size_t>(i)].second,
                                     "application/x-www-form-urlencoded");
                if (!a || a->status != 200 || !b || b->status != 200) ++replayFailed;
            }
        });
    }
    for (std::thread& t : senders) t.join();
    const double sendSeconds = std::chrono::duration<double>(Clock::now() - t0).count();
    running = false;
    for (std::thread& t : plain) t.join();
    // Wait for every verdict.
    for (int i = 0; i < 600; ++i) {
        bool empty = true;
        for (int port : o.ports) empty = empty && queued(port) == 0;
        if (empty) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    std::printf("sent %d %s (%.0f game levels each) in %.1f s: %.1f/s; %ld refused 503 (queue full), %ld not "
                "answered 200\n",
                count, o.bogus ? "bogus replays" : "verified submissions", static_cast<double>(base.claim.level),
                sendSeconds, count / sendSeconds, replayBusy.load(), replayFailed.load());
    if (!plainMs.empty()) {
        std::printf("plain submissions beside them: %zu in %.1f s, %.0f/s, p50 %.2f ms, p99 %.2f ms, %ld failed\n",
                    plainMs.size(), sendSeconds, static_cast<double>(plainMs.size()) / sendSeconds,
                    percentile(plainMs, 0.5), percentile(plainMs, 0.99), plainFailed.load());
    }
    report(o, count, started);
    return 0;
}
