/*
 * Sorts the tiles by kind with a counting sort, then walks the board and tests each tile only
 * against its own kind's slice of the sorted list. A kind outside 0 to kKinds - 1 sends the whole
 * board to a slower cell-by-cell walk instead. Both ways end in tryPair, where findLink decides,
 * and the board is only read.
 */
#include "play/board/Moves.h"

#include <array>
#include <cstdint>

namespace board {

namespace {

std::optional<Move> tryPair(const Board& board, int n1, int n2) {
    const Cell a = cellAt(n1), b = cellAt(n2);
    const std::optional<LinkPath> path = findLink(board, a, b);
    if (!path) return std::nullopt;
    return Move{a, b, *path};
}

// Kinds no deal makes (a test's board): the plain walk over every cell, in
// the same order.
std::optional<Move> findMoveAnyKinds(const Board& board) {
    for (int row1 = 0; row1 < kRows; ++row1) {
        for (int column1 = 0; column1 < kColumns; ++column1) {
            const Cell c1{column1, row1};
            if (!board.hasTile(c1)) continue;
            const int n1 = indexOf(c1);
            for (int n2 = 0; n2 < kCells; ++n2) {
                const Cell c2 = cellAt(n2);
                if (c2.row < row1 || n2 == n1 || !board.hasTile(c2)) continue;
                if (board.kind(c2) != board.kind(c1)) continue;
                if (auto move = tryPair(board, n1, n2)) return move;
            }
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<Move> findMove(const Board& board) {
    // The tiles of each kind in board order, so that a tile's partners are
    // tried without walking every cell.
    std::array<int, kKinds + 1> first{};
    std::array<std::uint8_t, kCells> byKind{};
    for (int n = 0; n < kCells; ++n) {
        const Cell c = cellAt(n);
        if (!board.hasTile(c)) continue;
        const int k = board.kind(c);
        // The kind is used as an array index below, so the range test must come before the count.
        if (k < 0 || k >= kKinds) return findMoveAnyKinds(board);
        // Counting one slot up keeps first[0] at 0, so the running sum gives start offsets: four
        // tiles of kind 0 and two of kind 1 make first 0, 4, 6.
        ++first[static_cast<std::size_t>(k + 1)];
    }
    for (int k = 0; k < kKinds; ++k) first[static_cast<std::size_t>(k + 1)] += first[static_cast<std::size_t>(k)];
    std::array<int, kKinds> fill{};
    for (int n = 0; n < kCells; ++n) {
        const Cell c = cellAt(n);
        if (!board.hasTile(c)) continue;
        const auto k = static_cast<std::size_t>(board.kind(c));
        byKind[static_cast<std::size_t>(first[k] + fill[k]++)] = static_cast<std::uint8_t>(n);
    }

    for (int row1 = 0; row1 < kRows; ++row1) {
        for (int column1 = 0; column1 < kColumns; ++column1) {
            const Cell c1{column1, row1};
            if (!board.hasTile(c1)) continue;
            const int n1 = indexOf(c1);
            const auto k = static_cast<std::size_t>(board.kind(c1));
            for (int j = first[k]; j < first[k + 1]; ++j) {
                const int n2 = byKind[static_cast<std::size_t>(j)];
                // A partner in a lower row has already been n1 and tried this tile then, so
                // skipping it loses no pair.
                if (n2 == n1 || n2 % kRows < row1) continue;
                if (auto move = tryPair(board, n1, n2)) return move;
            }
        }
    }
    // An empty board also ends here.
    return std::nullopt;
}

} // namespace board
