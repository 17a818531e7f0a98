#include "server/hscore/RateLimiter.h"

#include <algorithm>
#include <functional>
#include <utility>

namespace hscore {

RateLimiter::RateLimiter(int perMinute)
    : capacity_(perMinute), perSecond_(perMinute / 60.0), refill_(std::chrono::seconds(60)) {}

bool RateLimiter::allow(std::string_view key, Clock::time_point now) {
    if (capacity_ <= 0) return true;
    Shard& shard = shards_[std::hash<std::string_view>{}(key) % kShards];
    // Declared before the lock, so destroyed after it is released: freeing
    // a generation of keys keeps no one else waiting.
    Buckets dropped;
    Buckets droppedToo;
    std::lock_guard lock(shard.mutex);
    if (now - shard.turned >= refill_) {
        // Every key of the older generation has been idle for a refill time
        // at least; after two refill times without a turn, all keys have.
        dropped = std::exchange(shard.previous, {});
        if (now - shard.turned >= 2 * refill_) droppedToo = std::exchange(shard.current, {});
        else shard.previous = std::exchange(shard.current, {});
        shard.turned = now;
    }
    std::string name(key);
    auto it = shard.current.find(name);
    if (it == shard.current.end()) {
        auto node = shard.previous.extract(name);
        if (!node.empty()) it = shard.current.insert(std::move(node)).position;
        else it = shard.current.emplace(std::move(name), Bucket{capacity_, now}).first;
    }
    Bucket& b = it->second;
    const double elapsed = std::chrono::duration<double>(now - b.last).count();
    b.tokens = std::min(capacity_, b.tokens + std::max(0.0, elapsed) * perSecond_);
    b.last = std::max(b.last, now);
    if (b.tokens < 1.0) return false;
    b.tokens -= 1.0;
    return true;
}

std::size_t RateLimiter::keys() {
    std::size_t n = 0;
    for (Shard& shard : shards_) {
        std::lock_guard lock(shard.mutex);
        n += shard.current.size() + shard.previous.size();
    }
    return n;
}

} // namespace hscore
