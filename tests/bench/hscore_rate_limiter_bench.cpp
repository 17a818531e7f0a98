// The rate limiter's cost of a new key while it holds N live keys (all used
// within the last minute, so none may be forgotten), and its memory per key
// (heap in use before and after the N keys, by mallinfo2). Device keys are
// 32 hex digits as the desktop game sends, address keys IPv4 text.

#include "server/hscore/RateLimiter.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string deviceKey(std::size_t i) {
    char text[40];
    std::snprintf(text, sizeof text, "%016zx%016zx", static_cast<std::size_t>(i * 0x9e3779b97f4a7c15ULL), i);
    return text;
}

std::string addressKey(std::size_t i) {
    return "10." + std::to_string((i >> 16) & 255) + "." + std::to_string((i >> 8) & 255) + "." +
           std::to_string(i & 255);
}

template <std::string (*Key)(std::size_t)> void BM_NewKey(benchmark::State& state) {
    const auto held = static_cast<std::size_t>(state.range(0));
    hscore::RateLimiter limiter(30);
    const auto t0 = hscore::RateLimiter::Clock::now();
    const std::size_t before = mallinfo2().uordblks;
    for (std::size_t i = 0; i < held; ++i) benchmark::DoNotOptimize(limiter.allow(Key(i), t0));
    const std::size_t after = mallinfo2().uordblks;
    std::size_t next = held;
    // Keys made outside the timing, so the figure is the limiter's.
    std::vector<std::string> fresh;
    fresh.reserve(static_cast<std::size_t>(state.max_iterations));
    for (std::int64_t i = 0; i < state.max_iterations; ++i) fresh.push_back(Key(next++));
    std::size_t at = 0;
    for (auto _ : state) benchmark::DoNotOptimize(limiter.allow(fresh[at++], t0 + std::chrono::seconds(30)));
    state.counters["keys_held"] = static_cast<double>(limiter.keys());
    state.counters["bytes_per_key"] = static_cast<double>(after - before) / static_cast<double>(held);
}

// A fixed count of new keys, so the N keys are made once per size.
BENCHMARK(BM_NewKey<deviceKey>)->Arg(1000)->Arg(100000)->Arg(1000000)->Iterations(200000)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_NewKey<addressKey>)->Arg(1000)->Arg(100000)->Arg(1000000)->Iterations(200000)->Unit(benchmark::kNanosecond);

} // namespace

BENCHMARK_MAIN();
