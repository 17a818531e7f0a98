// RGBA image helpers shared by the pipeline's C++ tools.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

// Pixels are four 8-bit channels kept row by row in one vector, and the functions here work on
// them purely in memory. The raw byte view relies on this struct being exactly r, g, b, a, so
// adding or reordering a field would break code that copies four bytes per pixel. Blending returns
// a new pixel and leaves its inputs alone, while bleeding edits an image in place and keeps every
// alpha value.
struct Rgba {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
};

// A straight-alpha RGBA picture, rows from the top.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<Rgba> pixels;

    Image() = default;
    // Both sizes are widened before multiplying, so the pixel count is not computed in int. New
    // pixels start as transparent black.
    Image(int w, int h) : width(w), height(h), pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h)) {}

    // No bounds check: x and y must lie inside the picture. With width 4, (2, 1) is index 6.
    Rgba& at(int x, int y) {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
    }
    const Rgba& at(int x, int y) const {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
    }
    // The pointer is good only until `pixels` is resized or replaced.
    unsigned char* bytes() { return &pixels.data()->r; }
    const unsigned char* bytes() const { return &pixels.data()->r; }
};

// Source-over of `src` onto `dst`, both straight alpha.
inline Rgba blendOver(Rgba dst, Rgba src) {
    const float sa = src.a / 255.0f;
    const float da = dst.a / 255.0f;
    const float oa = sa + da * (1 - sa);
    // Nothing visible on either side: returning here avoids dividing by zero below.
    if (oa <= 0) return Rgba{src.r, src.g, src.b, 0};
    auto channel = [&](std::uint8_t s, std::uint8_t d) {
        // Each colour counts by its share of the coverage, and dividing by `oa` returns to
        // straight alpha. Source 200 at alpha 51 over an opaque 100 gives (40 + 80) / 1 = 120.
        const float v = (s * sa + d * da * (1 - sa)) / oa;
        return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
    };
    return Rgba{channel(src.r, dst.r), channel(src.g, dst.g), channel(src.b, dst.b),
                static_cast<std::uint8_t>(std::clamp(std::lround(oa * 255), 0L, 255L))};
}

// Gives fully transparent pixels the colour of their nearest visible
// neighbours, so that linear filtering at an edge blends toward the edge's own
// colour instead of toward black. Each pass grows the coloured area by a pixel.
inline void bleedColour(Image& image, int passes) {
    std::vector<bool> known(image.pixels.size());
    for (std::size_t i = 0; i < known.size(); ++i) known[i] = image.pixels[i].a != 0;
    for (int pass = 0; pass < passes; ++pass) {
        // Pixels filled in this pass count as known only from the next one, so the result does not
        // depend on scan order.
        std::vector<bool> nextKnown = known;
        bool changed = false;
        for (int y = 0; y < image.height; ++y) {
            for (int x = 0; x < image.width; ++x) {
                const std::size_t index = static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) +
                                          static_cast<std::size_t>(x);
                if (known[index]) continue;
                int r = 0, g = 0, b = 0, n = 0;
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = x + dx, ny = y + dy;
                        if (nx < 0 || ny < 0 || nx >= image.width || ny >= image.height) continue;
                        const std::size_t n_index =
                            static_cast<std::size_t>(ny) * static_cast<std::size_t>(image.width) +
                            static_cast<std::size_t>(nx);
                        if (!known[n_index]) continue;
                        const Rgba& p = image.pixels[n_index];
                        r += p.r;
                        g += p.g;
                        b += p.b;
                        ++n;
                    }
                }
                if (n == 0) continue;
                image.pixels[index] = Rgba{static_cast<std::uint8_t>(r / n), static_cast<std::uint8_t>(g / n),
                                           static_cast<std::uint8_t>(b / n), 0};
                nextKnown[index] = true;
                changed = true;
            }
        }
        known = std::move(nextKnown);
        // A pass that fills nothing means later ones would not either, as when the picture is
        // wholly transparent.
        if (!changed) break;
    }
}
