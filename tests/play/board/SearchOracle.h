/*
 * Answers two questions about a board: by which route two cells are joined, and which pair of
 * tiles is the first that can be matched. findMove groups the occupied cells by kind and passes
 * each candidate pair through tryPair to findLink, which builds routes out of straight segments
 * that clearBetween tests against the board's column and row masks. The board is only read and
 * nothing is kept between calls. The loop orders decide which route and which pair come back, so
 * they are part of the result.
 */
#pragma once
// The link and move searches as they were before the board kept its tiles
// by kind: route by route, pair by pair, every segment tested with a mask.
// Kept unchanged as the oracle the faster searches must match exactly (the
// answer, the route and the first pair found).

#include "play/board/Link.h"
#include "play/board/Moves.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

namespace oracle {

using board::Board;
using board::Cell;
using board::cellAt;
using board::indexOf;
using board::kCells;
using board::kColumns;
using board::kKinds;
using board::kRows;
using board::LinkPath;
using board::Move;

// Bits lo..hi of a line of `length` cells; 0 when the range holds none.
inline std::uint32_t span(int lo, int hi, int length) {
    // Callers may pass ends in the ring, so both are clamped before they become shift counts. For
    // 3..5 of 8 the result is 63 & ~7 = 56, bits 3 to 5.
    lo = std::max(lo, 0);
    hi = std::min(hi, length - 1);
    // Neighbours in rows 2 and 3 ask for 3..2, which holds nothing.
    if (lo > hi) return 0;
    return ((2u << hi) - 1u) & ~((1u << lo) - 1u);
}

// The two ends are not tested, so a tile may stand on either. A single cell passed twice counts as
// clear, and a line along the ring has no tiles to meet.
inline bool clearBetween(const Board& board, Cell a, Cell b) {
    if (a.column == b.column) {
        if (a.column < 0 || a.column >= kColumns) return true;
        const int lo = std::min(a.row, b.row);
        const int hi = std::max(a.row, b.row);
        return (board.columnTiles(a.column) & span(lo + 1, hi - 1, kRows)) == 0;
    }
    if (a.row == b.row) {
        if (a.row < 0 || a.row >= kRows) return true;
        const int lo = std::min(a.column, b.column);
        const int hi = std::max(a.column, b.column);
        return (board.rowTiles(a.row) & span(lo + 1, hi - 1, kColumns)) == 0;
    }
    return false;
}

inline std::optional<LinkPath> findLink(const Board& board, Cell from, Cell to) {
    if (oracle::clearBetween(board, from, to)) {
        LinkPath path;
        path.points[0] = from;
        path.points[1] = to;
        // One cell given twice passes the straight test and yields a path of one point.
        path.count = from == to ? 1 : 2;
        return path;
    }
    // A corner may fall on an end, which holds a tile itself; that is how a route with a single
    // turn arises.
    const auto passable = [&](Cell c) { return !board.hasTile(c) || c == from || c == to; };
    const auto open = [&](Cell c1, Cell c2) {
        return passable(c1) && passable(c2) && oracle::clearBetween(board, c1, from) &&
               oracle::clearBetween(board, c1, c2) && oracle::clearBetween(board, c2, to);
    };
    // Walking outward, a corner on a tile blocks that arm for each column or row farther out, so
    // the walk can stop. A blocked stretch between the corners does not stop it, as the next line
    // out may be clear.
    const auto shutBeyond = [&](Cell c1, Cell c2) { return !passable(c1) || !passable(c2); };
    const int minX = std::min(from.column, to.column), maxX = std::max(from.column, to.column);
    const int minY = std::min(from.row, to.row), maxY = std::max(from.row, to.row);
    // Shared by the lambdas: the last route tried stays here and becomes the path, so the search
    // must end at its first success.
    Cell c1, c2;
    const auto column = [&](int c) {
        c1 = {c, from.row};
        c2 = {c, to.row};
        return open(c1, c2);
    };
    const auto row = [&](int r) {
        c1 = {from.column, r};
        c2 = {to.column, r};
        return open(c1, c2);
    };
    const bool found = [&] {
        // For columns 2 and 5 this tries 2, 3 and 4. Column 5 comes first in the rightward walk,
        // and 2 is repeated in the leftward one, where its corners decide whether to go on.
        for (int c = minX; c < maxX; ++c) {
            if (column(c)) return true;
        }
        for (int r = minY; r < maxY; ++r) {
            if (row(r)) return true;
        }
        for (int c = minX; c >= -1; --c) {
            if (column(c)) return true;
            if (shutBeyond(c1, c2)) break;
        }
        for (int c = maxX; c <= kColumns; ++c) {
            if (column(c)) return true;
            if (shutBeyond(c1, c2)) break;
        }
        for (int r = minY; r >= -1; --r) {
            if (row(r)) return true;
            if (shutBeyond(c1, c2)) break;
        }
        for (int r = maxY; r <= kRows; ++r) {
            if (row(r)) return true;
            if (shutBeyond(c1, c2)) break;
        }
        return false;
    }();
    if (!found) return std::nullopt;
    LinkPath path;
    // A corner that equals an end is dropped: (2,2) to (5,4) by column 2 gives (2,2), (2,4),
    // (5,4).
    for (Cell p : {from, c1, c2, to}) {
        if (std::find(path.begin(), path.end(), p) == path.end())
            path.points[static_cast<std::size_t>(path.count++)] = p;
    }
    return path;
}

inline std::optional<Move> tryPair(const Board& board, int n1, int n2) {
    const Cell a = cellAt(n1), b = cellAt(n2);
    const std::optional<LinkPath> path = oracle::findLink(board, a, b);
    if (!path) return std::nullopt;
    return Move{a, b, *path};
}

// Scans first cells row by row and second cells in index order, comparing kinds directly, so it
// copes with kinds that have no slot in findMove's tables. Second cells in a lower row are skipped
// because that pair was tried from the other end.
inline std::optional<Move> findMoveAnyKinds(const Board& board) {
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

// A counting sort: the cells of kind k end up in byKind from first[k] up to, but not including,
// first[k + 1].
inline std::optional<Move> findMove(const Board& board) {
    std::array<int, kKinds + 1> first{};
    std::array<std::uint8_t, kCells> byKind{};
    for (int n = 0; n < kCells; ++n) {
        const Cell c = cellAt(n);
        if (!board.hasTile(c)) continue;
        const int k = board.kind(c);
        // Checked before k is used as an index; one such tile sends the whole search to the slower
        // scan.
        if (k < 0 || k >= kKinds) return findMoveAnyKinds(board);
        ++first[static_cast<std::size_t>(k + 1)];
    }
    // Counts were stored one slot up, so the running sum gives starts: two tiles of kind 0 and
    // four of kind 1 make 0, 2, 6.
    for (int k = 0; k < kKinds; ++k) first[static_cast<std::size_t>(k + 1)] += first[static_cast<std::size_t>(k)];
    std::array<int, kKinds> fill{};
    // Filling in ascending n keeps each kind's cells in index order, so the first pair found is
    // the same as in findMoveAnyKinds.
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
                // Cells are numbered column by column, so the remainder is the row.
                if (n2 == n1 || n2 % kRows < row1) continue;
                if (auto move = tryPair(board, n1, n2)) return move;
            }
        }
    }
    return std::nullopt;
}

} // namespace oracle
