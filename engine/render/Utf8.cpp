/*
 * Reads UTF-8 leniently and writes it strictly. A single test decides whether a well-formed
 * sequence starts at a byte; the decoder walks the text with it and falls back to one raw byte
 * where it fails. The sanitizer passes the decoded code points to the encoder, which is why its
 * output is valid whatever came in.
 */
#include "engine/render/Utf8.h"

#include <cstdint>

namespace eng::utf8 {

Sequence sequenceAt(std::string_view s, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(s[k]); };
    const std::uint8_t b0 = byte(i);
    std::size_t len = 0;
    char32_t cp = 0;
    char32_t min = 0;
    if (b0 < 0x80) return {1, b0};
    if ((b0 & 0xE0) == 0xC0) {
        len = 2;
        cp = b0 & 0x1F;
        min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3;
        cp = b0 & 0x0F;
        min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4;
        cp = b0 & 0x07;
        min = 0x10000;
    } else {
        return {};
    }
    // Must come before the loop, since indexing a string_view does not check its bounds.
    if (i + len > s.size()) return {};
    for (std::size_t k = 1; k < len; ++k) {
        const std::uint8_t b = byte(i + k);
        if ((b & 0xC0) != 0x80) return {};
        // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
        cp = (cp << 6) | (b & 0x3F);
    }
    // C0 80 passes the bit tests with value 0, but two bytes need at least 0x80, so it is refused
    // as overlong.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {};
    return {len, cp};
}

std::vector<char32_t> decodeLenient(std::string_view text) {
    std::vector<char32_t> out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const Sequence seq = sequenceAt(text, i);
        if (seq.length == 0) {
            out.push_back(static_cast<std::uint8_t>(text[i]));
            // Only one byte is given up, so E2 41 yields U+00E2 and then a normal "A".
            ++i;
        } else {
            out.push_back(seq.codePoint);
            i += seq.length;
        }
    }
    return out;
}

void append(std::string& out, char32_t cp) {
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    const auto put = [&](unsigned v) { out.push_back(static_cast<char>(v)); };
    if (cp < 0x80) {
        put(cp);
    } else if (cp < 0x800) {
        put(0xC0 | (cp >> 6));
        put(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        put(0xE0 | (cp >> 12));
        put(0x80 | ((cp >> 6) & 0x3F));
        put(0x80 | (cp & 0x3F));
    } else {
        put(0xF0 | (cp >> 18));
        put(0x80 | ((cp >> 12) & 0x3F));
        put(0x80 | ((cp >> 6) & 0x3F));
        put(0x80 | (cp & 0x3F));
    }
}

std::string sanitize(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t cp : decodeLenient(text)) append(out, cp);
    return out;
}

} // namespace eng::utf8
