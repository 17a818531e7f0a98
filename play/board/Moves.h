#pragma once
// The move search: the first pair of equal tiles that can be linked, which
// is also the pair the hint shows.

#include "play/board/Link.h"

#include <optional>

namespace board {

/// Two tiles of one kind and the link that joins them.
struct Move {
    Cell first;
    Cell second;
    LinkPath path;
};

/// The first linkable pair, or none. Tiles are taken row by row from the
/// bottom, each row from the left; a tile's partners are looked for in its
/// own row or above, column by column. Starts from the board's tiles by kind
/// and allocates nothing: it runs for every settled board, several times
/// over in a reshuffle.
[[nodiscard]] std::optional<Move> findMove(const Board& board);

} // namespace board
