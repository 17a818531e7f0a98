// Makes a bitmap font (text .fnt plus one RGBA page) from a TrueType or CFF
// font: filled glyphs with a round outline, advances and kerning pairs, all in
// pixels.
//
//   make_font font=FILE size=PX out=DIR/NAME [outline=PX] [fill=RRGGBB[,RRGGBB]]
//             [stroke=RRGGBB] [ranges=32-126,160-255] [spacing=PX] [face=NAME]
//             [half=PAGE_1X.png]
//
// size is the pixel height from the font's ascent to its descent; fill with two
// colours is a vertical gradient over the ascent. The page is written beside
// the .fnt as NAME_0.png and named relative to it. With `half`, a second page
// of half the size holds every glyph drawn at half the scale in the same
// layout at half its places, so the one .fnt serves both pages.
#define STB_TRUETYPE_IMPLEMENTATION
#define STB_RECT_PACK_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
// stb_truetype brings a stand-in packer unless the real one comes first.
#include <stb/stb_rect_pack.h>

#include "font_file.h"
#include "raster.h"

#include <stb/stb_image_write.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

struct Options {
    std::string font;
    std::string out;
    std::string face = "font";
    std::string half; // path of the page at half size, when one is made
    float size = 0;
    float outline = 0;
    float spacing = 0;
    Rgba fillTop{255, 255, 255, 255};
    Rgba fillBottom{255, 255, 255, 255};
    Rgba stroke{40, 24, 16, 255};
    std::vector<std::pair<int, int>> ranges{{32, 126}};
};

std::optional<Rgba> parseColour(const std::string& hex) {
    if (hex.size() != 6) return std::nullopt;
    const unsigned long v = std::stoul(hex, nullptr, 16);
    return Rgba{static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
                static_cast<std::uint8_t>(v), 255};
}

std::optional<Options> parseOptions(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto eq = arg.find('=');
        if (eq == std::string::npos) return std::nullopt;
        const std::string key = arg.substr(0, eq), value = arg.substr(eq + 1);
        if (key == "font") o.font = value;
        else if (key == "out") o.out = value;
        else if (key == "face") o.face = value;
        else if (key == "half") o.half = value;
        else if (key == "size") o.size = std::stof(value);
        else if (key == "outline") o.outline = std::stof(value);
        else if (key == "spacing") o.spacing = std::stof(value);
        else if (key == "stroke") {
            auto c = parseColour(value);
            if (!c) return std::nullopt;
            o.stroke = *c;
        } else if (key == "fill") {
            const auto comma = value.find(',');
            auto top = parseColour(value.substr(0, comma));
            auto bottom = comma == std::string::npos ? top : parseColour(value.substr(comma + 1));
            if (!top || !bottom) return std::nullopt;
            o.fillTop = *top;
            o.fillBottom = *bottom;
        } else if (key == "ranges") {
            o.ranges.clear();
            std::size_t start = 0;
            while (start < value.size()) {
                auto end = value.find(',', start);
                if (end == std::string::npos) end = value.size();
                const std::string part = value.substr(start, end - start);
                const auto dash = part.find('-');
                const int first = std::stoi(part.substr(0, dash));
                const int last = dash == std::string::npos ? first : std::stoi(part.substr(dash + 1));
                o.ranges.emplace_back(first, last);
                start = end + 1;
            }
        } else {
            return std::nullopt;
        }
    }
    if (o.font.empty() || o.out.empty() || o.size <= 0) return std::nullopt;
    return o;
}

struct Glyph {
    int codepoint = 0;
    int index = 0;
    Image image;
    Image half;      // the same glyph at half the scale, when a half page is made
    int xoffset = 0; // from the pen to the image's left edge
    int top = 0;     // from the baseline up to the image's top edge
    int advance = 0;
    int x = 0, y = 0; // place on the page
};

std::uint8_t mix(std::uint8_t a, std::uint8_t b, float t) {
    return static_cast<std::uint8_t>(std::lround(a + (b - a) * t));
}

// Draws the glyph with its outline into a w x h picture whose top-left pixel
// is (left, top) from the pen on the baseline (y down), at `scale`.
Image drawGlyph(const stbtt_fontinfo& info, int index, float scale, int left, int top, int w, int h, float outline,
                float ascentPx, const Options& o) {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetGlyphBitmapBox(&info, index, scale, scale, &x0, &y0, &x1, &y1);
    const int cw = std::max(0, x1 - x0), ch = std::max(0, y1 - y0);
    std::vector<unsigned char> coverage(static_cast<std::size_t>(cw * ch));
    if (cw > 0 && ch > 0) stbtt_MakeGlyphBitmap(&info, coverage.data(), cw, ch, cw, scale, scale, index);
    auto fillAlpha = [&](int x, int y) -> float {
        const int cx = left + x - x0, cy = top + y - y0;
        if (cx < 0 || cy < 0 || cx >= cw || cy >= ch) return 0;
        return coverage[static_cast<std::size_t>(cy * cw + cx)] / 255.0f;
    };
    Image image(w, h);
    const int reach = static_cast<int>(std::ceil(outline + 0.5f));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            float ring = 0;
            if (outline > 0) {
                for (int dy = -reach; dy <= reach; ++dy) {
                    for (int dx = -reach; dx <= reach; ++dx) {
                        const float weight =
                            std::clamp(outline + 0.5f - std::hypot(static_cast<float>(dx), static_cast<float>(dy)),
                                       0.0f, 1.0f);
                        if (weight > 0) ring = std::max(ring, fillAlpha(x + dx, y + dy) * weight);
                    }
                }
            }
            const float fill = fillAlpha(x, y);
            // Height of this pixel above the baseline picks the gradient colour.
            const float above = static_cast<float>(-(top + y));
            const float t = std::clamp(1.0f - above / ascentPx, 0.0f, 1.0f);
            const Rgba fillColour{mix(o.fillTop.r, o.fillBottom.r, t), mix(o.fillTop.g, o.fillBottom.g, t),
                                  mix(o.fillTop.b, o.fillBottom.b, t),
                                  static_cast<std::uint8_t>(std::lround(fill * 255))};
            Rgba ringColour = o.stroke;
            ringColour.a = static_cast<std::uint8_t>(std::lround(ring * 255));
            image.at(x, y) = blendOver(ringColour, fillColour);
        }
    }
    return image;
}

int floorEven(int v) { return v - (((v % 2) + 2) % 2); }
int ceilEven(int v) { return v + (((v % 2) + 2) % 2); }

// Rasterises one glyph with its outline; `ascentPx` spans the fill gradient.
// With `half`, the box is widened to even places and sizes and the glyph is
// drawn a second time at half the scale into the box at half its size.
Glyph renderGlyph(const stbtt_fontinfo& info, int codepoint, int index, float scale, float ascentPx,
                  const Options& o, bool half) {
    Glyph g;
    g.codepoint = codepoint;
    g.index = index;
    int advance = 0, bearing = 0;
    stbtt_GetGlyphHMetrics(&info, index, &advance, &bearing);
    g.advance = static_cast<int>(std::lround(advance * scale + o.spacing));
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetGlyphBitmapBox(&info, index, scale, scale, &x0, &y0, &x1, &y1);
    if (x1 <= x0 || y1 <= y0) return g; // a blank such as the space

    const int pad = static_cast<int>(std::ceil(o.outline)) + 1;
    int left = x0 - pad, top = y0 - pad, right = x1 + pad, bottom = y1 + pad;
    if (half) {
        left = floorEven(left);
        top = floorEven(top);
        right = ceilEven(right);
        bottom = ceilEven(bottom);
    }
    const int w = right - left, h = bottom - top;
    g.image = drawGlyph(info, index, scale, left, top, w, h, o.outline, ascentPx, o);
    if (half)
        g.half = drawGlyph(info, index, scale / 2, left / 2, top / 2, w / 2, h / 2, o.outline / 2, ascentPx / 2, o);
    g.xoffset = left;
    g.top = -top;
    return g;
}

bool packPage(std::vector<Glyph>& glyphs, int width, int height, int gap) {
    std::vector<stbrp_rect> rects;
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        if (glyphs[i].image.width == 0) continue;
        stbrp_rect r{};
        r.id = static_cast<int>(i);
        r.w = glyphs[i].image.width + gap;
        r.h = glyphs[i].image.height + gap;
        rects.push_back(r);
    }
    std::vector<stbrp_node> nodes(static_cast<std::size_t>(width));
    stbrp_context context;
    stbrp_init_target(&context, width, height, nodes.data(), static_cast<int>(nodes.size()));
    if (!stbrp_pack_rects(&context, rects.data(), static_cast<int>(rects.size()))) return false;
    for (const auto& r : rects) {
        glyphs[static_cast<std::size_t>(r.id)].x = r.x + gap / 2;
        glyphs[static_cast<std::size_t>(r.id)].y = r.y + gap / 2;
    }
    return true;
}

std::string baseName(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

int main(int argc, char** argv) {
    const auto options = parseOptions(argc, argv);
    if (!options) {
        std::fprintf(stderr, "usage: make_font font=FILE size=PX out=DIR/NAME [outline=PX] [fill=RRGGBB[,RRGGBB]] "
                             "[stroke=RRGGBB] [ranges=A-B,...] [spacing=PX] [face=NAME]\n");
        return 2;
    }
    const Options& o = *options;
    auto font = loadFont(o.font);
    if (!font) return 1;
    const stbtt_fontinfo& info = font->info;

    int ascent = 0, descent = 0, lineGap = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &lineGap);
    const float scale = stbtt_ScaleForPixelHeight(&info, o.size);
    const int pad = static_cast<int>(std::ceil(o.outline)) + 1;
    const int base = static_cast<int>(std::lround(ascent * scale)) + pad;
    const int lineHeight = static_cast<int>(std::lround((ascent - descent + lineGap) * scale)) + 2 * pad;

    const int spaceIndex = stbtt_FindGlyphIndex(&info, ' ');
    std::vector<Glyph> glyphs;
    for (const auto& [first, last] : o.ranges) {
        for (int cp = first; cp <= last; ++cp) {
            int index = stbtt_FindGlyphIndex(&info, cp);
            // A font without a no-break space still has a space of that width.
            if (index == 0 && cp == 0xA0) index = spaceIndex;
            if (index == 0) {
                std::fprintf(stderr, "make_font: U+%04X is not in the font, left out\n", static_cast<unsigned>(cp));
                continue;
            }
            glyphs.push_back(
                renderGlyph(info, cp, index, scale, static_cast<float>(ascent) * scale, o, !o.half.empty()));
        }
    }

    // The page of least area, neither side more than twice the other: widths by
    // powers of two, heights by 64 pixels.
    const int gap = 4;
    int pageW = 0, pageH = 0;
    for (int w : {128, 256, 512, 1024, 2048}) {
        for (int h = std::max(64, w / 2); h <= std::min(2048, 2 * w); h += 64) {
            if (pageW != 0 && w * h >= pageW * pageH) break;
            if (packPage(glyphs, w, h, gap)) {
                pageW = w;
                pageH = h;
                break;
            }
        }
    }
    if (pageW == 0) {
        std::fprintf(stderr, "make_font: glyphs do not fit a 2048 page\n");
        return 1;
    }
    packPage(glyphs, pageW, pageH, gap);

    Image page(pageW, pageH);
    for (const auto& g : glyphs) {
        for (int y = 0; y < g.image.height; ++y)
            for (int x = 0; x < g.image.width; ++x) page.at(g.x + x, g.y + y) = g.image.at(x, y);
    }
    bleedColour(page, 2);

    const std::string pagePath = o.out + "_0.png";
    if (!stbi_write_png(pagePath.c_str(), pageW, pageH, 4, page.bytes(), pageW * 4)) {
        std::fprintf(stderr, "make_font: cannot write %s\n", pagePath.c_str());
        return 1;
    }
    if (!o.half.empty()) {
        // Even boxes, gap and page steps put every glyph on an even place.
        Image small(pageW / 2, pageH / 2);
        for (const auto& g : glyphs) {
            if (g.image.width == 0) continue;
            if (g.x % 2 || g.y % 2) {
                std::fprintf(stderr, "make_font: U+%04X landed on an odd place\n",
                             static_cast<unsigned>(g.codepoint));
                return 1;
            }
            for (int y = 0; y < g.half.height; ++y)
                for (int x = 0; x < g.half.width; ++x) small.at(g.x / 2 + x, g.y / 2 + y) = g.half.at(x, y);
        }
        bleedColour(small, 1);
        if (!stbi_write_png(o.half.c_str(), small.width, small.height, 4, small.bytes(), small.width * 4)) {
            std::fprintf(stderr, "make_font: cannot write %s\n", o.half.c_str());
            return 1;
        }
    }

    std::ofstream fnt(o.out + ".fnt");
    fnt << "info face=\"" << o.face << "\" size=" << static_cast<int>(std::lround(o.size))
        << " bold=0 italic=0 charset=\"\" unicode=1 stretchH=100 smooth=1 aa=1 padding=0,0,0,0 spacing=" << gap
        << ',' << gap << " outline=" << static_cast<int>(std::lround(o.outline)) << '\n';
    fnt << "common lineHeight=" << lineHeight << " base=" << base << " scaleW=" << pageW << " scaleH=" << pageH
        << " pages=1 packed=0\n";
    fnt << "page id=0 file=\"" << baseName(pagePath) << "\"\n";
    fnt << "chars count=" << glyphs.size() << '\n';
    for (const auto& g : glyphs) {
        fnt << "char id=" << g.codepoint << " x=" << g.x << " y=" << g.y << " width=" << g.image.width
            << " height=" << g.image.height << " xoffset=" << g.xoffset << " yoffset=" << (base - g.top)
            << " xadvance=" << g.advance << " page=0 chnl=15\n";
    }
    std::vector<std::string> kernings;
    for (const auto& a : glyphs) {
        for (const auto& b : glyphs) {
            const int amount =
                static_cast<int>(std::lround(stbtt_GetGlyphKernAdvance(&info, a.index, b.index) * scale));
            if (amount == 0) continue;
            kernings.push_back("kerning first=" + std::to_string(a.codepoint) +
                               " second=" + std::to_string(b.codepoint) + " amount=" + std::to_string(amount));
        }
    }
    if (!kernings.empty()) {
        fnt << "kernings count=" << kernings.size() << '\n';
        for (const auto& k : kernings) fnt << k << '\n';
    }
    if (!fnt) {
        std::fprintf(stderr, "make_font: cannot write %s.fnt\n", o.out.c_str());
        return 1;
    }
    return 0;
}
