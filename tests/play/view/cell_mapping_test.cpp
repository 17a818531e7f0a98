// Cells to screen and back, and the grid bounds.

#include "play/board/Board.h"
#include "play/view/BoardView.h"
#include "play/view/LinkEffect.h"

#include <gtest/gtest.h>

namespace {

using board::Cell;
using Point2 = eng::Vec2;

// Checks the plain geometry under the board without starting a level: cell to screen point, touch
// to cell, the grid's bounds and the angle of a link bar. The first two tests set the board's
// height on a BoardView for each case, since it shifts the rows and leaves the columns alone.
// Cells outside the grid are valid input here, and onGrid tells them apart.
Cell cell(int column, int row) { return {column, row}; }

TEST(CellMapping, CellCentresSitOnTheBoardPitch) {
    BoardView view;
    struct Case {
        float boardY;
        Cell cell;
        Point2 centre;
    };
    // The centres are x = 68 + 76 * column and y = boardY + 76 * row: cell (15, 7) at height 84
    // gives 1208 and 616. Cells off the grid follow the same rule.
    const Case cases[] = {
        {84, cell(0, 0), {68, 84}},  {84, cell(15, 7), {1208, 616}}, {36, cell(3, 2), {296, 188}},
        {0, cell(0, 7), {68, 532}},  {36, cell(-1, 0), {-8, 36}},    {84, cell(16, 8), {1284, 692}},
        {84, cell(3, -1), {296, 8}},
    };
    for (const Case& c : cases) {
        view.setBoardY(c.boardY);
        EXPECT_EQ(view.centreOf(c.cell), c.centre) << c.cell.column << "," << c.cell.row;
    }
}

TEST(CellMapping, TouchesMapToCellsByTruncationTowardZero) {
    BoardView view;
    struct Case {
        float boardY;
        Point2 touch;
        Cell cell;
        bool inGrid;
    };
    // The columns fit (x - 28) / 76 cut toward zero. At x -40 that is -68 / 76, cut to 0; at -50
    // it is -78 / 76, cut to -1. Column 0 and row 0 therefore take a wider strip than the others.
    const Case cases[] = {
        {36, {30, 36}, cell(0, 0), true},
        {36, {-40, 36}, cell(0, 0), true}, // up to 116 before column 0 still lands in it
        {36, {-50, 36}, cell(-1, 0), false},
        {36, {1243, 36}, cell(15, 0), true},
        {36, {1246, 36}, cell(16, 0), false},
        {36, {68 + 36 - 0.5f, 36}, cell(0, 0), true}, // 36 right of the centre: still the cell
        {36, {68 + 36, 36}, cell(1, 0), true},        // one unit on: the next
        {36, {68, 36 - 40}, cell(0, 0), true},
        {36, {68, 36 + 7 * 76 + 36}, cell(0, 8), false},
        {84, {296, 84 + 2 * 76}, cell(3, 2), true},
        {0, {600, -200}, cell(7, -2), false},
    };
    for (const Case& c : cases) {
        view.setBoardY(c.boardY);
        const Cell got = view.cellUnder(c.touch);
        EXPECT_EQ(got, c.cell) << "touch " << c.touch.x << "," << c.touch.y;
        EXPECT_EQ(board::onGrid(got), c.inGrid) << "touch " << c.touch.x << "," << c.touch.y;
    }
}

TEST(CellBounds, OnlyTheSixteenByEightGridIsInTheMatrix) {
    struct Case {
        Cell cell;
        bool inGrid;
    };
    // Each of the four edges is crossed by one step: columns run 0 to 15, rows 0 to 7.
    const Case cases[] = {
        {cell(16, 0), false}, {cell(-1, 3), false},  {cell(0, 8), false},  {cell(15, 7), true},
        {cell(0, 0), true},   {cell(-1, -1), false}, {cell(7, -1), false}, {cell(8, 4), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(board::onGrid(c.cell), c.inGrid) << c.cell.column << "," << c.cell.row;
    }
}

TEST(BarAngle, UprightIsZeroAndTheAngleGrowsClockwise) {
    struct Case {
        Point2 from, to;
        float degrees;
    };
    // Screen points of cells (3,2), (3,5), (4,2) with the board at y 84.
    const Point2 c32{296, 236}, c35{296, 464}, c42{372, 236};
    // The angles agree with atan2(dx, dy) in degrees, with y growing upward. Order matters: (3,2)
    // to (4,2) is 90, the way back -90.
    const Case cases[] = {
        {c32, c35, 0},  {c42, c32, -90},      {c35, c32, 180},
        {c32, c42, 90}, {{0, 0}, {1, 1}, 45}, {{0, 0}, {-1, -1}, -135},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(barRotation(c.from, c.to), c.degrees, 1e-3f);
    }
}

} // namespace
