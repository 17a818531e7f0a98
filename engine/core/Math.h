/*
 * Supplies the geometry and colour values that nodes compute with, all copied freely and compared
 * member by member. Points pass through AffineTransform::apply, and concat folds nested transforms
 * into one, so a chain of parents costs a single apply for each point. Default values are neutral:
 * zero points and sizes, white opaque colours, and the identity transform.
 */
#pragma once
// Plain value types of the 2D layer: points, sizes, rectangles, colours and
// the affine transform. Logical units; y grows upward.

#include <cmath>
#include <cstdint>

namespace eng {

struct Vec2 {
    float x = 0, y = 0;
    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr bool operator==(const Vec2&) const = default;
    [[nodiscard]] float length() const { return std::sqrt(x * x + y * y); }
};

struct Size {
    float width = 0, height = 0;
    constexpr Size() = default;
    constexpr Size(float w, float h) : width(w), height(h) {}
    constexpr bool operator==(const Size&) const = default;
};

struct Rect {
    Vec2 origin;
    Size size;
    constexpr Rect() = default;
    constexpr Rect(float x, float y, float w, float h) : origin(x, y), size(w, h) {}
    constexpr Rect(Vec2 o, Size s) : origin(o), size(s) {}
    [[nodiscard]] constexpr float minX() const { return origin.x; }
    [[nodiscard]] constexpr float maxX() const { return origin.x + size.width; }
    [[nodiscard]] constexpr float minY() const { return origin.y; }
    [[nodiscard]] constexpr float maxY() const { return origin.y + size.height; }
    /// Inclusive of the edges.
    [[nodiscard]] constexpr bool contains(Vec2 p) const {
        // Both edges count, so a point on the border shared by two touching rectangles is in both.
        // A negative width or height contains nothing.
        return p.x >= minX() && p.x <= maxX() && p.y >= minY() && p.y <= maxY();
    }
    constexpr bool operator==(const Rect&) const = default;
};

struct Color3B {
    std::uint8_t r = 255, g = 255, b = 255;
    constexpr bool operator==(const Color3B&) const = default;
    static const Color3B WHITE;
    static const Color3B BLACK;
};
// Defined after the struct because Color3B is still incomplete inside its own body; inline lets
// the header be included in several sources.
inline constexpr Color3B Color3B::WHITE{255, 255, 255};
inline constexpr Color3B Color3B::BLACK{0, 0, 0};

struct Color4B {
    std::uint8_t r = 255, g = 255, b = 255, a = 255;
    constexpr bool operator==(const Color4B&) const = default;
};

/// 2D affine transform: x' = a x + c y + tx, y' = b x + d y + ty.
struct AffineTransform {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    [[nodiscard]] constexpr Vec2 apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    /// this applied after `inner`.
    [[nodiscard]] constexpr AffineTransform concat(const AffineTransform& inner) const {
        // Order matters: with this moving x by 10 and inner scaling by 2, x = 1 becomes 2 and then
        // 12, not 22.
        return {a * inner.a + c * inner.b, b * inner.a + d * inner.b,        a * inner.c + c * inner.d,
                b * inner.c + d * inner.d, a * inner.tx + c * inner.ty + tx, b * inner.tx + d * inner.ty + ty};
    }
    // When a * d - b * c is zero the result is all zeros, so it maps each point to (0, 0) and does
    // not undo the transform.
    [[nodiscard]] AffineTransform inverted() const;
    static constexpr AffineTransform identity() { return {}; }
};

} // namespace eng
