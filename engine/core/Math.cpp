#include "engine/core/Math.h"

namespace eng {

AffineTransform AffineTransform::inverted() const {
    const float det = a * d - b * c;
    // A node scaled to zero has no inverse; mapping every point to its origin
    // keeps callers finite instead of spreading infinities.
    if (det == 0) return {0, 0, 0, 0, 0, 0};
    const float inv = 1.0f / det;
    return {d * inv, -b * inv, -c * inv, a * inv, (c * ty - d * tx) * inv, (b * tx - a * ty) * inv};
}

} // namespace eng
