#pragma once
// Lenient UTF-8: text from the store or the network may hold bytes that are
// not valid UTF-8; each such byte is read as the Latin-1 character of the
// same value instead of being dropped or stopping the text.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace eng::utf8 {

/// One well-formed sequence of UTF-8.
struct Sequence {
    std::size_t length = 0; ///< bytes; 0 when none starts here
    char32_t codePoint = 0;
};
/// The sequence starting at byte `at` of `text` (at < size). None (length
/// 0) for a byte that starts no well-formed sequence: a stray continuation
/// byte, an overlong form, a surrogate, a value beyond U+10FFFF, or a
/// sequence cut short. Reads no byte past the sequence.
[[nodiscard]] Sequence sequenceAt(std::string_view text, std::size_t at);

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
