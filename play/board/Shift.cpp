/*
 * Slides tiles along the board's lines to close gaps. shiftTiles turns a mode into a start cell, a
 * step and a count for each line; compactLine then changes the board in place and adds to one
 * shared slide list. The start is the end the tiles gather at, so the step points against their
 * movement.
 */
#include "play/board/Shift.h"

#include <array>

namespace board {

namespace {

// Closes the gaps of one line of `count` cells from (x0, y0) stepping by
// (dx, dy), listed from the end the tiles slide toward.
void compactLine(Board& board, std::vector<Slide>& slides, int x0, int y0, int dx, int dy, int count) {
    // Sized for a full row, the longest line; count must not exceed it.
    std::array<Cell, kColumns> line{};
    for (int i = 0; i < count; ++i) line[static_cast<std::size_t>(i)] = {x0 + dx * i, y0 + dy * i};
    for (int i = 0; i < count; ++i) {
        const Cell gap = line[static_cast<std::size_t>(i)];
        if (board.hasTile(gap)) continue;
        // The cell emptied here is met later as a gap itself. With tiles at indexes 1 and 3, the
        // first goes to 0, then the second to 1.
        for (int j = i + 1; j < count; ++j) {
            const Cell tile = line[static_cast<std::size_t>(j)];
            if (!board.hasTile(tile)) continue;
            board.place(gap, board.kind(tile));
            board.clear(tile);
            slides.push_back({tile, gap});
            break;
        }
    }
}

} // namespace

ShiftMode shiftModeOf(int stored) {
    if (stored >= static_cast<int>(ShiftMode::Still) && stored <= static_cast<int>(ShiftMode::ApartSideways)) {
        return static_cast<ShiftMode>(stored);
    }
    return ShiftMode::Still;
}

ShiftMode shiftModeForLevel(int level) {
    const int mode = level % 7;
    // Level 7 leaves remainder 0 and gets mode 7; level 8 gets mode 1.
    return static_cast<ShiftMode>(mode == 0 ? 7 : mode);
}

std::vector<Slide> shiftTiles(Board& board, ShiftMode mode) {
    std::vector<Slide> slides;
    const auto columns = [&](int y0, int dy, int count) {
        for (int c = 0; c < kColumns; ++c) compactLine(board, slides, c, y0, 0, dy, count);
    };
    const auto rows = [&](int x0, int dx, int count) {
        for (int r = 0; r < kRows; ++r) compactLine(board, slides, x0, r, dx, 0, count);
    };
    switch (mode) {
    case ShiftMode::Up: columns(kRows - 1, -1, kRows); break;
    case ShiftMode::Down: columns(0, 1, kRows); break;
    case ShiftMode::Right: rows(kColumns - 1, -1, kColumns); break;
    case ShiftMode::Left: rows(0, 1, kColumns); break;
    case ShiftMode::ApartVertical:
        // Counting only half the rows keeps each pass out of the other's cells.
        columns(kRows - 1, -1, kRows / 2);
        columns(0, 1, kRows / 2);
        break;
    case ShiftMode::ApartSideways:
        rows(kColumns - 1, -1, kColumns / 2);
        rows(0, 1, kColumns / 2);
        break;
    case ShiftMode::Still: break;
    }
    return slides;
}

} // namespace board
