/*
 * Scales a logical area evenly into a frame, centres it, and maps frame pixels back through the
 * same scale and offset.
 */
#include "engine/platform/Window.h"

#include <algorithm>

namespace eng {

ShowAllFit ShowAllFit::compute(Size frame, Size logical) {
    ShowAllFit fit;
    if (logical.width <= 0 || logical.height <= 0 || frame.width <= 0 || frame.height <= 0) {
        fit.scale = 0;
        fit.viewport = Rect{0, 0, 0, 0};
        return fit;
    }
    // The tighter axis decides: 1280 x 768 in 1920 x 1080 gives min(1.5, 1.40625), so the area is
    // 1800 x 1080 with 60 pixels free left and right.
    fit.scale = std::min(frame.width / logical.width, frame.height / logical.height);
    const Size area{logical.width * fit.scale, logical.height * fit.scale};
    fit.viewport = Rect{(frame.width - area.width) / 2, (frame.height - area.height) / 2, area.width, area.height};
    return fit;
}

Vec2 ShowAllFit::frameToLogical(Vec2 pixel, Size logical) const {
    if (scale <= 0) return {};
    return {(pixel.x - viewport.origin.x) / scale, logical.height - (pixel.y - viewport.origin.y) / scale};
}

} // namespace eng
