// Tiny UTF-8 decoder shared by the pipeline's tools.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Decodes UTF-8 into code points; a malformed byte becomes U+FFFD.
inline std::vector<std::uint32_t> decodeUtf8(const std::string& text) {
    std::vector<std::uint32_t> out;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Number of continuation bytes the lead byte promises; the masks keep only its payload
        // bits.
        int extra = 0;
        std::uint32_t cp = 0;
        if (c < 0x80) {
            cp = c;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F;
            extra = 1;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F;
            extra = 2;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07;
            extra = 3;
        } else {
            // A stray continuation byte or an impossible lead costs one byte, so decoding resumes
            // right after it.
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        ++i;
        bool ok = true;
        for (int k = 0; k < extra; ++k, ++i) {
            // The byte that breaks a sequence is not consumed but read again as a lead: C3 41
            // gives U+FFFD, then U+0041.
            if (i >= text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            // Each continuation byte adds six bits: C3 A9 gives 3, then (3 << 6) | 0x29 = U+00E9.
            cp = (cp << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
        }
        out.push_back(ok ? cp : 0xFFFD);
    }
    return out;
}
