#pragma once
// The highscore submission both the menu and the play scene make, and the
// part of the answer handling they share. Each scene sends through `submit`
// and, in its own answer handler, calls `readAnswer` first, then does its
// own part (the menu's badge, the play scene's gift) and finally opens the
// page.

#include <functional>
#include <optional>
#include <string>

namespace eng {
struct HttpResponse;
}

namespace highscore {

/// What a well-formed answer carried, after the shared steps ran.
struct Answer {
    std::optional<std::string> inform; ///< "I" when present as a string (already stored)
    int rank = 0;                      ///< "R", 0 when missing
    std::optional<std::string> gift;   ///< "Gf" when present as a string
    std::optional<std::string> page;   ///< "L" when present as a string
};

/// Shows the busy indicator and sends the best score; `onAnswer` runs on the
/// main thread with the answer, or null when no answer object came back.
/// Capture a weak handle to the scene in `onAnswer`.
void submit(std::function<void(const eng::HttpResponse*)> onAnswer);

/// The shared answer steps: hide the busy indicator; toasts for network
/// errors, status 600 and bad JSON; store "inform" and "rank" as one group
/// (joining a group the caller holds open); the newer version notification.
/// Returns the answer when the scene should go on.
std::optional<Answer> readAnswer(const eng::HttpResponse* response);

} // namespace highscore
