#pragma once
// The keyboard's cursor over the board: a frame above the tiles that the
// arrow keys move from cell to cell. Hidden until the first arrow key and
// again whenever the mouse is used.

#include "engine/render/Sprite.h"
#include "play/board/Board.h"

class ScenePlay;

class KeyboardCursor : public eng::Sprite {
public:
    /// A hidden cursor on `board`'s top left cell; null when the frame is missing.
    static KeyboardCursor* create(const ScenePlay& board);

    /// An arrow key: shows a hidden cursor where it is, else moves it one
    /// cell by (dx, dy), stopping at the board's edges.
    void step(int dx, int dy);
    void hide() { setVisible(false); }
    /// The cell under it (a real cell, never the ring).
    [[nodiscard]] board::Cell cell() const { return cell_; }

protected:
    explicit KeyboardCursor(const ScenePlay& board) : board_(board) {}
    template <class T, class... A> friend T* eng::makeAutoreleased(A&&...);
    bool init() override;

private:
    void place();
    const ScenePlay& board_;
    board::Cell cell_{0, 7};
};
