#pragma once
// The board's occupancy as bit masks, read once from the cell sprites, and
// the link path search over it. The move search tests hundreds of pairs on
// one unchanged board, so it reads the sprites once and asks the masks.

#include "play/ScenePlay.h"

#include <array>
#include <cstdint>

namespace board {

struct Grid {
    /// Bit c of rows[r], and bit r of columns[c], are set when (c, r) holds a tile.
    std::array<std::uint32_t, ScenePlay::kRows> rows{};
    std::array<std::uint32_t, ScenePlay::kColumns> columns{};

    /// The occupancy the cell sprites show now.
    [[nodiscard]] static Grid of(const ScenePlay& scene);

    /// A tile at (x, y); never outside the grid.
    [[nodiscard]] bool occupied(int x, int y) const {
        return x >= 0 && x < ScenePlay::kColumns && y >= 0 && y < ScenePlay::kRows &&
               ((rows[static_cast<std::size_t>(y)] >> x) & 1u) != 0;
    }
};

/// isExitsLines on `grid`: the same routes in the same order, with the same
/// effects on `scene`'s pointLink, pointLinkCount, linkFrom and linkTo.
bool findLink(ScenePlay& scene, const Grid& grid, Point2 a, Point2 b);

} // namespace board
