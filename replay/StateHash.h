#pragma once
// The hash a replay claims for the state it ends in: 64-bit FNV-1a over the
// values fed in, each as its decimal text and a separator, so that what is
// hashed can be printed and compared by eye when two hashes differ.

#include <cstdint>
#include <string>
#include <string_view>

namespace replay {

class StateHash {
public:
    /// Appends one named value.
    void add(std::string_view name, long long value) { add(name, std::string_view(std::to_string(value))); }
    void add(std::string_view name, std::string_view text) {
        feed(name);
        feed("=");
        feed(text);
        feed(";");
    }
    [[nodiscard]] std::uint64_t value() const { return h_; }
    /// What was hashed, in order (for a maintainer comparing two runs).
    [[nodiscard]] const std::string& text() const { return text_; }

private:
    void feed(std::string_view s) {
        text_.append(s);
        for (unsigned char c : s) {
            h_ ^= c;
            h_ *= 0x100000001b3ull;
        }
    }
    std::uint64_t h_ = 0xcbf29ce484222325ull;
    std::string text_;
};

/// Sixteen lower-case hex digits.
[[nodiscard]] inline std::string hexOf(std::uint64_t v) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string s(16, '0');
    for (int i = 15; i >= 0; --i, v >>= 4) s[static_cast<std::size_t>(i)] = kDigits[v & 0xf];
    return s;
}

} // namespace replay
