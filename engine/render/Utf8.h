#pragma once
// Lenient UTF-8: text from the store or the network may hold bytes that are
// not valid UTF-8; each such byte is read as the Latin-1 character of the
// same value instead of being dropped or stopping the text.

#include <string>
#include <string_view>
#include <vector>

namespace eng::utf8 {

/// Code points of `text`; an invalid, overlong or truncated sequence yields
/// its first byte as a Latin-1 character and decoding goes on after it.
[[nodiscard]] std::vector<char32_t> decodeLenient(std::string_view text);
/// Appends the UTF-8 form of `cp` (a code point above U+10FFFF or a
/// surrogate becomes U+FFFD).
void append(std::string& out, char32_t cp);
/// `text` with every invalid byte replaced by its Latin-1 character: always
/// valid UTF-8.
[[nodiscard]] std::string sanitize(std::string_view text);

} // namespace eng::utf8
