/*
 * Turns a device id into a stable token with a keyed hash, and a token into a readable name. The
 * same key and id give the same token, so the key has to outlive the process: under a new one, a
 * returning device would no longer match its stored row. Names are computed from the token alone
 * and need no storage.
 */
#include "server/hscore/PlayerToken.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <array>
#include <cassert>
#include <cctype>

namespace hscore {

namespace {

constexpr char kHex[] = "0123456789abcdef";

// Six bits of the token pick a word, so both lists need 64 filled entries; a shorter list would
// still compile and leave empty words. Reordering either list renames existing players.
constexpr std::array<std::string_view, 64> kAdjectives = {
    "Brave",  "Calm",  "Clever", "Swift",    "Lucky", "Jolly",  "Gentle", "Bold",   "Bright", "Cosy",   "Eager",
    "Fancy",  "Fuzzy", "Happy",  "Keen",     "Kind",  "Lively", "Merry",  "Mighty", "Nimble", "Noble",  "Plucky",
    "Proud",  "Quick", "Quiet",  "Rapid",    "Sharp", "Shiny",  "Silly",  "Sleepy", "Sly",    "Smart",  "Snappy",
    "Sunny",  "Sweet", "Tidy",   "Tiny",     "Witty", "Zesty",  "Agile",  "Breezy", "Cheery", "Crafty", "Dapper",
    "Daring", "Dizzy", "Dreamy", "Fearless", "Fiery", "Frosty", "Giddy",  "Glad",   "Golden", "Grand",  "Hardy",
    "Humble", "Jazzy", "Loyal",  "Mellow",   "Misty", "Peppy",  "Rosy",   "Spry",   "Wise",
};

constexpr std::array<std::string_view, 64> kAnimals = {
    "Otter",   "Badger",   "Fox",    "Panda",  "Koala",  "Lynx",    "Owl",     "Heron",  "Gecko",   "Hedgehog",
    "Lemur",   "Marten",   "Moose",  "Newt",   "Ocelot", "Puffin",  "Quail",   "Rabbit", "Raven",   "Seal",
    "Sloth",   "Squirrel", "Stoat",  "Tapir",  "Tiger",  "Toucan",  "Turtle",  "Walrus", "Weasel",  "Wombat",
    "Yak",     "Zebra",    "Alpaca", "Beaver", "Bison",  "Camel",   "Crane",   "Dingo",  "Dolphin", "Donkey",
    "Eagle",   "Falcon",   "Ferret", "Finch",  "Frog",   "Gazelle", "Giraffe", "Gopher", "Hare",    "Hippo",
    "Ibis",    "Jackal",   "Kiwi",   "Lark",   "Llama",  "Magpie",  "Mole",    "Monkey", "Parrot",  "Pelican",
    "Penguin", "Robin",    "Salmon", "Swan",
};

int hexDigit(char c) {
    // Upper case gives -1, so isWellFormedToken accepts only the spelling deviceToken writes.
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

} // namespace

std::optional<std::string> makeTokenKey() {
    std::array<unsigned char, kTokenKeyBytes> bytes{};
    // The key is raw bytes and may contain zeros, so callers must go by the string's size, not
    // treat it as C text.
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) return std::nullopt;
    return std::string(bytes.begin(), bytes.end());
}

std::string deviceToken(std::string_view key, std::string_view deviceId) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    const unsigned char* result =
        HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
             reinterpret_cast<const unsigned char*>(deviceId.data()), deviceId.size(), digest.data(), &length);
    // HMAC with SHA-256 fails only when the library itself is broken.
    assert(result != nullptr && length * 2 >= kTokenLength);
    (void)result;
    std::string token;
    token.reserve(kTokenLength);
    // Each digest byte gives two digits, high half first (0x3f becomes "3f"), until the token is
    // full; the rest of the digest is dropped.
    for (unsigned int i = 0; token.size() < kTokenLength; ++i) {
        token.push_back(kHex[digest[i] >> 4]);
        token.push_back(kHex[digest[i] & 0xF]);
    }
    return token;
}

bool isWellFormedToken(std::string_view token) {
    if (token.size() != kTokenLength) return false;
    for (char c : token) {
        if (hexDigit(c) < 0) return false;
    }
    return true;
}

// The token must be well formed. For one starting "a3f07c", the top six bits are 40 (Breezy), the
// next six 63 (Swan), and the fifth and sixth digits are appended in upper case: "Breezy Swan 7C".
// The fourth digit has no effect. Different tokens can share a name, so it can't serve as a key.
std::string friendlyName(std::string_view token) {
    assert(isWellFormedToken(token));
    unsigned bits = 0;
    for (std::size_t i = 0; i < 6; ++i) bits = bits * 16 + static_cast<unsigned>(hexDigit(token[i]));
    const std::string_view adjective = kAdjectives[(bits >> 18) & 63];
    const std::string_view animal = kAnimals[(bits >> 12) & 63];
    std::string name;
    name.append(adjective).append(" ").append(animal).append(" ");
    name.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(token[4]))));
    name.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(token[5]))));
    return name;
}

} // namespace hscore
