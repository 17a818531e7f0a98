#include "server/hscore/RateLimiter.h"

#include <algorithm>
#include <functional>

namespace hscore {

namespace {
// A shard this large is swept of keys whose bucket has refilled, which
// behave exactly like keys never seen.
constexpr std::size_t kPruneAbove = 50000;
} // namespace

RateLimiter::RateLimiter(int perMinute) : capacity_(perMinute), perSecond_(perMinute / 60.0) {}

bool RateLimiter::allow(std::string_view key, Clock::time_point now) {
    if (capacity_ <= 0) return true;
    Shard& shard = shards_[std::hash<std::string_view>{}(key) % kShards];
    std::lock_guard lock(shard.mutex);
    auto it = shard.buckets.find(std::string(key));
    if (it == shard.buckets.end()) {
        if (shard.buckets.size() >= kPruneAbove) prune(shard, now);
        it = shard.buckets.emplace(std::string(key), Bucket{capacity_, now}).first;
    }
    Bucket& b = it->second;
    const double elapsed = std::chrono::duration<double>(now - b.last).count();
    b.tokens = std::min(capacity_, b.tokens + std::max(0.0, elapsed) * perSecond_);
    b.last = std::max(b.last, now);
    if (b.tokens < 1.0) return false;
    b.tokens -= 1.0;
    return true;
}

void RateLimiter::prune(Shard& shard, Clock::time_point now) const {
    const double refill = capacity_ / perSecond_; // seconds to fill an empty bucket
    std::erase_if(shard.buckets, [&](const auto& entry) {
        return std::chrono::duration<double>(now - entry.second.last).count() >= refill;
    });
}

} // namespace hscore
