#include "server/hscore/FormBody.h"

namespace hscore {

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

// Written here rather than taken from the HTTP library: its decoder lets a
// broken escape through unchanged, and a submission with one must be refused,
// not read as something the player never sent.
std::optional<std::string> percentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            out.push_back(' ');
        } else if (c == '%') {
            if (i + 2 >= text.size()) return std::nullopt;
            const int hi = hexValue(text[i + 1]);
            const int lo = hexValue(text[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            out.push_back(static_cast<char>(hi * 16 + lo));
            i += 2;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::optional<std::vector<FormField>> parseForm(std::string_view body) {
    std::vector<FormField> fields;
    while (!body.empty()) {
        const size_t amp = body.find('&');
        const std::string_view pair = body.substr(0, amp);
        body = amp == std::string_view::npos ? std::string_view{} : body.substr(amp + 1);
        if (pair.empty()) continue;
        const size_t eq = pair.find('=');
        if (eq == std::string_view::npos) return std::nullopt;
        auto key = percentDecode(pair.substr(0, eq));
        auto value = percentDecode(pair.substr(eq + 1));
        if (!key || !value) return std::nullopt;
        fields.push_back({std::move(*key), std::move(*value)});
    }
    return fields;
}

} // namespace hscore
