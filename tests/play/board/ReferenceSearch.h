#pragma once
// An independent link search for checking and measuring the game's own: a
// breadth-first search over (cell, direction) states of the grid and its
// ring that counts turns, with no knowledge of routes or corners. It works
// on a plain occupancy array and allocates nothing.

#include <array>
#include <cstdint>

namespace reference {

constexpr int kColumns = 16;
constexpr int kRows = 8;
constexpr int kCells = kColumns * kRows;
constexpr int kMaxTurns = 2;

/// Occupied cells, flat index column * 8 + row.
using Occupancy = std::array<bool, kCells>;
/// Kinds, same order; only read where occupied.
using Kinds = std::array<int, kCells>;

struct Cell {
    int x = 0, y = 0;
    constexpr bool operator==(const Cell&) const = default;
};

/// Fewest turns from one start cell to every cell, over paths that run only
/// through empty cells and the ring and end on their target.
class TurnFlood {
public:
    static constexpr int kUnreached = 99;

    void run(const Occupancy& occupied, Cell from) {
        best_.fill(kUnreached);
        seen_.fill(kUnreached);
        for (auto& b : size_) b = 0;
        for (int d = 0; d < 4; ++d) enter(occupied, from.x + kDx[d], from.y + kDy[d], d, 0);
        for (int turns = 0; turns <= kMaxTurns; ++turns) {
            // Straight steps stay in this bucket and are appended to it.
            for (int i = 0; i < size_[turns]; ++i) {
                const State s = bucket_[turns][i];
                if (seen_[index(s.x, s.y, s.d)] < turns) continue;
                for (int d = 0; d < 4; ++d) {
                    if (d == (s.d ^ 1)) continue; // never straight back
                    const int cost = turns + (d == s.d ? 0 : 1);
                    if (cost > kMaxTurns) continue;
                    enter(occupied, s.x + kDx[d], s.y + kDy[d], d, cost);
                }
            }
        }
    }

    /// Fewest turns to reach `c` (a cell of the grid), or kUnreached.
    [[nodiscard]] int turnsTo(Cell c) const { return best_[c.x * kRows + c.y]; }

private:
    struct State {
        std::int8_t x, y, d;
    };
    // Directions 0 right, 1 left, 2 up, 3 down: d ^ 1 is the opposite.
    static constexpr int kDx[4] = {1, -1, 0, 0};
    static constexpr int kDy[4] = {0, 0, 1, -1};
    static constexpr int kRingColumns = kColumns + 2;
    static constexpr int kRingRows = kRows + 2;
    static constexpr int kStates = kRingColumns * kRingRows * 4;

    static int index(int x, int y, int d) { return ((x + 1) * kRingRows + (y + 1)) * 4 + d; }

    void enter(const Occupancy& occupied, int x, int y, int d, int cost) {
        if (x < -1 || x > kColumns || y < -1 || y > kRows) return;
        const bool inGrid = x >= 0 && x < kColumns && y >= 0 && y < kRows;
        if (inGrid && occupied[x * kRows + y]) {
            // A tile ends a path: it is a target, never a way through.
            int& b = best_[x * kRows + y];
            if (cost < b) b = cost;
            return;
        }
        int& seen = seen_[index(x, y, d)];
        if (seen <= cost) return;
        seen = cost;
        bucket_[cost][size_[cost]++] =
            State{static_cast<std::int8_t>(x), static_cast<std::int8_t>(y), static_cast<std::int8_t>(d)};
    }

    std::array<int, kCells> best_{};
    std::array<int, kStates> seen_{};
    // Each state enters a bucket at most once per cost level.
    std::array<std::array<State, kStates>, kMaxTurns + 1> bucket_{};
    std::array<int, kMaxTurns + 1> size_{};
};

/// Whether a and b (both occupied) can be joined with at most two turns.
inline bool linked(TurnFlood& flood, const Occupancy& occupied, Cell a, Cell b) {
    flood.run(occupied, a);
    return flood.turnsTo(b) <= kMaxTurns;
}

/// Whether any two tiles of one kind can be joined: one flood per tile.
inline bool anyMove(TurnFlood& flood, const Occupancy& occupied, const Kinds& kinds) {
    for (int a = 0; a < kCells; ++a) {
        if (!occupied[a]) continue;
        flood.run(occupied, Cell{a / kRows, a % kRows});
        for (int b = 0; b < kCells; ++b) {
            if (b != a && occupied[b] && kinds[b] == kinds[a] &&
                flood.turnsTo(Cell{b / kRows, b % kRows}) <= kMaxTurns) {
                return true;
            }
        }
    }
    return false;
}

} // namespace reference
