// Turns lines of text into SVG outlines, so that the drawn art carries its
// lettering as plain paths and never depends on the fonts of the machine that
// rasterises it.
//
//   text_path FONT < lines of "SIZE<TAB>TEXT"
//
// For every input line one JSON object is written: the pen advance, the font's
// ascent and descent (all in pixels at SIZE, SIZE being the em height) and per
// glyph its pen position and path data with y growing downward from the
// baseline, once whole and once without its holes. Kerning from the font is
// applied.
#define STB_TRUETYPE_IMPLEMENTATION
#include "font_file.h"
#include "utf8.h"

#include <cmath>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

namespace {

void appendNumber(std::string& out, float value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f", static_cast<double>(value));
    std::string text = buffer;
    while (text.size() > 1 && text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
    if (text == "-0") text = "0";
    out += text;
}

void appendPoint(std::string& out, float x, float y) {
    appendNumber(out, x);
    out += ' ';
    appendNumber(out, y);
}

// One glyph as SVG path data: `all` with every contour, `solid` with the
// outer contours only (holes dropped), for thick outlines that would
// otherwise leave small specks inside letters such as "a" and "e".
struct GlyphPaths {
    std::string all;
    std::string solid;
};

GlyphPaths glyphPaths(const stbtt_fontinfo& info, int glyph, float scale) {
    stbtt_vertex* vertices = nullptr;
    const int count = stbtt_GetGlyphShape(&info, glyph, &vertices);
    struct Contour {
        std::string d;
        double area = 0; // signed, in font units, from the contour's points
    };
    std::vector<Contour> contours;
    float lastX = 0, lastY = 0;
    for (int i = 0; i < count; ++i) {
        const stbtt_vertex& v = vertices[i];
        const float x = v.x * scale;
        const float y = -v.y * scale;
        if (v.type == STBTT_vmove) {
            contours.emplace_back();
            contours.back().d += 'M';
            appendPoint(contours.back().d, x, y);
            lastX = v.x;
            lastY = v.y;
            continue;
        }
        if (contours.empty()) continue;
        std::string& d = contours.back().d;
        switch (v.type) {
        case STBTT_vline:
            d += 'L';
            appendPoint(d, x, y);
            break;
        case STBTT_vcurve:
            d += 'Q';
            appendPoint(d, v.cx * scale, -v.cy * scale);
            d += ' ';
            appendPoint(d, x, y);
            break;
        case STBTT_vcubic:
            d += 'C';
            appendPoint(d, v.cx * scale, -v.cy * scale);
            d += ' ';
            appendPoint(d, v.cx1 * scale, -v.cy1 * scale);
            d += ' ';
            appendPoint(d, x, y);
            break;
        default: break;
        }
        contours.back().area += static_cast<double>(lastX) * v.y - static_cast<double>(v.x) * lastY;
        lastX = v.x;
        lastY = v.y;
    }
    stbtt_FreeShape(&info, vertices);

    // The contour of largest extent is outer; those wound the other way are holes.
    double outer = 0;
    for (const auto& c : contours) {
        if (std::abs(c.area) > std::abs(outer)) outer = c.area;
    }
    GlyphPaths paths;
    for (const auto& c : contours) {
        paths.all += c.d + 'Z';
        if ((c.area > 0) == (outer > 0)) paths.solid += c.d + 'Z';
    }
    return paths;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: text_path FONT < lines of SIZE<TAB>TEXT\n");
        return 2;
    }
    auto font = loadFont(argv[1]);
    if (!font) return 1;
    const stbtt_fontinfo& info = font->info;
    int ascent = 0, descent = 0, lineGap = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &lineGap);

    std::string line;
    while (std::getline(std::cin, line)) {
        const auto tab = line.find('\t');
        if (tab == std::string::npos) {
            std::fprintf(stderr, "text_path: line without a size: %s\n", line.c_str());
            return 1;
        }
        const float size = std::stof(line.substr(0, tab));
        const float scale = stbtt_ScaleForMappingEmToPixels(&info, size);
        const auto codepoints = decodeUtf8(line.substr(tab + 1));

        std::string json = "{\"glyphs\":[";
        float pen = 0;
        int previous = 0;
        for (std::size_t i = 0; i < codepoints.size(); ++i) {
            const int glyph = stbtt_FindGlyphIndex(&info, static_cast<int>(codepoints[i]));
            if (glyph == 0) {
                std::fprintf(stderr, "text_path: U+%04X missing from the font\n", codepoints[i]);
                return 1;
            }
            if (previous != 0) pen += stbtt_GetGlyphKernAdvance(&info, previous, glyph) * scale;
            int advance = 0, bearing = 0;
            stbtt_GetGlyphHMetrics(&info, glyph, &advance, &bearing);
            if (i > 0) json += ',';
            json += "{\"x\":";
            appendNumber(json, pen);
            json += ",\"advance\":";
            appendNumber(json, advance * scale);
            const GlyphPaths paths = glyphPaths(info, glyph, scale);
            json += ",\"d\":\"" + paths.all + "\",\"solid\":\"" + paths.solid + "\"}";
            pen += advance * scale;
            previous = glyph;
        }
        json += "],\"width\":";
        appendNumber(json, pen);
        json += ",\"ascent\":";
        appendNumber(json, ascent * scale);
        json += ",\"descent\":";
        appendNumber(json, -descent * scale);
        json += '}';
        std::cout << json << '\n';
    }
    return 0;
}
