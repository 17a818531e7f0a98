// The board's move search against an independent breadth-first search on
// the same boards: full fresh deals, boards in mid-game and boards without
// a move; and the reshuffle of a board without a move. The move search must
// not allocate: every case reports its allocations per call.

#include "play/board/ReferenceSearch.h"
#include "support/GameEnvironment.h"

#include "engine/director/Director.h"
#include "engine/core/Ref.h"
#include "engine/core/Scene.h"
#include "play/ScenePlay.h"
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

// The counting allocator below pairs malloc with free itself; GCC cannot see
// that through inlined delete expressions and warns at every one of them.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
std::atomic<long> allocations{0};
} // namespace

void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

constexpr int kBoards = 16;
constexpr int kColumns = ScenePlay::kColumns;
constexpr int kRows = ScenePlay::kRows;

struct Board {
    eng::RefPtr<eng::Scene> scene;
    ScenePlay* play = nullptr;
    reference::Occupancy occupied{};
    reference::Kinds kinds{};
    std::vector<int> tags; // for restoring a board a case changes

    void snapshot() {
        tags.clear();
        for (int c = 0; c < kColumns; ++c) {
            for (int r = 0; r < kRows; ++r) {
                const eng::Sprite* s = play->matrix[c][r];
                occupied[static_cast<std::size_t>(c * kRows + r)] = s->isVisible();
                kinds[static_cast<std::size_t>(c * kRows + r)] = s->tag();
                tags.push_back(s->tag());
            }
        }
    }
    void restore() {
        for (int c = 0; c < kColumns; ++c) {
            for (int r = 0; r < kRows; ++r) {
                eng::Sprite* s = play->matrix[c][r];
                s->stopAllActions();
                s->setVisible(occupied[static_cast<std::size_t>(c * kRows + r)]);
                s->setTag(tags[static_cast<std::size_t>(c * kRows + r)]);
            }
        }
    }
};

std::vector<Board> fresh, midGame, stuck;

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
    int tiles = 128;
    while (tiles > left) {
        std::vector<std::pair<Point2, Point2>> moves;
        for (int a = 0; a < 128; ++a) {
            for (int c = a + 1; c < 128; ++c) {
                const Point2 pa{static_cast<float>(a / kRows), static_cast<float>(a % kRows)};
                const Point2 pc{static_cast<float>(c / kRows), static_cast<float>(c % kRows)};
                eng::Sprite* sa = p.cellSprite(pa);
                eng::Sprite* sc = p.cellSprite(pc);
                if (sa->isVisible() && sc->isVisible() && sa->tag() == sc->tag() && p.isExitsLines(pa, pc)) {
                    moves.emplace_back(pa, pc);
                }
            }
        }
        if (moves.empty()) break;
        const auto [pa, pc] = moves[rng() % moves.size()];
        p.cellSprite(pa)->setVisible(false);
        p.cellSprite(pc)->setVisible(false);
        tiles -= 2;
    }
    if (!p.isExitsLineFromItemSame()) p.fixNoMove();
    b.snapshot();
}

// A full board on which nothing links: neighbours differ and no kind occurs
// twice along an edge. The kinds are relabelled per board.
void makeStuck(Board& b, std::mt19937& rng) {
    std::vector<int> relabel(32);
    for (int i = 0; i < 32; ++i) relabel[static_cast<std::size_t>(i)] = i;
    std::shuffle(relabel.begin(), relabel.end(), rng);
    for (int c = 0; c < kColumns; ++c) {
        for (int r = 0; r < kRows; ++r) {
            eng::Sprite* s = b.play->matrix[c][r];
            s->stopAllActions();
            s->setVisible(true);
            s->setTag(relabel[static_cast<std::size_t>((c + 2 * r) % kColumns + (r % 2) * kColumns)]);
        }
    }
    b.snapshot();
}

void moveSearch(benchmark::State& state, std::vector<Board>& boards) {
    std::size_t i = 0;
    const long before = allocations.load();
    for (auto _ : state) {
        benchmark::DoNotOptimize(boards[i].play->isExitsLineFromItemSame());
        i = (i + 1) % boards.size();
    }
    state.counters["allocs_per_search"] =
        benchmark::Counter(static_cast<double>(allocations.load() - before) / static_cast<double>(state.iterations()));
}

void breadthFirst(benchmark::State& state, std::vector<Board>& boards) {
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
        b.restore();
        eng::Director::shared().actionManager().removeAll();
        eng::AutoreleasePool::shared().drain();
        state.ResumeTiming();
        b.play->fixNoMove();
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
        playDown(midGame.back(), 40 + 4 * i, rng);
        stuck.push_back(dealt(static_cast<unsigned>(300 + i), 1));
        makeStuck(stuck.back(), rng);
    }
    eng::AutoreleasePool::shared().drain();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    fresh.clear();
    midGame.clear();
    stuck.clear();
    GameEnvironment::tearDown();
    return 0;
}
