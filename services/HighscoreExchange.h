#pragma once
// The highscore submission both the menu and the play scene make, and the
// part of the answer handling they share. Each scene sends through `submit`
// and, in its own answer handler, calls `readAnswer` first, stores what it
// keeps (the stored-state holder's storeAnswer), does its own part (the
// menu's badge) and finally opens the page. Nothing here touches the
// stored state.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace eng {
struct HttpResponse;
}

namespace highscore {

/// What a well-formed answer carried, after the shared steps ran.
struct Answer {
    std::optional<std::string> inform; ///< "I" when present as a string, as playerText keeps it
    int rank = 0;                      ///< "R", 0 when missing or below 0
    std::optional<std::string> gift;   ///< "Gf" when present as a string
    std::optional<std::string> page;   ///< "L" when present as a string
};

/// The replay file of the game that reached exactly `score`, when there is
/// one; the application wires the game's recorder here.
using ReplaySource = std::function<std::optional<std::vector<std::uint8_t>>(int score)>;
/// Replaces the source (empty: none, the default).
void setReplaySource(ReplaySource source);

/// Shows the busy indicator and sends `bestScore`; `onAnswer` runs on the
/// main thread with the answer, or null when no answer object came back.
/// Capture a weak handle to the scene in `onAnswer`. When the replay source
/// has the game that reached `bestScore`, its replay goes first (POST to
/// the submission address + "/replay"), whatever that request's outcome, so
/// that a server can verify the score; the submission itself is unchanged.
void submit(int bestScore, std::function<void(const eng::HttpResponse*)> onAnswer);

/// The replay request's body: device, game, score and the replay in
/// base64url (RFC 4648, section 5, no padding).
[[nodiscard]] std::string replayBody(const std::string& deviceId, const std::string& gameId, int score,
                                     const std::vector<std::uint8_t>& replay);

/// The shared answer steps: hide the busy indicator; toasts for network
/// errors, status 600 and bad JSON; the newer version notification, which
/// shows the answer's text or else `storedInform`. Returns the answer when
/// the scene should go on.
std::optional<Answer> readAnswer(const eng::HttpResponse* response, const std::string& storedInform);

/// A server's text made fit to show: at most `maxCharacters` characters
/// (cut on a character boundary, "…" marking the cut), control characters
/// and bidirectional controls removed, invalid UTF-8 replaced by U+FFFD,
/// runs of white space one space, none at either end. Reads no further
/// into `text` than it needs.
[[nodiscard]] std::string playerText(std::string_view text, std::size_t maxCharacters);
/// A status-600 message as its toast shows it.
inline constexpr std::size_t kToastCharacters = 200;
[[nodiscard]] inline std::string toastText(std::string_view body) { return playerText(body, kToastCharacters); }
/// The information text "I" as the menu's ticker and the newer-version
/// banner show it (and the store keeps it).
inline constexpr std::size_t kInformCharacters = 300;

} // namespace highscore
