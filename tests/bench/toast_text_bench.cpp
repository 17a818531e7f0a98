// The work a status-600 message of the answer cap's size costs the frame
// that hands it over: the toast text made from it. Three bodies of just
// under 1 MiB: readable words (cut after 200 characters), only characters
// that are dropped (read to the end), and only invalid bytes.

#include "services/HighscoreExchange.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr std::size_t kBody = (1 << 20) - 1024;

std::string repeated(const std::string& unit) {
    std::string body;
    while (body.size() + unit.size() <= kBody) body += unit;
    return body;
}

void run(benchmark::State& state, const std::string& body) {
    std::size_t shown = 0;
    for (auto _ : state) {
        const std::string text = highscore::toastText(body);
        shown = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["body_bytes"] = static_cast<double>(body.size());
    state.counters["toast_bytes"] = static_cast<double>(shown);
}

void BM_ToastOfWords(benchmark::State& state) { run(state, repeated("Maintenance tonight. ")); }
void BM_ToastOfDroppedCharacters(benchmark::State& state) {
    run(state, repeated(std::string("\x1b\x07\0\r\n", 5) + "\xe2\x80\xae"));
}
void BM_ToastOfInvalidBytes(benchmark::State& state) { run(state, repeated("\xff\xfe\xc0")); }

BENCHMARK(BM_ToastOfWords)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ToastOfDroppedCharacters)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ToastOfInvalidBytes)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
