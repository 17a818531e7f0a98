#pragma once
// A board cell or a screen point: two floats. Cells hold whole numbers,
// column 0..15 from the left and row 0..7 from the bottom; the ring around
// the grid is columns -1 and 16 and rows -1 and 8.

#include "engine/core/Math.h"

using Point2 = eng::Vec2;
