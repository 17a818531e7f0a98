#pragma once
// Submissions a minute per key (a client address, a device): a token bucket
// per key that holds a minute's allowance and refills steadily, so a burst
// up to the allowance passes and a flood is cut to the average rate. Kept in
// memory only, per process.

#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace hscore {

class RateLimiter {
public:
    using Clock = std::chrono::steady_clock;

    // perMinute 0 allows everything.
    explicit RateLimiter(int perMinute);

    // Takes one from key's allowance; false when none is left.
    [[nodiscard]] bool allow(std::string_view key, Clock::time_point now = Clock::now());

private:
    struct Bucket {
        double tokens;
        Clock::time_point last;
    };
    static constexpr int kShards = 16;
    struct Shard {
        std::mutex mutex;
        std::unordered_map<std::string, Bucket> buckets;
    };
    void prune(Shard& shard, Clock::time_point now) const;

    double capacity_;
    double perSecond_;
    Shard shards_[kShards];
};

} // namespace hscore
