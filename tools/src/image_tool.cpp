// Small picture jobs of the asset pipeline.
//
//   image_tool jpeg IN.png OUT.jpg QUALITY   flatten on white, write a baseline JPEG
//   image_tool sheet LIST OUT.png FONT [full]
//                                            contact sheet: every "LABEL PATH" line
//                                            of LIST at half size (or full size)
//                                            over a checker board, labelled, in rows
//   image_tool vision LIST OUT.png FONT      the tiles of LIST at their size as seen
//                                            normally and with each colour-vision
//                                            deficiency; prints each one's closest pairs
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_TRUETYPE_IMPLEMENTATION
#include "colour_vision.h"
#include "font_file.h"
#include "raster.h"

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Asking stb_image for 4 channels makes it expand grey or RGB pictures to RGBA, so the file's own
// count in `channels` goes unused. On failure `out` keeps what it held before.
bool loadPng(const std::string& path, Image& out) {
    int w = 0, h = 0, channels = 0;
    unsigned char* data = stbi_load(path.c_str(), &w, &h, &channels, 4);
    if (!data) {
        std::fprintf(stderr, "image_tool: cannot read %s\n", path.c_str());
        return false;
    }
    out = Image(w, h);
    // stb_image returns rows without padding, four bytes a pixel, so one copy fills the whole
    // picture. The cast comes first so that the product is worked out in the wider type.
    std::copy(data, data + static_cast<std::ptrdiff_t>(w) * h * 4, out.bytes());
    stbi_image_free(data);
    return true;
}

bool writePng(const Image& img, const std::string& path) {
    // The last argument is the length of a row in bytes; the rows lie end to end without padding.
    if (!stbi_write_png(path.c_str(), img.width, img.height, 4, img.bytes(), img.width * 4)) {
        std::fprintf(stderr, "image_tool: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

// One "LABEL PATH" line of a list, its picture read.
struct Listed {
    std::string label;
    Image image;
};

// Every line of the list at listPath that names a label, in order; false,
// said why, when the list or one of its pictures cannot be read.
bool readList(const std::string& listPath, std::vector<Listed>& out) {
    // Pictures are appended as they are read, so after a failure `out` may still hold the ones
    // before the bad line.
    std::ifstream list(listPath);
    if (!list) {
        std::fprintf(stderr, "image_tool: cannot open %s\n", listPath.c_str());
        return false;
    }
    std::string line;
    while (std::getline(list, line)) {
        std::istringstream fields(line);
        Listed item;
        std::string path;
        // Fields end at white space, so neither a label nor a path can contain a space, and
        // anything after the second word is ignored. A label without a path leaves `path` empty
        // and goes on to loadPng.
        fields >> item.label >> path;
        // A blank line leaves the label empty and is passed over rather than ending the list.
        if (item.label.empty()) continue;
        if (!loadPng(path, item.image)) return false;
        out.push_back(std::move(item));
    }
    return true;
}

// The result is the exit code that main hands on: 0 when written, 1 when reading or writing
// failed.
int writeJpeg(const std::string& in, const std::string& out, int quality) {
    Image img;
    if (!loadPng(in, img)) return 1;
    std::vector<unsigned char> rgb(static_cast<std::size_t>(img.width) * static_cast<std::size_t>(img.height) * 3);
    for (std::size_t i = 0; i < img.pixels.size(); ++i) {
        // JPEG has no alpha channel, so each pixel is laid over opaque white first. The lower
        // colour is the first argument of blendOver.
        const Rgba flat = blendOver(Rgba{255, 255, 255, 255}, img.pixels[i]);
        rgb[i * 3] = flat.r;
        rgb[i * 3 + 1] = flat.g;
        rgb[i * 3 + 2] = flat.b;
    }
    if (!stbi_write_jpg(out.c_str(), img.width, img.height, 3, rgb.data(), quality)) {
        std::fprintf(stderr, "image_tool: cannot write %s\n", out.c_str());
        return 1;
    }
    return 0;
}

// Halves a picture by averaging 2x2 blocks with their alpha as weight.
Image half(const Image& in) {
    // Odd sizes round down, so a 5 x 5 picture becomes 2 x 2 and its last row and column are
    // dropped. A side of one pixel stays at one.
    Image out(std::max(1, in.width / 2), std::max(1, in.height / 2));
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            float r = 0, g = 0, b = 0, a = 0;
            for (int dy = 0; dy < 2; ++dy) {
                for (int dx = 0; dx < 2; ++dx) {
                    // The clamp matters only for a side of one pixel: both samples then hit that
                    // pixel, so a block still has four samples.
                    const Rgba& p = in.at(std::min(in.width - 1, x * 2 + dx), std::min(in.height - 1, y * 2 + dy));
                    // Weighting by alpha keeps the hidden colour of transparent pixels out of the
                    // result. One opaque pixel with red 200 among three clear ones gives 200 * 255
                    // / 255 = 200 for red and 255 / 4 = 63 for alpha.
                    r += p.r * p.a;
                    g += p.g * p.a;
                    b += p.b * p.a;
                    a += p.a;
                }
            }
            // A fully transparent block has no colour to average and would divide by zero, so its
            // pixel stays as the new picture had it.
            if (a > 0) {
                out.at(x, y) = Rgba{static_cast<std::uint8_t>(r / a), static_cast<std::uint8_t>(g / a),
                                    static_cast<std::uint8_t>(b / a), static_cast<std::uint8_t>(a / 4)};
            }
        }
    }
    return out;
}

// Draws one line of text with its top at `y` and the pen starting at `x`. Characters are placed by
// their advances alone, without kerning.
void drawText(Image& dst, const stbtt_fontinfo& font, const std::string& text, int x, int y, float size) {
    const float scale = stbtt_ScaleForPixelHeight(&font, size);
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&font, &ascent, &descent, &gap);
    float pen = static_cast<float>(x);
    // stb_truetype gives glyph boxes relative to the baseline, with y growing downwards, so the
    // baseline is found first by going down the scaled ascent from the top.
    const int baseline = y + static_cast<int>(ascent * scale);
    for (char c : text) {
        int advance = 0, bearing = 0;
        stbtt_GetCodepointHMetrics(&font, c, &advance, &bearing);
        int w = 0, h = 0, xo = 0, yo = 0;
        unsigned char* bitmap = stbtt_GetCodepointBitmap(&font, scale, scale, c, &w, &h, &xo, &yo);
        for (int j = 0; j < h; ++j) {
            for (int i = 0; i < w; ++i) {
                // The pen stays fractional and is cut to whole pixels only here, so rounding does
                // not add up. With advances of 7.6 the glyphs start at 0, 7 and 15; cutting each
                // advance would put the third at 14.
                const int px = static_cast<int>(pen) + xo + i, py = baseline + yo + j;
                // Text that runs past the picture's edge is clipped, pixel by pixel.
                if (px < 0 || py < 0 || px >= dst.width || py >= dst.height) continue;
                // The glyph's coverage serves as the alpha of the text colour, which gives smooth
                // edges.
                dst.at(px, py) = blendOver(dst.at(px, py), Rgba{20, 20, 30, bitmap[j * w + i]});
            }
        }
        stbtt_FreeBitmap(bitmap, nullptr);
        pen += advance * scale;
    }
}

int writeSheet(const std::string& listPath, const std::string& out, const std::string& fontPath, bool fullSize) {
    auto font = loadFont(fontPath);
    if (!font) return 1;
    std::vector<Listed> listed;
    if (!readList(listPath, listed)) return 1;
    struct Cell {
        std::string label;
        Image image;
        int x = 0, y = 0;
    };
    // Cells are placed in a first pass and drawn in a second, because the sheet's height is known
    // only once the last row is placed.
    std::vector<Cell> cells;
    for (Listed& item : listed) {
        cells.push_back({std::move(item.label), fullSize ? std::move(item.image) : half(item.image)});
    }

    const int sheetWidth = 2000, margin = 12, labelHeight = 22;
    int x = margin, y = margin, rowHeight = 0;
    for (auto& c : cells) {
        // Narrow pictures still take 110 pixels, to leave room for the label beneath.
        const int w = std::max(c.image.width, 110);
        // The second condition stops a picture too wide for the sheet from leaving an empty row
        // before it. Pictures 300 wide start at 12, 324 and so on up to 1572; the next would end
        // at 2196 with its margin, so it wraps after six.
        if (x + w + margin > sheetWidth && x > margin) {
            x = margin;
            y += rowHeight + labelHeight + margin;
            rowHeight = 0;
        }
        c.x = x;
        c.y = y;
        x += w + margin;
        rowHeight = std::max(rowHeight, c.image.height);
    }
    // The last row is never closed by a wrap, so its height and label are added here.
    const int sheetHeight = y + rowHeight + labelHeight + margin;
    Image sheet(sheetWidth, sheetHeight);
    for (auto& p : sheet.pixels) p = Rgba{238, 238, 242, 255};
    for (const auto& c : cells) {
        for (int j = 0; j < c.image.height; ++j) {
            for (int i = 0; i < c.image.width; ++i) {
                // A checker board shows what is transparent, and white art on it.
                const bool dark = ((i / 8) + (j / 8)) % 2 != 0;
                const Rgba checker = dark ? Rgba{150, 160, 175, 255} : Rgba{200, 206, 215, 255};
                sheet.at(c.x + i, c.y + j) = blendOver(checker, c.image.at(i, j));
            }
        }
        char size[32];
        // The size shown is that of the picture as drawn, so it is the halved one unless full size
        // was asked for.
        std::snprintf(size, sizeof size, " %dx%d", c.image.width, c.image.height);
        drawText(sheet, font->info, c.label + size, c.x, c.y + c.image.height + 2, 17);
    }
    return writePng(sheet, out) ? 0 : 1;
}

// Each tile of LIST at its size, once per kind of sight, a block a sight,
// headed by its closest pair of tiles; prints the five closest pairs of each.
int writeVisionSheet(const std::string& listPath, const std::string& out, const std::string& fontPath) {
    auto font = loadFont(fontPath);
    if (!font) return 1;
    std::vector<Listed> listed;
    if (!readList(listPath, listed)) return 1;
    // These three vectors run in parallel: one index names the same tile in each.
    std::vector<std::string> labels;
    std::vector<Image> tiles;
    std::vector<vision::Thumb> thumbs;
    for (Listed& item : listed) {
        labels.push_back(std::move(item.label));
        // Shrinking has to come before the picture is moved into `tiles` below. Each thumbnail is
        // made once and serves every kind of sight, since vision::difference applies the
        // simulation.
        thumbs.push_back(
            vision::shrink(item.image.bytes(), item.image.width, item.image.height, item.image.width * 4));
        tiles.push_back(std::move(item.image));
    }
    if (tiles.empty()) return 1;

    const vision::Sight sights[] = {vision::Sight::Normal, vision::Sight::Deuteranopia, vision::Sight::Protanopia,
                                    vision::Sight::Tritanopia, vision::Sight::Greyscale};
    const int columns = 15, gap = 6, margin = 16, titleHeight = 34, labelHeight = 18;
    // The first tile sets the cell size for the whole sheet, and that many pixels are read from
    // each tile, so the list's tiles must share one size.
    const int tileW = tiles[0].width, tileH = tiles[0].height;
    // Rounds up to whole rows: 30 tiles need 2 rows, 31 need 3.
    const int rows = (static_cast<int>(tiles.size()) + columns - 1) / columns;
    const int blockHeight = titleHeight + rows * (tileH + labelHeight + gap);
    // The 5 is the number of entries in `sights` and must change with it. The last column's gap is
    // taken off, so 64-pixel tiles give a width of 32 + 15 * 70 - 6 = 1076.
    Image sheet(margin * 2 + columns * (tileW + gap) - gap, margin * 2 + 5 * blockHeight);
    for (auto& p : sheet.pixels) p = Rgba{238, 238, 242, 255};

    int top = margin;
    for (vision::Sight sight : sights) {
        struct Pair {
            double difference;
            std::size_t a, b;
        };
        // Each unordered pair is measured once, so n tiles give n * (n - 1) / 2 pairs, 780 for 40
        // tiles.
        std::vector<Pair> pairs;
        for (std::size_t a = 0; a < thumbs.size(); ++a) {
            for (std::size_t b = a + 1; b < thumbs.size(); ++b)
                pairs.push_back({vision::difference(thumbs[a], thumbs[b], sight), a, b});
        }
        // Ascending order puts the closest pair first, which the title and the printed list rely
        // on.
        std::sort(pairs.begin(), pairs.end(),
                  [](const Pair& p, const Pair& q) { return p.difference < q.difference; });
        char title[160];
        std::snprintf(title, sizeof title, "%s: closest %s / %s, %.1f", vision::sightName(sight),
                      labels[pairs[0].a].c_str(), labels[pairs[0].b].c_str(), pairs[0].difference);
        drawText(sheet, font->info, title, margin, top + 4, 22);
        std::printf("%-13s", vision::sightName(sight));
        for (std::size_t i = 0; i < std::min<std::size_t>(5, pairs.size()); ++i) {
            std::printf("  %s/%s %.1f", labels[pairs[i].a].c_str(), labels[pairs[i].b].c_str(), pairs[i].difference);
        }
        std::printf("\n");

        for (std::size_t i = 0; i < tiles.size(); ++i) {
            // Tile 17 falls in column 2 of row 1; with 64-pixel tiles that is x 16 + 2 * 70 = 156
            // and y 34 + 88 = 122 below the block's top.
            const int x0 = margin + static_cast<int>(i % columns) * (tileW + gap);
            const int y0 = top + titleHeight + static_cast<int>(i / columns) * (tileH + labelHeight + gap);
            for (int j = 0; j < tileH; ++j) {
                for (int k = 0; k < tileW; ++k) {
                    // White is also the default ground of vision::shrink, so the tiles are shown
                    // on the ground they were measured on.
                    const Rgba flat = blendOver(Rgba{255, 255, 255, 255}, tiles[i].at(k, j));
                    // The simulation works on linear light, so the sRGB bytes are decoded before
                    // it and encoded again after.
                    const vision::Linear seen =
                        vision::simulate({vision::toLinear(flat.r / 255.0), vision::toLinear(flat.g / 255.0),
                                          vision::toLinear(flat.b / 255.0)},
                                         sight);
                    // toSrgb clamps to 0..1, so the rounded value fits a byte.
                    auto byte = [](double v) {
                        return static_cast<std::uint8_t>(std::lround(vision::toSrgb(v) * 255));
                    };
                    sheet.at(x0 + k, y0 + j) = Rgba{byte(seen.r), byte(seen.g), byte(seen.b), 255};
                }
            }
            drawText(sheet, font->info, labels[i], x0 + 2, y0 + tileH, 15);
        }
        top += blockHeight;
    }
    return writePng(sheet, out) ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    // Each command also checks its argument count, so a known command with the wrong number of
    // arguments ends at the usage text and exit code 2.
    if (command == "jpeg" && argc == 5) return writeJpeg(argv[2], argv[3], std::stoi(argv[4]));
    // A sixth argument is accepted only when it is "full", so the count alone can serve as the
    // full-size flag in the call.
    if (command == "sheet" && (argc == 5 || (argc == 6 && std::string(argv[5]) == "full"))) {
        return writeSheet(argv[2], argv[3], argv[4], argc == 6);
    }
    if (command == "vision" && argc == 5) return writeVisionSheet(argv[2], argv[3], argv[4]);
    std::fprintf(
        stderr,
        "usage: image_tool jpeg IN.png OUT.jpg QUALITY | sheet LIST OUT.png FONT [full] | vision LIST OUT.png FONT\n");
    return 2;
}
