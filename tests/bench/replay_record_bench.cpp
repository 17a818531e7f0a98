// What keeping the game's record with its save costs the save: the same
// save (a full board, the pause dialog's home button) written to a real
// store on disk, alone and with the running game's record of ten levels
// beside it in the same group. One transaction either way, so the two
// differ by the record's bytes, not by a second commit and its sync.

#include "replay/ReplayFile.h"
#include "state/DataHolder.h"
#include "state/GameRecord.h"
#include "state/SaveFormat.h"
#include "support/TempDir.h"

#include "engine/context/EngineContext.h"
#include "engine/platform/Settings.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// A record the size of ten levels played by the drivers' bot: 640 pairs,
// each two taps and a pointer run.
std::vector<std::uint8_t> tenLevels() {
    replay::Replay r;
    r.gameVersion = "1.0.0/25";
    r.deviceId = "0123456789abcdef0123456789abcdef";
    replay::Run run;
    std::uint32_t step = 0;
    for (int level = 0; level < 10; ++level) {
        run.seeds.push_back(1700000000u + static_cast<unsigned>(level));
        for (int pair = 0; pair < 64; ++pair) {
            run.events.push_back({.step = step, .kind = replay::EventKind::PointerMoved, .count = 8});
            for (int tap = 0; tap < 2; ++tap) {
                const auto x = static_cast<std::int16_t>(68 + 76 * ((pair + tap) % 16));
                const auto y = static_cast<std::int16_t>(84 + 76 * (pair % 8));
                step += 10;
                run.events.push_back({.step = step, .kind = replay::EventKind::TouchBegan, .x = x, .y = y});
                run.events.push_back({.step = step + 2, .kind = replay::EventKind::TouchEnded, .x = x, .y = y});
            }
            step += 40;
        }
    }
    run.steps = step + 1;
    r.claim.frames = run.steps;
    r.runs = {run};
    return replay::encode(r);
}

void save(benchmark::State& state, bool withRecord) {
    eng::EngineContext engine;
    TempDir dir;
    if (engine.settings().open(dir.path()) != eng::StoreAccess::Writable) {
        state.SkipWithError("no store");
        return;
    }
    DataHolder::load();
    save::Cells cells{};
    for (std::size_t i = 0; i < cells.kinds.size(); ++i) {
        cells.kinds[i] = static_cast<int>(i % 30);
        cells.tiles[i] = true;
    }
    const save::Text text = save::textOf(cells);
    const std::vector<std::uint8_t> record = tenLevels();
    if (withRecord)
        record::setGroupExtras([&record](eng::Settings::Group& g) { g.push_back({"replay_game", record}); });
    int stored = 0;
    for (auto _ : state) {
        DataHolder::storeSave(text, 300, [&stored](eng::WriteResult r) { stored += r == eng::WriteResult::Stored; });
    }
    record::setGroupExtras({});
    state.counters["record_bytes"] = withRecord ? static_cast<double>(record.size()) : 0.0;
    state.counters["stored"] = benchmark::Counter(static_cast<double>(stored), benchmark::Counter::kAvgIterations);
}

void BM_SaveAlone(benchmark::State& state) { save(state, false); }
void BM_SaveWithItsRecord(benchmark::State& state) { save(state, true); }

BENCHMARK(BM_SaveAlone)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_SaveWithItsRecord)->Unit(benchmark::kMillisecond)->Iterations(200);

} // namespace

BENCHMARK_MAIN();
