// A move along a cardinal spline through given points.

#include "engine/actions/Actions.h"
#include "engine/core/Node.h"

#include <algorithm>
#include <cassert>

namespace eng::act {

namespace {

constexpr float kTension = 0.5f;

// Hermite segment from p1 to p2 whose tangents are the chords of the
// neighbouring points scaled by (1 - tension) / 2.
Vec2 cardinal(Vec2 p0, Vec2 p1, Vec2 p2, Vec2 p3, float u) {
    const float s = (1.0f - kTension) / 2.0f;
    const Vec2 m1 = (p2 - p0) * s;
    const Vec2 m2 = (p3 - p1) * s;
    const float u2 = u * u, u3 = u2 * u;
    const float h00 = 2 * u3 - 3 * u2 + 1;
    const float h10 = u3 - 2 * u2 + u;
    const float h01 = -2 * u3 + 3 * u2;
    const float h11 = u3 - u2;
    return p1 * h00 + m1 * h10 + p2 * h01 + m2 * h11;
}

class CatmullRomTo final : public ActionInterval {
public:
    CatmullRomTo(float duration, std::vector<Vec2> points)
        : ActionInterval(duration), points_(std::move(points)) {}
    void update(float t) override {
        if (!target_ || points_.empty()) return;
        target_->setPosition(at(t));
    }
    CatmullRomTo* clone() const override { return makeAutoreleased<CatmullRomTo>(duration_, points_); }

private:
    // Every segment takes an equal share of the time, whatever its length;
    // the ends repeat their point so the curve starts and stops on them.
    Vec2 at(float t) const {
        const std::size_t n = points_.size();
        if (n == 1) return points_[0];
        const float segments = static_cast<float>(n - 1);
        const float clamped = std::clamp(t, 0.0f, 1.0f);
        std::size_t i = std::min(static_cast<std::size_t>(clamped * segments), n - 2);
        const float u = clamped * segments - static_cast<float>(i);
        const auto point = [&](std::ptrdiff_t k) {
            return points_[static_cast<std::size_t>(
                std::clamp<std::ptrdiff_t>(k, 0, static_cast<std::ptrdiff_t>(n) - 1))];
        };
        const auto k = static_cast<std::ptrdiff_t>(i);
        return cardinal(point(k - 1), point(k), point(k + 1), point(k + 2), u);
    }

    std::vector<Vec2> points_;
};

} // namespace

ActionInterval* catmullRomTo(float duration, std::vector<Vec2> points) {
    assert(duration >= 0);
    return makeAutoreleased<CatmullRomTo>(duration, std::move(points));
}

} // namespace eng::act
