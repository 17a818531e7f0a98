#include "play/board/Deal.h"

#include <cstdlib>

namespace board {

namespace {

// Kinds dealt by level; each row holds from its level on.
struct KindStep {
    int fromLevel;
    int kinds;
};
constexpr KindStep kKindTable[] = {
    {1, 30}, {8, 32}, {15, 34}, {22, 35}, {29, 36}, {36, 37}, {43, 38}, {50, 39}, {57, 40}, {64, 42}, {71, 43},
};

constexpr int kPairs = kCells / 2;

// The n-th undealt cell in board order, or kNoCell when there are fewer.
Cell undealtCell(const Board& board, int n) {
    int count = 0;
    for (int i = 0; i < kCells; ++i) {
        const Cell c = cellAt(i);
        if (!board.hasTile(c) || board.kind(c) != kUndealt) continue;
        if (count == n) return c;
        ++count;
    }
    return kNoCell;
}

} // namespace

int kindsForLevel(int level) {
    int kinds = kKindTable[0].kinds;
    for (const KindStep& step : kKindTable) {
        if (level >= step.fromLevel) kinds = step.kinds;
    }
    return kinds;
}

std::vector<int> pairsToDeal(int kindCount) {
    std::vector<int> kinds;
    kinds.reserve(kCells);
    for (int i = 0; i < kPairs; ++i) {
        kinds.push_back(i % kindCount);
        kinds.push_back(i % kindCount);
    }
    return kinds;
}

Board undealtBoard() {
    Board board;
    for (int i = 0; i < kCells; ++i) board.place(cellAt(i), kUndealt);
    return board;
}

std::vector<int> gatherForReshuffle(Board& board) {
    std::vector<int> kinds;
    kinds.reserve(kCells);
    for (int i = 0; i < kCells; ++i) {
        const Cell c = cellAt(i);
        if (!board.hasTile(c)) continue;
        kinds.push_back(board.kind(c));
        board.setKind(c, kUndealt);
    }
    return kinds;
}

std::vector<Dealt> deal(Board& board, std::span<const int> kinds) {
    std::vector<Dealt> dealt;
    dealt.reserve(kinds.size());
    const int count = static_cast<int>(kinds.size());
    for (int i = 0; i < count; ++i) {
        // One fresh draw per tile, in deal order, even when no cell is left.
        const int kind = kinds[static_cast<std::size_t>(i)];
        const Cell c = undealtCell(board, std::rand() % (count - i));
        if (c == kNoCell) continue;
        board.setKind(c, kind);
        dealt.push_back({c, kind});
    }
    return dealt;
}

} // namespace board
