#pragma once
// Submissions a minute per key (a client address, a device): a token bucket
// per key that holds a minute's allowance and refills steadily, so a burst
// up to the allowance passes and a flood is cut to the average rate. Kept in
// memory only, per process.
//
// Cost: a key's bucket is one hash-map look-up, a new key one insertion,
// whatever the number of keys held. A key idle for a whole refill time has
// a full bucket, as an unseen key would, so it may be forgotten: each shard
// keeps two generations of keys, the keys touched since its last turn and
// those of the turn before; every refill time the older generation is
// dropped (freed outside the shard's lock) and a key found there moves to
// the newer one. So expiry is O(1) amortised per key, and a key lives
// between one and two refill times after its last use. Memory: about 140
// bytes a device key (32 characters) and 90 an IPv4 address key on 64-bit
// Linux (measured by tests/bench/hscore_rate_limiter_bench.cpp).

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

    // Keys held in all, for the memory figure.
    [[nodiscard]] std::size_t keys();

private:
    struct Bucket {
        double tokens;
        Clock::time_point last;
    };
    using Buckets = std::unordered_map<std::string, Bucket>;
    static constexpr int kShards = 16;
    struct Shard {
        std::mutex mutex;
        Buckets current;  // keys touched since turned
        Buckets previous; // keys of the turn before, untouched since
        Clock::time_point turned{};
    };

    double capacity_;
    double perSecond_;
    Clock::duration refill_; // from empty to full
    Shard shards_[kShards];
};

} // namespace hscore
