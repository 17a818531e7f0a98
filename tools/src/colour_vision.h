// How far apart two tiles look to players with a colour-vision deficiency.
//
// Dichromacy is simulated with Machado, Oliveira and Fernandes (2009) at full
// severity: a 3x3 matrix on linear RGB. Greyscale keeps only the relative
// luminance. Tiles are compared as the eye meets them at a glance: both are
// shrunk by area averaging to a 12 x 12 grid and the CIELAB distance (1976) of
// each cell is averaged. Header-only, so the pipeline's contact sheet and the
// asset tests measure with the same code.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace vision {

enum class Sight { Normal, Deuteranopia, Protanopia, Tritanopia, Greyscale };

inline constexpr std::array<Sight, 4> kDeficiencies = {Sight::Deuteranopia, Sight::Protanopia, Sight::Tritanopia,
                                                       Sight::Greyscale};

inline const char* sightName(Sight s) {
    switch (s) {
    case Sight::Normal: return "normal";
    case Sight::Deuteranopia: return "deuteranopia";
    case Sight::Protanopia: return "protanopia";
    case Sight::Tritanopia: return "tritanopia";
    case Sight::Greyscale: return "greyscale";
    }
    return "?";
}

struct Linear {
    double r = 0, g = 0, b = 0;
};

struct Lab {
    double l = 0, a = 0, b = 0;
};

inline double toLinear(double srgb) { // 0..1
    return srgb <= 0.04045 ? srgb / 12.92 : std::pow((srgb + 0.055) / 1.055, 2.4);
}

inline double toSrgb(double linear) { // 0..1
    linear = std::clamp(linear, 0.0, 1.0);
    return linear <= 0.0031308 ? linear * 12.92 : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
}

using Matrix = std::array<std::array<double, 3>, 3>;

// The published severity-1.0 matrices.
inline const Matrix& machado(Sight s) {
    static const Matrix identity = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    static const Matrix protan = {
        {{0.152286, 1.052583, -0.204868}, {0.114503, 0.786281, 0.099216}, {-0.003882, -0.048116, 1.051998}}};
    static const Matrix deutan = {
        {{0.367322, 0.860646, -0.227968}, {0.280085, 0.672501, 0.047413}, {-0.011820, 0.042940, 0.968881}}};
    static const Matrix tritan = {
        {{1.255528, -0.076749, -0.178779}, {-0.078411, 0.930809, 0.147602}, {0.004733, 0.691367, 0.303900}}};
    switch (s) {
    case Sight::Protanopia: return protan;
    case Sight::Deuteranopia: return deutan;
    case Sight::Tritanopia: return tritan;
    default: return identity;
    }
}

// The colour `c` as seen with `s`, clipped to the displayable range.
inline Linear simulate(Linear c, Sight s) {
    if (s == Sight::Greyscale) {
        const double y = 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b;
        return {y, y, y};
    }
    const Matrix& m = machado(s);
    auto row = [&](int i) { return std::clamp(m[i][0] * c.r + m[i][1] * c.g + m[i][2] * c.b, 0.0, 1.0); };
    return {row(0), row(1), row(2)};
}

// Linear sRGB to CIELAB under D65.
inline Lab toLab(Linear c) {
    const double x = 0.4124564 * c.r + 0.3575761 * c.g + 0.1804375 * c.b;
    const double y = 0.2126729 * c.r + 0.7151522 * c.g + 0.0721750 * c.b;
    const double z = 0.0193339 * c.r + 0.1191920 * c.g + 0.9503041 * c.b;
    auto f = [](double t) { return t > 216.0 / 24389.0 ? std::cbrt(t) : (24389.0 / 27.0 * t + 16) / 116; };
    const double fx = f(x / 0.95047), fy = f(y / 1.0), fz = f(z / 1.08883);
    return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

inline double deltaE(const Lab& p, const Lab& q) {
    return std::sqrt((p.l - q.l) * (p.l - q.l) + (p.a - q.a) * (p.a - q.a) + (p.b - q.b) * (p.b - q.b));
}

inline constexpr int kGrid = 12;

// A tile shrunk to kGrid x kGrid cells of linear colour, composited over
// `ground` (the tile's transparent corners are the same on every tile).
struct Thumb {
    std::array<Linear, kGrid * kGrid> cells{};
};

// `rgba` is `width` x `height` straight-alpha 8-bit sRGB, rows from the top,
// `stride` bytes a row. Each source pixel adds to every grid cell it overlaps,
// weighted by the shared area, so any source size shrinks alike.
inline Thumb shrink(const std::uint8_t* rgba, int width, int height, int stride, Linear ground = {1, 1, 1}) {
    Thumb t;
    std::array<double, kGrid * kGrid> weight{};
    const double sx = static_cast<double>(kGrid) / width, sy = static_cast<double>(kGrid) / height;
    for (int y = 0; y < height; ++y) {
        const double y0 = y * sy, y1 = (y + 1) * sy;
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* p =
                rgba + static_cast<std::ptrdiff_t>(y) * stride + static_cast<std::ptrdiff_t>(x) * 4;
            const double a = p[3] / 255.0;
            const Linear c{toLinear(p[0] / 255.0) * a + ground.r * (1 - a),
                           toLinear(p[1] / 255.0) * a + ground.g * (1 - a),
                           toLinear(p[2] / 255.0) * a + ground.b * (1 - a)};
            const double x0 = x * sx, x1 = (x + 1) * sx;
            for (int cy = static_cast<int>(y0); cy < kGrid && cy < y1; ++cy) {
                const double h = std::min(y1, cy + 1.0) - std::max(y0, static_cast<double>(cy));
                if (h <= 0) continue;
                for (int cx = static_cast<int>(x0); cx < kGrid && cx < x1; ++cx) {
                    const double w = (std::min(x1, cx + 1.0) - std::max(x0, static_cast<double>(cx))) * h;
                    if (w <= 0) continue;
                    Linear& cell = t.cells[static_cast<std::size_t>(cy * kGrid + cx)];
                    cell.r += c.r * w;
                    cell.g += c.g * w;
                    cell.b += c.b * w;
                    weight[static_cast<std::size_t>(cy * kGrid + cx)] += w;
                }
            }
        }
    }
    for (std::size_t i = 0; i < t.cells.size(); ++i) {
        if (weight[i] > 0)
            t.cells[i] = {t.cells[i].r / weight[i], t.cells[i].g / weight[i], t.cells[i].b / weight[i]};
    }
    return t;
}

// Mean CIELAB distance of two shrunk tiles as seen with `s`.
inline double difference(const Thumb& p, const Thumb& q, Sight s) {
    double sum = 0;
    for (std::size_t i = 0; i < p.cells.size(); ++i)
        sum += deltaE(toLab(simulate(p.cells[i], s)), toLab(simulate(q.cells[i], s)));
    return sum / static_cast<double>(p.cells.size());
}

} // namespace vision
