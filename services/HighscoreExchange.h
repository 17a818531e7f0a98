#pragma once
// The highscore submission both the menu and the play scene make, and the
// part of the answer handling they share. Each scene sends through `submit`
// and, in its own answer handler, calls `readAnswer` first, stores what it
// keeps (the stored-state holder's storeAnswer), does its own part (the
// menu's badge) and finally opens the page. Nothing here touches the
// stored state.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace eng {
struct HttpResponse;
}

namespace highscore {

/// What a well-formed answer carried, after the shared steps ran.
struct Answer {
    std::optional<std::string> inform; ///< "I" when present as a string
    int rank = 0;                      ///< "R", 0 when missing or below 0
    std::optional<std::string> gift;   ///< "Gf" when present as a string
    std::optional<std::string> page;   ///< "L" when present as a string
};

/// Shows the busy indicator and sends `bestScore`; `onAnswer` runs on the
/// main thread with the answer, or null when no answer object came back.
/// Capture a weak handle to the scene in `onAnswer`.
void submit(int bestScore, std::function<void(const eng::HttpResponse*)> onAnswer);

/// The shared answer steps: hide the busy indicator; toasts for network
/// errors, status 600 and bad JSON; the newer version notification, which
/// shows the answer's text or else `storedInform`. Returns the answer when
/// the scene should go on.
std::optional<Answer> readAnswer(const eng::HttpResponse* response, const std::string& storedInform);

/// A server's message made fit for a toast: at most kToastCharacters
/// characters (cut on a character boundary, "…" marking the cut), control
/// characters and bidirectional controls removed, invalid UTF-8 replaced by
/// U+FFFD, white space trimmed. Reads no further into `body` than it needs.
inline constexpr std::size_t kToastCharacters = 200;
[[nodiscard]] std::string toastText(std::string_view body);

} // namespace highscore
