// Loads a TrueType or CFF font file for stb_truetype.
#pragma once

#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <stb/stb_truetype.h>

// The font bytes must outlive the stbtt_fontinfo that points into them.
struct FontFile {
    std::vector<unsigned char> bytes;
    stbtt_fontinfo info{};
};

// Reads and initialises the font at `path`; nullopt with a line on stderr on failure.
inline std::optional<FontFile> loadFont(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot open font %s\n", path.c_str());
        return std::nullopt;
    }
    FontFile font;
    font.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    const int offset = stbtt_GetFontOffsetForIndex(font.bytes.data(), 0);
    if (offset < 0 || !stbtt_InitFont(&font.info, font.bytes.data(), offset)) {
        std::fprintf(stderr, "cannot read font %s\n", path.c_str());
        return std::nullopt;
    }
    return font;
}
