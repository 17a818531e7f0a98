// Every two kinds of tile a board can deal must stay apart for players with a
// colour-vision deficiency, so that a change of art cannot bring back a pair
// that only differs in a colour they do not see.
#include "colour_vision.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using vision::Sight;

const std::filesystem::path kAssets = MIRRAPEL_ASSET_DIR;

// Boards deal kinds from the top of the list: 43 of them at most (from level
// 71 on), so "item-1" to "item-43" can meet on one board.
constexpr int kMostKindsDealt = 43;

// The smallest mean CIELAB distance two dealt tiles may have, by sight. Taken
// from the closest pairs of the tiles these replaced, which players mistook
// for each other: snake and caterpillar at 3.5 in tritanopia and 2.9 in grey,
// baby chick and bird at 3.1 in grey, flamingo and elephant at 5.4 with
// deuteranopia, octopus and hedgehog at 5.3 with protanopia. Each bound lies
// above those and below the closest pair of the present set (6.4, 6.3, 6.3
// and 3.5).
struct Bound {
    Sight sight;
    double least;
};
constexpr Bound kBounds[] = {
    {Sight::Deuteranopia, 5.8},
    {Sight::Protanopia, 5.8},
    {Sight::Tritanopia, 5.5},
    {Sight::Greyscale, 3.2},
};

using SurfacePtr = std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)>;

struct FrameRect {
    std::string atlas;
    int x = 0, y = 0, w = 0, h = 0;
};

// Frame name -> atlas and rectangle (on the 2x page), from the property lists
// the game reads.
std::map<std::string, FrameRect> atlasFrames() {
    std::map<std::string, FrameRect> out;
    for (const std::string atlas : {"objs0", "objs1", "objs2"}) {
        pugi::xml_document doc;
        if (!doc.load_file((kAssets / "drawable/objs" / (atlas + ".plist")).c_str())) continue;
        const pugi::xml_node root = doc.child("plist").child("dict");
        for (pugi::xml_node k = root.child("key"); k; k = k.next_sibling("key")) {
            if (std::string(k.child_value()) != "frames") continue;
            const pugi::xml_node list = k.next_sibling("dict");
            for (pugi::xml_node name = list.child("key"); name; name = name.next_sibling("key")) {
                const pugi::xml_node f = name.next_sibling("dict");
                for (pugi::xml_node field = f.child("key"); field; field = field.next_sibling("key")) {
                    if (std::string(field.child_value()) != "frame") continue;
                    FrameRect r{atlas};
                    if (std::sscanf(field.next_sibling().child_value(), "{{%d,%d},{%d,%d}}", &r.x, &r.y, &r.w,
                                    &r.h) == 4) {
                        out[name.child_value()] = r;
                    }
                }
            }
        }
    }
    return out;
}

// A picture of uniform colour, or split into colours left and right.
std::vector<std::uint8_t> picture(int w, int h, const std::uint8_t (&left)[4], const std::uint8_t (&right)[4],
                                  int split) {
    std::vector<std::uint8_t> px(static_cast<std::size_t>(w * h * 4));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const auto& c = x < split ? left : right;
            std::copy(c, c + 4, px.begin() + (y * w + x) * 4);
        }
    }
    return px;
}

TEST(ColourVision, MachadoMatricesAreAppliedToLinearColourAndClipped) {
    struct Case {
        Sight sight;
        vision::Linear in, out;
    };
    const Case cases[] = {
        // Pure primaries pick out a column of the published matrix; a
        // transposed matrix or one applied to gamma-encoded values fails.
        {Sight::Protanopia, {1, 0, 0}, {0.152286, 0.114503, 0}},
        {Sight::Deuteranopia, {0, 1, 0}, {0.860646, 0.672501, 0.042940}},
        {Sight::Tritanopia, {0, 0, 1}, {0, 0.147602, 0.303900}},
        {Sight::Greyscale, {0, 1, 0}, {0.7152, 0.7152, 0.7152}},
        {Sight::Normal, {0.2, 0.4, 0.6}, {0.2, 0.4, 0.6}},
        // Every row sums to one: greys look the same to everyone.
        {Sight::Protanopia, {0.5, 0.5, 0.5}, {0.5, 0.5, 0.5}},
        {Sight::Deuteranopia, {0.5, 0.5, 0.5}, {0.5, 0.5, 0.5}},
        {Sight::Tritanopia, {0.5, 0.5, 0.5}, {0.5, 0.5, 0.5}},
    };
    for (const auto& c : cases) {
        const vision::Linear seen = vision::simulate(c.in, c.sight);
        EXPECT_NEAR(seen.r, c.out.r, 1e-3) << vision::sightName(c.sight);
        EXPECT_NEAR(seen.g, c.out.g, 1e-3) << vision::sightName(c.sight);
        EXPECT_NEAR(seen.b, c.out.b, 1e-3) << vision::sightName(c.sight);
    }
    // Red and green, far apart normally, nearly meet without green cones.
    const vision::Linear red{vision::toLinear(0.8), vision::toLinear(0.3), 0},
        green{vision::toLinear(0.45), vision::toLinear(0.5), 0};
    EXPECT_GT(vision::deltaE(vision::toLab(red), vision::toLab(green)), 30);
    EXPECT_LT(vision::deltaE(vision::toLab(vision::simulate(red, Sight::Deuteranopia)),
                             vision::toLab(vision::simulate(green, Sight::Deuteranopia))),
              10);
}

TEST(ColourVision, LabMatchesReferenceValues) {
    struct Case {
        vision::Linear in;
        vision::Lab out;
    };
    const Case cases[] = {
        {{1, 1, 1}, {100, 0, 0}},
        {{0, 0, 0}, {0, 0, 0}},
        {{1, 0, 0}, {53.24, 80.09, 67.20}},
        {{0, 0, 1}, {32.30, 79.19, -107.86}},
        {{vision::toLinear(0.5), vision::toLinear(0.5), vision::toLinear(0.5)}, {53.39, 0, 0}},
    };
    for (const auto& c : cases) {
        const vision::Lab lab = vision::toLab(c.in);
        EXPECT_NEAR(lab.l, c.out.l, 0.05);
        EXPECT_NEAR(lab.a, c.out.a, 0.05);
        EXPECT_NEAR(lab.b, c.out.b, 0.05);
    }
}

TEST(ColourVision, ShrinkAveragesAreasAlikeAtEverySize) {
    const std::uint8_t red[4] = {255, 0, 0, 255}, blue[4] = {0, 0, 255, 255}, clear[4] = {0, 0, 0, 0};
    // The same picture at 1x and 2x gives the same grid, also where a cell
    // straddles the boundary (76 / 12 is not whole).
    const auto small = picture(76, 76, red, blue, 31);
    const auto large = picture(152, 152, red, blue, 62);
    const vision::Thumb a = vision::shrink(small.data(), 76, 76, 76 * 4),
                        b = vision::shrink(large.data(), 152, 152, 152 * 4);
    for (Sight s : vision::kDeficiencies) EXPECT_LT(vision::difference(a, b, s), 1e-9) << vision::sightName(s);
    EXPECT_NEAR(a.cells[0].r, 1, 1e-9);
    EXPECT_NEAR(a.cells[11].b, 1, 1e-9);
    // Cell 4 covers x 25.3 to 31.7 and is red up to 31.
    EXPECT_NEAR(a.cells[4].r, (31 - 4 * 76.0 / 12) / (76.0 / 12), 1e-9);
    // Transparent pixels take the ground's colour.
    const auto empty = picture(12, 12, clear, clear, 0);
    const vision::Thumb e = vision::shrink(empty.data(), 12, 12, 12 * 4, {0.25, 0.5, 0.75});
    EXPECT_NEAR(e.cells[77].g, 0.5, 1e-9);
    // A picture differs from itself by nothing and from another by something.
    EXPECT_EQ(vision::difference(a, a, Sight::Greyscale), 0);
    EXPECT_GT(vision::difference(a, e, Sight::Greyscale), 1);
}

TEST(TileVision, EveryTwoDealtKindsStayApartWithEachDeficiency) {
    ASSERT_NE(IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG, 0);
    const auto frames = atlasFrames();
    std::map<std::string, SurfacePtr> pages;
    std::vector<vision::Thumb> tiles;
    for (int kind = 1; kind <= kMostKindsDealt; ++kind) {
        const std::string name = "item-" + std::to_string(kind) + ".png";
        const auto it = frames.find(name);
        ASSERT_NE(it, frames.end()) << name << " is in no atlas";
        const FrameRect& r = it->second;
        auto& page = pages.try_emplace(r.atlas, nullptr, &SDL_FreeSurface).first->second;
        if (!page) {
            SurfacePtr loaded(IMG_Load((kAssets / "1x/drawable/objs" / (r.atlas + ".png")).c_str()),
                              &SDL_FreeSurface);
            ASSERT_TRUE(loaded) << r.atlas << ": " << IMG_GetError();
            page.reset(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_RGBA32, 0));
            ASSERT_TRUE(page) << SDL_GetError();
        }
        // The 1x page holds every frame at half its place in the property
        // list: the tile at game size, 76 pixels, as a player at scale 1 sees it.
        const int x = r.x / 2, y = r.y / 2, w = r.w / 2, h = r.h / 2;
        ASSERT_EQ(w, 76) << name;
        ASSERT_LE(x + w, page->w) << name;
        ASSERT_LE(y + h, page->h) << name;
        const auto* origin = static_cast<const std::uint8_t*>(page->pixels) + y * page->pitch + x * 4;
        tiles.push_back(vision::shrink(origin, w, h, page->pitch));
    }
    for (const Bound& bound : kBounds) {
        std::ostringstream close;
        for (std::size_t a = 0; a < tiles.size(); ++a) {
            for (std::size_t b = a + 1; b < tiles.size(); ++b) {
                const double d = vision::difference(tiles[a], tiles[b], bound.sight);
                if (d < bound.least) close << " item-" << a + 1 << "/item-" << b + 1 << " " << d;
            }
        }
        EXPECT_EQ(close.str(), "") << vision::sightName(bound.sight) << ": pairs closer than " << bound.least;
    }
    IMG_Quit();
}

} // namespace
