/*
 * Turns a string into positioned glyph quads in a single pass with a moving pen, converting the
 * font's pixels to logical units. Positions are first measured down from the top and from each
 * line's left edge; only when all lines are known can a second pass align them and flip y upward.
 */
#include "engine/render/LabelImpl.h"

#include "engine/render/Utf8.h"

#include <algorithm>

namespace eng {

void BMText::layout(const std::string& text, TextAlign align) {
    glyphs.clear();
    textSize = {};
    if (!font) return;
    const BMFontInfo& f = *font;
    // The file is in pixels of the 2x page (the 1x page has the same layout
    // at half the size); the box is in logical units.
    const float k = 1.0f / kLayoutScale;
    const float lineHeight = static_cast<float>(f.lineHeight) * k;

    struct Line {
        std::size_t first = 0, end = 0; // glyph range
        float width = 0;
    };
    // Starts with one line, so empty text still gets the height of a line, and a trailing newline
    // adds an empty one.
    std::vector<Line> lines(1);
    float pen = 0;
    char32_t previous = 0;
    const auto finishLine = [&] { lines.back().end = glyphs.size(); };
    for (char32_t cp : utf8::decodeLenient(text)) {
        if (cp == '\n') {
            finishLine();
            lines.push_back(Line{glyphs.size(), glyphs.size(), 0});
            pen = 0;
            // Zero means no preceding character, which keeps kerning from reaching across a line
            // break.
            previous = 0;
            continue;
        }
        const auto it = f.glyphs.find(cp);
        // The pen and `previous` stay as they are, so the characters on either side of a missing
        // one are kerned as neighbours.
        if (it == f.glyphs.end()) continue; // missing glyphs are skipped
        const BMFontGlyph& g = it->second;
        if (previous) pen += static_cast<float>(f.kerningAmount(previous, cp)) * k;
        const std::size_t lineIndex = lines.size() - 1;
        // y measured down from the line's top for now; flipped below.
        glyphs.push_back(Glyph{Rect{pen + static_cast<float>(g.xoffset) * k,
                                    static_cast<float>(lineIndex) * lineHeight + static_cast<float>(g.yoffset) * k,
                                    static_cast<float>(g.width) * k, static_cast<float>(g.height) * k},
                               Rect{static_cast<float>(g.x) * k, static_cast<float>(g.y) * k,
                                    static_cast<float>(g.width) * k, static_cast<float>(g.height) * k},
                               g.page});
        pen += static_cast<float>(g.xadvance) * k;
        Line& line = lines.back();
        // The last glyph's picture can reach past its advance, and negative kerning can pull the
        // pen back, so the widest extent seen is kept.
        line.width = std::max({line.width, pen, glyphs.back().local.maxX()});
        previous = cp;
    }
    finishLine();

    float width = 0;
    for (const Line& l : lines) width = std::max(width, l.width);
    const float height = static_cast<float>(lines.size()) * lineHeight;
    for (const Line& l : lines) {
        float shift = 0;
        if (align == TextAlign::Center) shift = (width - l.width) / 2;
        if (align == TextAlign::Right) shift = width - l.width;
        for (std::size_t i = l.first; i < l.end; ++i) {
            Rect& r = glyphs[i].local;
            r.origin.x += shift;
            // For two lines of height 20, a glyph 10 high and 2 below the top of the first line
            // goes from y 2 to 40 - 2 - 10 = 28, so its upper edge is at 38.
            r.origin.y = height - r.origin.y - r.size.height;
        }
    }
    textSize = {width, height};
}

} // namespace eng
