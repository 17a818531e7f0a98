// The application icon as the desktop shows it: every size the icon theme
// gets, and at 16 px still a tile with an animal on it, not a smudge.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

const std::filesystem::path kIcons = std::filesystem::path(MIRRAPEL_ASSET_DIR) / "icons";

using SurfacePtr = std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)>;

SurfacePtr loadRgba(const std::filesystem::path& path) {
    SurfacePtr loaded(IMG_Load(path.c_str()), &SDL_FreeSurface);
    if (!loaded) return {nullptr, &SDL_FreeSurface};
    return SurfacePtr(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_RGBA32, 0), &SDL_FreeSurface);
}

struct Pixel {
    double r, g, b, a;
};

Pixel at(const SDL_Surface& s, int x, int y) {
    const auto* p = static_cast<const Uint8*>(s.pixels) + y * s.pitch + x * 4;
    return {p[0] / 255.0, p[1] / 255.0, p[2] / 255.0, p[3] / 255.0};
}

// Relative luminance as the contrast-ratio formula defines it.
double luminance(const Pixel& p) {
    auto lin = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * lin(p.r) + 0.7152 * lin(p.g) + 0.0722 * lin(p.b);
}

double contrast(double l1, double l2) { return (std::max(l1, l2) + 0.05) / (std::min(l1, l2) + 0.05); }

// The fox's fur: saturated orange.
bool isFur(const Pixel& p) { return p.a > 0.8 && p.r > 0.7 && p.g > 0.2 && p.g < 0.67 && p.b < 0.43; }

TEST(AppIcon, EverySizeOfTheIconTheme) {
    for (int size : {16, 24, 32, 48, 64, 128, 256, 512}) {
        SCOPED_TRACE(size);
        const SurfacePtr icon = loadRgba(kIcons / ("mirrapel-" + std::to_string(size) + ".png"));
        ASSERT_TRUE(icon) << IMG_GetError();
        EXPECT_EQ(icon->w, size);
        EXPECT_EQ(icon->h, size);
        // A square tile: opaque at the centre, see-through in the corners.
        EXPECT_EQ(at(*icon, size / 2, size / 2).a, 1.0);
        EXPECT_LT(at(*icon, 0, 0).a, 0.5);
    }
    std::ifstream svg(kIcons / "mirrapel.svg");
    std::string head(200, '\0');
    svg.read(head.data(), static_cast<std::streamsize>(head.size()));
    EXPECT_NE(head.find("<svg"), std::string::npos);
    EXPECT_NE(head.find("viewBox="), std::string::npos) << "the scalable icon must scale";
}

// At 16 px: a dark rim that holds the tile on a light panel, a light face that
// holds it on a dark one, and an animal large and distinct enough to read.
TEST(AppIcon, ReadsAtSixteenPixels) {
    const SurfacePtr icon = loadRgba(kIcons / "mirrapel-16.png");
    ASSERT_TRUE(icon) << IMG_GetError();
    for (int i = 4; i < 12; ++i) {
        SCOPED_TRACE(i);
        for (const Pixel& rim : {at(*icon, i, 0), at(*icon, i, 15), at(*icon, 0, i), at(*icon, 15, i)}) {
            EXPECT_EQ(rim.a, 1.0);
            EXPECT_LT(luminance(rim), 0.08);
        }
    }
    const Pixel face = at(*icon, 2, 7);
    EXPECT_GT(luminance(face), 0.75) << "the tile's face";

    int fur = 0;
    double furLuminance = 0;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            if (!isFur(at(*icon, x, y))) continue;
            ++fur;
            furLuminance += luminance(at(*icon, x, y));
        }
    }
    EXPECT_GE(fur, 40) << "the animal covers too little of the tile to read";
    ASSERT_GT(fur, 0);
    EXPECT_GE(contrast(furLuminance / fur, luminance(face)), 3.0) << "the animal melts into the face";
}

} // namespace
