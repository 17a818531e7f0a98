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

    // The exposition text; gauges as given (boardSize < 0: the store failed),
    // the store's catch-up counters when it has them.
    [[nodiscard]] std::string render(std::int64_t boardSize, std::int64_t openConnections,
                                     std::optional<CatchUpCounts> catchUp = std::nullopt) const;

private:
    struct Histogram {
        std::array<std::uint64_t, kBuckets.size()> counts{};
        std::uint64_t count = 0;
        double sum = 0;
    };
    mutable std::mutex mutex_;
    std::map<std::pair<std::string, int>, std::uint64_t> requests_;
    std::map<std::string, Histogram> latency_;
    std::map<std::string, std::uint64_t> refusals_;
};

} // namespace hscore
