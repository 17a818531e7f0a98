/*
 * Turns a form body into a checked Submission or ReplaySubmission, or into a Refusal whose message
 * says what was wrong. Both parsers take the same path: size limit, parseForm, collectMembers to
 * put each member in a fixed slot, then checks slot by slot, returning at the first failure. The
 * slots are pointers into the fields parseForm returned, so those must stay alive until the result
 * has been copied out. Nothing is kept between calls.
 */
#include "server/hscore/Submission.h"

#include "server/hscore/FormBody.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <optional>

namespace hscore {

namespace {

// The order here is the slot order: parseSubmission reads values[0] to values[6] by number, so
// moving a name means moving those indexes too.
constexpr std::array<std::string_view, 7> kMembers = {"Di", "Gi", "Gv", "Gr", "Dt", "S", "P"};

enum class IntStatus { ok, notInteger, outOfRange };

// A decimal integer with an optional "-", nothing else: no blanks, no "+",
// no hex. Values beyond 64 bits count as out of range, not as garbage, so the
// player is told the right thing.
IntStatus parseInteger(std::string_view text, std::int64_t& out) {
    if (text.empty()) return IntStatus::notInteger;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    const auto [end, ec] = std::from_chars(first, last, out);
    // On overflow from_chars still moves end past all the digits. Twenty nines therefore end at
    // last and are out of range, while the same digits followed by "x" fall through to notInteger.
    if (ec == std::errc::result_out_of_range && end == last) return IntStatus::outOfRange;
    // "12x" parses as 12 but stops at the "x", so success alone is not enough; the whole text must
    // be used up.
    if (ec != std::errc{} || end != last) return IntStatus::notInteger;
    return IntStatus::ok;
}

Refusal refuse(std::string message) { return Refusal{std::move(message)}; }

// Reads one integer member and checks its range; the messages name the
// member so a maintainer reading a toast knows which one.
std::optional<Refusal> readInteger(std::string_view name, std::string_view text, std::int64_t low,
                                   std::int64_t high, std::int64_t& out) {
    switch (parseInteger(text, out)) {
    case IntStatus::notInteger: return refuse(std::string(name) + " is not a whole number.");
    case IntStatus::outOfRange: return refuse(std::string(name) + " is out of range.");
    case IntStatus::ok: break;
    }
    // Both bounds are inclusive, so passing low equal to high demands one exact value, as is done
    // for Gr and Dt.
    if (out < low || out > high) return refuse(std::string(name) + " is out of range.");
    return std::nullopt;
}

// Each of members exactly once, in values in the members' order; nothing else.
template <std::size_t N>
std::optional<Refusal> collectMembers(const std::vector<FormField>& fields,
                                      const std::array<std::string_view, N>& members,
                                      std::array<const std::string*, N>& values) {
    for (const FormField& field : fields) {
        const auto it = std::find(members.begin(), members.end(), field.key);
        if (it == members.end()) return refuse("Unknown member in submission.");
        const auto index = static_cast<std::size_t>(it - members.begin());
        // A null slot means not seen yet, so callers must pass the array with every pointer null.
        // The key has matched a known name by now, so the message can only carry one of those
        // names.
        if (values[index] != nullptr) return refuse("Repeated member " + field.key + ".");
        values[index] = &field.value;
    }
    for (std::size_t i = 0; i < N; ++i) {
        // The test is on the pointer, not the text: a member sent with an empty value counts as
        // present.
        if (values[i] == nullptr) return refuse("Missing member " + std::string(members[i]) + ".");
    }
    return std::nullopt;
}

// base64url, "=" padding allowed at the end only; nullopt for anything else.
std::optional<std::string> decodeBase64Url(std::string_view text) {
    while (!text.empty() && text.back() == '=') text.remove_suffix(1);
    // Four characters carry three bytes. A remainder of 2 still gives one byte and 3 gives two,
    // but a single character holds only 6 bits, less than a byte.
    if (text.size() % 4 == 1) return std::nullopt;
    std::string out;
    out.reserve(text.size() * 3 / 4);
    std::uint32_t bits = 0;
    int count = 0;
    for (const char c : text) {
        int v = -1;
        if (c >= 'A' && c <= 'Z') v = c - 'A';
        else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
        else if (c >= '0' && c <= '9') v = c - '0' + 52;
        else if (c == '-') v = 62;
        else if (c == '_') v = 63;
        if (v < 0) return std::nullopt;
        // "TWE" is 19, 22, 4: after "W" 12 bits are held and the top 8 give "M", leaving 4; "E"
        // makes 10, giving "a" with 2 left over. Older bits are never cleared, because the mask
        // below picks out just the byte wanted.
        bits = (bits << 6) | static_cast<std::uint32_t>(v);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out.push_back(static_cast<char>((bits >> count) & 0xff));
        }
    }
    return out;
}

} // namespace

std::string encodeBase64Url(std::string_view bytes) {
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::uint32_t bits = 0;
    int count = 0;
    for (const char c : bytes) {
        // Without the unsigned char cast a byte from 0x80 up could be sign-extended and overwrite
        // the bits still waiting above it.
        bits = (bits << 8) | static_cast<unsigned char>(c);
        count += 8;
        while (count >= 6) {
            count -= 6;
            out += alphabet[(bits >> count) & 63];
        }
    }
    // One byte over leaves 2 bits and two leave 4, filled up with zeros on the right: "M" (0x4D)
    // gives "T", then 01 becomes 010000, 16, so "TQ".
    if (count > 0) out += alphabet[(bits << (6 - count)) & 63];
    return out;
}

bool isValidIdentifier(std::string_view id) {
    if (id.empty() || id.size() > 64) return false;
    return std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
               c == '_' || c == '-';
    });
}

std::variant<Submission, Refusal> parseSubmission(std::string_view body,
                                                  const std::vector<std::string>& acceptedGames) {
    if (body.size() > kMaxSubmissionBytes) return refuse("Submission too large.");
    const auto fields = parseForm(body);
    if (!fields) return refuse("Malformed submission.");

    std::array<const std::string*, kMembers.size()> values{};
    if (auto r = collectMembers(*fields, kMembers, values)) return *r;
    const std::string& deviceId = *values[0];
    const std::string& gameId = *values[1];

    if (!isValidIdentifier(deviceId)) return refuse("Invalid device id.");
    if (std::find(acceptedGames.begin(), acceptedGames.end(), gameId) == acceptedGames.end()) {
        return refuse("Unknown game.");
    }
    constexpr std::int64_t int32Max = std::numeric_limits<std::int32_t>::max();
    std::int64_t version = 0;
    std::int64_t gr = 0;
    std::int64_t dt = 0;
    std::int64_t score = 0;
    if (auto r = readInteger("Gv", *values[2], 1, int32Max, version)) return *r;
    if (auto r = readInteger("Gr", *values[3], 1, 1, gr)) return *r;
    if (auto r = readInteger("Dt", *values[4], 0, 0, dt)) return *r;
    // The limit of int32Max on version and score is what lets the casts in the return statement
    // keep the value. Gr and Dt are checked and then dropped.
    if (auto r = readInteger("Score", *values[5], 0, int32Max, score)) return *r;
    if (!values[6]->empty()) return refuse("P must be empty.");

    return Submission{deviceId, gameId, static_cast<std::int32_t>(version), static_cast<std::int32_t>(score)};
}

std::variant<ReplaySubmission, Refusal> parseReplaySubmission(std::string_view body,
                                                              const std::vector<std::string>& acceptedGames) {
    static constexpr std::array<std::string_view, 4> members = {"Di", "Gi", "S", "Rp"};
    if (body.size() > kMaxReplayBodyBytes) return refuse("Replay too large.");
    const auto fields = parseForm(body);
    if (!fields) return refuse("Malformed submission.");
    std::array<const std::string*, members.size()> values{};
    if (auto r = collectMembers(*fields, members, values)) return *r;
    if (!isValidIdentifier(*values[0])) return refuse("Invalid device id.");
    if (std::find(acceptedGames.begin(), acceptedGames.end(), *values[1]) == acceptedGames.end()) {
        return refuse("Unknown game.");
    }
    std::int64_t score = 0;
    if (auto r = readInteger("Score", *values[2], 0, std::numeric_limits<std::int32_t>::max(), score)) return *r;
    auto replay = decodeBase64Url(*values[3]);
    if (!replay || replay->empty()) return refuse("Malformed replay.");
    // The body limit has 4096 bytes to spare for the other members, so when those are short an Rp
    // value can decode to more than kMaxReplayBytes; hence a second check on the decoded size.
    if (replay->size() > kMaxReplayBytes) return refuse("Replay too large.");
    return ReplaySubmission{*values[0], static_cast<std::int32_t>(score), std::move(*replay)};
}

} // namespace hscore
