#pragma once
// The game's submission: seven form members, every one checked.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace hscore {

// Bodies longer than this are refused unread; the game's is under 200 bytes.
inline constexpr std::size_t kMaxSubmissionBytes = 4096;

// A submission that passed every check.
struct Submission {
    std::string deviceId; // 1 to 64 characters of [A-Za-z0-9._-]
    std::string gameId;   // one of the accepted game identifiers
    std::int32_t version; // the game's own version number, positive
    std::int32_t score;   // the device's best score, 0 to INT32_MAX
};

// A replay file larger than this is refused unread: the replay format's
// aim is about a kilobyte a level.
inline constexpr std::size_t kMaxReplayBytes = 256 * 1024;
// Its request: base64url of the replay plus the three other members.
inline constexpr std::size_t kMaxReplayBodyBytes = (kMaxReplayBytes + 2) / 3 * 4 + 4096;

// The replay of the game that reached a score, sent before the submission
// of that score (POST /hscore4/replay).
struct ReplaySubmission {
    std::string deviceId;
    std::int32_t score = 0;
    std::string replay; // the replay file's bytes
};

// Why a submission was refused: a short text the game shows the player.
struct Refusal {
    std::string message;
};

// True for an identifier of 1 to 64 characters from [A-Za-z0-9._-]; used for
// device and game identifiers alike.
[[nodiscard]] bool isValidIdentifier(std::string_view id);

// Decodes and checks a body "Di=..&Gi=..&Gv=..&Gr=1&Dt=0&S=..&P=" in any
// member order. Refused: a body over kMaxSubmissionBytes, a broken encoding,
// a missing, repeated or unknown member, a bad device identifier, a game not
// in acceptedGames, a value that is not a decimal integer or out of range
// (Gr must be 1, Dt 0 and P empty: the protocol defines no other values).
[[nodiscard]] std::variant<Submission, Refusal> parseSubmission(std::string_view body,
                                                                const std::vector<std::string>& acceptedGames);

// base64url without padding (RFC 4648, section 5), as Rp carries a replay.
[[nodiscard]] std::string encodeBase64Url(std::string_view bytes);

// Decodes and checks a body "Di=..&Gi=..&S=..&Rp=<base64url>": Di, Gi and
// S as in a submission, Rp the replay file in base64url (RFC 4648 section
// 5, padding optional), at most kMaxReplayBytes decoded.
[[nodiscard]] std::variant<ReplaySubmission, Refusal>
parseReplaySubmission(std::string_view body, const std::vector<std::string>& acceptedGames);

} // namespace hscore
