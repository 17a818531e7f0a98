#pragma once
// The link effect of a match: the pair spinning away and the path that
// joined it drawn for a moment as thin bars.

#include "engine/core/Math.h"
#include "play/board/Board.h"
#include "play/board/Link.h"

#include <optional>

namespace eng {
class Node;
}

class BoardView;

/// Degrees clockwise from upright of the direction from `a` to `b`: the
/// rotation that turns an upright bar to point from a to b.
[[nodiscard]] float barRotation(eng::Vec2 a, eng::Vec2 b);

/// Where a bar of a link meets `cell`: its centre, but a ring column or row
/// a few units inside a screen of size `screen`, so the whole path is seen.
[[nodiscard]] eng::Vec2 linkBarPoint(const BoardView& view, board::Cell cell, eng::Size screen);

/// Adds the effect of the pair `first`, `second` (already off `board`, their
/// cells still holding its kind) and of `link`, when there is one, to
/// `layer`; every node removes itself when done.
void drawLinkEffect(eng::Node& layer, const BoardView& view, const board::Board& board, board::Cell first,
                    board::Cell second, const std::optional<board::LinkPath>& link, eng::Size screen);
