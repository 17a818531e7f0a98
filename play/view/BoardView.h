#pragma once
// The board's sprites: one per cell for the life of the scene, placed by the
// board's layout, showing the board. Every change of the board the scene
// makes is shown through one of these calls, so the sprites never lag the
// board and nothing reads the board back from them.

#include "engine/core/Math.h"
#include "play/board/Board.h"
#include "play/board/Shift.h"

#include <array>
#include <string>

namespace eng {
class Node;
class Sprite;
} // namespace eng

/// The atlas frame that shows `kind` ("item-1" for kind 0); "item", the
/// tile's back, for anything that is no kind.
[[nodiscard]] const std::string& faceName(int kind);

class BoardView {
public:
    /// Cells are 76 units apart both ways; column 0's centre is 68 from the
    /// left and row 0's is `boardY` from the bottom.
    void setBoardY(float boardY) { boardY_ = boardY; }
    [[nodiscard]] float boardY() const { return boardY_; }
    /// The screen centre of a cell (ring cells included).
    [[nodiscard]] eng::Vec2 centreOf(board::Cell cell) const;
    /// The same for a column and row given as numbers of any size, such as a
    /// script names.
    [[nodiscard]] eng::Vec2 centreOf(float column, float row) const;
    /// The cell under a screen location; may lie off the grid. A cell takes
    /// touches from 40 units before its centre to 36 after it.
    [[nodiscard]] board::Cell cellUnder(eng::Vec2 location) const;

    /// Makes the 128 sprites on `layer` (drawing order 1), each showing the
    /// tile's back at its cell; visible where `board` holds a tile.
    void build(eng::Node& layer, const board::Board& board);
    /// True once build() ran.
    [[nodiscard]] bool built() const { return sprites_[0] != nullptr; }
    /// The sprite of a cell on the grid.
    [[nodiscard]] eng::Sprite* sprite(board::Cell cell) const;

    /// Flips the tile on `cell` over to `kind`'s face, after `delay` seconds.
    void flipTo(board::Cell cell, int kind, float delay = 0) const;
    /// Shows each sprite where `board` holds a tile and hides the rest.
    void showTiles(const board::Board& board) const;
    /// Hides the tile of `cell`.
    void hide(board::Cell cell) const;
    /// The tile of `slide.from` glides into `slide.to` showing `kind`: the
    /// sprite of `to` takes the face and travels from the old place to its
    /// own; the sprite of `from` is hidden. Sprites never change cells.
    void slide(board::Slide slide, int kind) const;
    /// Turns every tile shown face down (the pause hides the board), or face
    /// up again as `board` says.
    void showBacks(const board::Board& board) const;
    void showFaces(const board::Board& board) const;
    /// The hint blink on two tiles; stopping it leaves a running flip alone.
    void blink(board::Cell a, board::Cell b) const;
    void stopBlink(board::Cell a, board::Cell b) const;
    /// Every shown tile drawn in its own colours again.
    void whiten(const board::Board& board) const;

private:
    float boardY_ = 0;
    std::array<eng::Sprite*, board::kCells> sprites_{};
};
