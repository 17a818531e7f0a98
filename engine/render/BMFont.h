#pragma once
// The text form of the bitmap-font description (.fnt): lines of a tag and
// key=value pairs ("info", "common", "page", "chars", "char", "kerning").
// Values stay in the file's pixels; the label divides by the content scale
// factor. Parsing is a pure function so that tests and the fuzzer call it
// directly.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace eng {

struct BMFontGlyph {
    int x = 0, y = 0, width = 0, height = 0; ///< rectangle in the page, pixels
    int xoffset = 0, yoffset = 0;            ///< from the pen and the line top
    int xadvance = 0;                        ///< pen movement after the glyph
    int page = 0;
};

struct BMFontInfo {
    std::string face;
    int size = 0;
    int lineHeight = 0, base = 0; ///< pixels
    int scaleW = 0, scaleH = 0;   ///< page size, pixels
    /// Page image files by page id, relative to the .fnt's folder.
    std::vector<std::string> pages;
    std::unordered_map<char32_t, BMFontGlyph> glyphs;
    /// Extra advance between two characters, keyed by kerningKey(first, second).
    std::unordered_map<std::uint64_t, int> kerning;

    [[nodiscard]] static std::uint64_t kerningKey(char32_t first, char32_t second) {
        return (static_cast<std::uint64_t>(first) << 32) | second;
    }
    [[nodiscard]] int kerningAmount(char32_t first, char32_t second) const;
};

/// The font described by `text`, or nothing when it is malformed (no common
/// line, a bad number, a page id out of range, a page without a file, a
/// glyph outside the page, no glyph). `error`, when given, receives the reason with its line number.
[[nodiscard]] std::optional<BMFontInfo> parseBMFont(std::string_view text, std::string* error = nullptr);

} // namespace eng
