#pragma once
// Counters for GET /metrics, in the Prometheus text format: requests by
// route and status, a latency histogram by route, refusals by reason, and
// gauges read at each scrape.

#include "server/hscore/ScoreStore.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace hscore {

class Metrics {
public:
    // Upper bounds of the latency buckets, in seconds.
    static constexpr std::array<double, 12> kBuckets = {0.0001, 0.00025, 0.0005, 0.001, 0.0025, 0.005,
                                                        0.01,   0.025,   0.05,   0.1,   0.25,   1.0};

    void request(std::string_view route, int status, double seconds);
    void refusal(std::string_view reason);
    // One replay judged: its verdict, the verifier's wall time and how long
    // it waited in the queue.
    void verification(std::string_view verdict, double verifySeconds, double queueSeconds);

    // Upper bounds of the verification and queue-wait buckets, in seconds.
    static constexpr std::array<double, 10> kVerifyBuckets = {0.005, 0.01, 0.025, 0.05, 0.1, 0.25, 0.5, 1, 2, 5};

    // The exposition text; gauges as given (boardSize < 0: the store failed;
    // verifyQueued < 0: verification is off), the store's catch-up counters
    // when it has them.
    [[nodiscard]] std::string render(std::int64_t boardSize, std::int64_t openConnections,
                                     std::int64_t verifyQueued = -1,
                                     std::optional<CatchUpCounts> catchUp = std::nullopt) const;

private:
    struct Histogram {
        std::array<std::uint64_t, kBuckets.size()> counts{};
        std::uint64_t count = 0;
        double sum = 0;
    };
    struct VerifyHistogram {
        std::array<std::uint64_t, kVerifyBuckets.size()> counts{};
        std::uint64_t count = 0;
        double sum = 0;
        void add(double seconds);
        void render(std::string& out, const std::string& name) const;
    };
    std::map<std::string, std::uint64_t> verdicts_;
    VerifyHistogram verifyTime_;
    VerifyHistogram queueWait_;
    mutable std::mutex mutex_;
    std::map<std::pair<std::string, int>, std::uint64_t> requests_;
    std::map<std::string, Histogram> latency_;
    std::map<std::string, std::uint64_t> refusals_;
};

} // namespace hscore
