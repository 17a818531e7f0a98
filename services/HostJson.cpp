/*
 * Turns the arguments of a host call into JSON text. array passes each text to quote, which asks
 * validSequence about every position: valid UTF-8 is copied or escaped as a whole, and a stray
 * byte is re-encoded alone.
 */
#include "services/HostJson.h"

#include <cstdint>

namespace host::json {
namespace {

/// Length of the valid UTF-8 sequence starting at s[i], or 0.
std::size_t validSequence(std::string_view s, std::size_t i) {
    // b does no bounds check but cont does, so b(1) may be read only after cont(1) has held.
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
    const auto cont = [&](std::size_t k) { return i + k < s.size() && (b(k) & 0xC0) == 0x80; };
    const unsigned char c = b(0);
    if (c < 0x80) return 1;
    // 0xC0 and 0xC1 could only begin overlong forms, so they match no range and reach the final
    // return 0.
    if (c >= 0xC2 && c <= 0xDF) return cont(1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        if (!cont(1) || !cont(2)) return 0;
        if (c == 0xE0 && b(1) < 0xA0) return 0;  // overlong
        if (c == 0xED && b(1) >= 0xA0) return 0; // surrogate
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (!cont(1) || !cont(2) || !cont(3)) return 0;
        if (c == 0xF0 && b(1) < 0x90) return 0;  // overlong
        if (c == 0xF4 && b(1) >= 0x90) return 0; // above U+10FFFF
        return 4;
    }
    return 0;
}

} // namespace

std::string quote(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size() + 2);
    out.push_back('"');
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        const std::size_t n = validSequence(text, i);
        if (n == 0) {
            // Latin-1 reading of a stray byte: U+0080..U+00FF in UTF-8.
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
            // Only the stray byte is consumed, so a valid sequence right after it is still
            // recognised. Byte 0xE9 comes out as 0xC3 0xA9.
            ++i;
            continue;
        }
        if (n > 1) {
            out.append(text.substr(i, n));
        } else if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(static_cast<char>(c));
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            out += "\\u00";
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0xF]);
        } else {
            out.push_back(static_cast<char>(c));
        }
        i += n;
    }
    out.push_back('"');
    return out;
}

std::string array(const std::vector<Arg>& args) {
    std::string out = "[";
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (i) out.push_back(',');
        if (const auto* text = std::get_if<std::string>(&args[i])) out += quote(*text);
        else out += std::get<bool>(args[i]) ? "true" : "false";
    }
    out.push_back(']');
    return out;
}

} // namespace host::json
