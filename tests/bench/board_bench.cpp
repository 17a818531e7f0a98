// The board's move search against an independent breadth-first search on
// the same boards: full fresh deals, boards in mid-game and boards without
// a move; and the reshuffle of a board without a move. The move search must
// not allocate: every case reports its allocations per call.

#include "play/board/ReferenceSearch.h"
#include "bench/CountingAllocator.h"
#include "support/GameEnvironment.h"

#include "engine/director/Director.h"
#include "engine/core/Ref.h"
#include "engine/core/Scene.h"
#include "play/ScenePlay.h"
#include "play/ScenePlayProbe.h"
#include "play/board/Link.h"
#include "play/board/Moves.h"
#include "state/DataHolder.h"
#include "state/Random.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <random>
#include <vector>

namespace {

constexpr int kBoards = 16;
constexpr int kColumns = board::kColumns;
constexpr int kRows = board::kRows;

// One prepared board in several forms: the live scene, the Board the move search reads, and the
// flat arrays the breadth-first search reads. They agree only as long as snapshot() follows each
// change of the scene's board.
struct Board {
    eng::RefPtr<eng::Scene> scene;
    // Borrowed from `scene`, so it is valid only while that reference is held.
    ScenePlay* play = nullptr;
    reference::Occupancy occupied{};
    reference::Kinds kinds{};
    board::Board saved; // the board as made, for the searches and for restoring

    void snapshot() {
        saved = play->board();
        for (int n = 0; n < board::kCells; ++n) {
            occupied[static_cast<std::size_t>(n)] = saved.hasTile(board::cellAt(n));
            kinds[static_cast<std::size_t>(n)] = saved.kind(board::cellAt(n));
        }
    }
    void restore() { ScenePlayProbe::setBoard(*play, saved); }
};

// Filled in main() before the benchmarks run. The search benchmarks only read them; BM_FixNoMove
// changes the scenes of `stuck` but not their `saved` boards.
std::vector<Board> fresh, midGame, stuck;

// Level, conti and seed are shared state, so they are set before the scene is created; set
// afterwards they could not affect its deal.
Board dealt(unsigned seed, int level) {
    DataHolder::level = level;
    DataHolder::conti = false;
    setGameSeed(seed);
    Board b;
    b.scene = ScenePlay::createScene();
    b.play = ScenePlay::fromScene(b.scene.get());
    b.snapshot();
    return b;
}

// Removes random linkable pairs until `left` tiles remain, keeping a move.
void playDown(Board& b, int left, std::mt19937& rng) {
    ScenePlay& p = *b.play;
    board::Board now = p.board();
    // Counts down from a full board of 128, so the board passed in must be freshly dealt. Tiles go
    // in pairs, and an even `left` is met exactly: 40 takes 44 rounds.
    int tiles = 128;
    while (tiles > left) {
        std::vector<std::pair<board::Cell, board::Cell>> moves;
        for (int a = 0; a < 128; ++a) {
            // Starting at a + 1 lists each pair once and never pairs a tile with itself.
            for (int c = a + 1; c < 128; ++c) {
                const board::Cell pa = board::cellAt(a), pc = board::cellAt(c);
                if (now.hasTile(pa) && now.hasTile(pc) && now.kind(pa) == now.kind(pc) &&
                    board::findLink(now, pa, pc)) {
                    moves.emplace_back(pa, pc);
                }
            }
        }
        // Play can run dry early; the board then keeps more than `left` tiles.
        if (moves.empty()) break;
        const auto [pa, pc] = moves[rng() % moves.size()];
        now.clear(pa);
        now.clear(pc);
        tiles -= 2;
    }
    ScenePlayProbe::setBoard(p, now);
    // The last removal may have left no move, so the scene's board is reshuffled then. The
    // snapshot has to come after this, or it would hold the board from before the reshuffle.
    if (!ScenePlayProbe::searchMove(p)) ScenePlayProbe::reshuffle(p);
    b.snapshot();
}

// A full board on which nothing links: neighbours differ and no kind occurs
// twice along an edge. The kinds are relabelled per board.
void makeStuck(Board& b, std::mt19937& rng) {
    // A permutation of the 32 kinds: equal kinds stay equal and different ones stay different, so
    // relabelling cannot create a link.
    std::vector<int> relabel(32);
    for (int i = 0; i < 32; ++i) relabel[static_cast<std::size_t>(i)] = i;
    std::shuffle(relabel.begin(), relabel.end(), rng);
    board::Board stuckBoard;
    for (int c = 0; c < kColumns; ++c) {
        for (int r = 0; r < kRows; ++r) {
            // Even rows use indices from 0 to kColumns - 1 and odd rows the next kColumns, so
            // vertical neighbours differ, and within a row each kind occurs once. Cell {3, 1}
            // takes index (3 + 2) % kColumns + kColumns. The index must stay below relabel's 32
            // entries.
            stuckBoard.place({c, r}, relabel[static_cast<std::size_t>((c + 2 * r) % kColumns + (r % 2) * kColumns)]);
        }
    }
    ScenePlayProbe::setBoard(*b.play, stuckBoard);
    b.snapshot();
}

void moveSearch(benchmark::State& state, std::vector<Board>& boards) {
    std::size_t i = 0;
    // Read right before the loop, so the allocations of building the boards stay out of the
    // figure.
    const long before = bench::allocationCount();
    for (auto _ : state) {
        benchmark::DoNotOptimize(board::findMove(boards[i].saved));
        i = (i + 1) % boards.size();
    }
    state.counters["allocs_per_search"] = benchmark::Counter(
        static_cast<double>(bench::allocationCount() - before) / static_cast<double>(state.iterations()));
}

void breadthFirst(benchmark::State& state, std::vector<Board>& boards) {
    // Made once outside the timed loop and reused, so its allocation is not part of the search
    // time.
    auto flood = std::make_unique<reference::TurnFlood>();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(reference::anyMove(*flood, boards[i].occupied, boards[i].kinds));
        i = (i + 1) % boards.size();
    }
}

void BM_MoveSearch_Fresh(benchmark::State& s) { moveSearch(s, fresh); }
void BM_MoveSearch_MidGame(benchmark::State& s) { moveSearch(s, midGame); }
void BM_MoveSearch_NoMove(benchmark::State& s) { moveSearch(s, stuck); }
void BM_BreadthFirst_Fresh(benchmark::State& s) { breadthFirst(s, fresh); }
void BM_BreadthFirst_MidGame(benchmark::State& s) { breadthFirst(s, midGame); }
void BM_BreadthFirst_NoMove(benchmark::State& s) { breadthFirst(s, stuck); }

void BM_FixNoMove(benchmark::State& state) {
    std::size_t i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Board& b = stuck[i];
        // The reshuffle changes the scene's board, so each round first puts the stuck one back;
        // without this, later rounds would start from an already reshuffled board.
        b.restore();
        // Drops actions and autoreleased objects left by earlier rounds while the clock is
        // stopped, so they neither pile up nor count.
        eng::Director::shared().actionManager().removeAll();
        eng::AutoreleasePool::shared().drain();
        state.ResumeTiming();
        ScenePlayProbe::reshuffle(*b.play);
        i = (i + 1) % stuck.size();
    }
}

#define BOARD_BENCH(fn) BENCHMARK(fn)->Repetitions(7)->ReportAggregatesOnly(true)
BOARD_BENCH(BM_MoveSearch_Fresh);
BOARD_BENCH(BM_BreadthFirst_Fresh);
BOARD_BENCH(BM_MoveSearch_MidGame);
BOARD_BENCH(BM_BreadthFirst_MidGame);
BOARD_BENCH(BM_MoveSearch_NoMove);
BOARD_BENCH(BM_BreadthFirst_NoMove);
BOARD_BENCH(BM_FixNoMove);

} // namespace

int main(int argc, char** argv) {
    GameEnvironment::setUp();
    DataHolder::load();
    std::mt19937 rng(12345);
    const int levels[] = {1, 8, 22, 43, 71};
    for (int i = 0; i < kBoards; ++i) {
        fresh.push_back(dealt(static_cast<unsigned>(100 + i), levels[i % 5]));
        midGame.push_back(dealt(static_cast<unsigned>(200 + i), levels[i % 5]));
        // Leaves from 40 tiles on the first board to 100 on the last, so the set covers late and
        // early mid-game.
        playDown(midGame.back(), 40 + 4 * i, rng);
        stuck.push_back(dealt(static_cast<unsigned>(300 + i), 1));
        makeStuck(stuck.back(), rng);
    }
    eng::AutoreleasePool::shared().drain();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // These globals hold scenes and would otherwise outlive main(), so they are emptied before the
    // environment is torn down.
    fresh.clear();
    midGame.clear();
    stuck.clear();
    GameEnvironment::tearDown();
    return 0;
}
