#pragma once
// The link effect's geometry.

#include "engine/core/Math.h"

/// Degrees clockwise from upright of the direction from `a` to `b`: the
/// rotation that turns an upright bar to point from a to b.
[[nodiscard]] float barRotation(eng::Vec2 a, eng::Vec2 b);
