#pragma once
// What stands for a device outside the submission itself: a keyed hash of its
// identifier (the store's key and the page's "me" parameter) and a friendly
// name derived from that hash. The raw identifier is never stored or shown.

#include <optional>
#include <string>
#include <string_view>

namespace hscore {

// Length of a token in hex digits (96 bits of the keyed hash).
inline constexpr std::size_t kTokenLength = 24;
// Length of the secret key in bytes.
inline constexpr std::size_t kTokenKeyBytes = 32;

// A fresh random key of kTokenKeyBytes bytes; nullopt when the system's
// random source fails.
[[nodiscard]] std::optional<std::string> makeTokenKey();

// The token of a device: HMAC-SHA-256 of its identifier under key, first
// kTokenLength hex digits, lower case. Without the key a token cannot be
// traced back to an identifier, nor a token guessed for one.
[[nodiscard]] std::string deviceToken(std::string_view key, std::string_view deviceId);

// True for kTokenLength lower-case hex digits.
[[nodiscard]] bool isWellFormedToken(std::string_view token);

// A short name for the leaderboard, for example "Brave Otter 3F": an
// adjective, an animal and two hex digits, chosen by the token's first bits.
// Only letters, digits and one blank between words.
[[nodiscard]] std::string friendlyName(std::string_view token);

} // namespace hscore
