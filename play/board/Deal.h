#pragma once
// Dealing: the kinds of a new level, the deal over the cells still to be
// filled, and the gathering of the tiles left for a reshuffle.

#include "play/board/Board.h"

#include <span>
#include <vector>

namespace board {

/// How many kinds a level deals: 30 up to level 7, rising to 43 from 71.
[[nodiscard]] int kindsForLevel(int level);

/// The 64 pairs of a new board over `kindCount` kinds in turn: the first
/// 64 mod kindCount kinds get one pair more than the rest.
[[nodiscard]] std::vector<int> pairsToDeal(int kindCount);

/// A board of 128 tiles, none dealt yet.
[[nodiscard]] Board undealtBoard();

/// Readies a reshuffle: every tile of `board` stays where it is but becomes
/// undealt; their kinds are returned in board order, to be dealt again.
[[nodiscard]] std::vector<int> gatherForReshuffle(Board& board);

/// A cell given its kind by a deal.
struct Dealt {
    Cell cell;
    int kind;
};

/// Deals `kinds` in order, each to an undealt cell picked by a fresh
/// std::rand() among those still undealt (counted in board order), and lists
/// what went where. A seeded generator deals the same board.
std::vector<Dealt> deal(Board& board, std::span<const int> kinds);

} // namespace board
