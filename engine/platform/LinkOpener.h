#pragma once
// Opens web addresses in the user's browser. Only http and https are opened;
// anything else is refused with a log line. While recording is on (scripted
// runs and tests) every accepted address is kept for the state dump; with
// opening disabled it is only recorded. What the opener keeps is the engine
// context's: a fresh context opens, records and keeps nothing yet.

#include <string>
#include <vector>

namespace eng::links {

/// What the opener keeps; owned by the engine context.
struct Opener {
    bool enabled = true;
    bool recording = false;
    std::vector<std::string> opened;
};

/// True when the address was accepted.
bool open(const std::string& url);
void setOpeningEnabled(bool on);
/// Keep every accepted address from now on (off at first).
void setRecording(bool on);
[[nodiscard]] const std::vector<std::string>& openedSinceTake();
std::vector<std::string> takeOpened();

} // namespace eng::links
