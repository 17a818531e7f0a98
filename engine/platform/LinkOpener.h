#pragma once
// Opens web addresses in the user's browser. Only http and https are opened;
// anything else is refused with a log line. Every accepted address is
// recorded for the state dump; with opening disabled (scripted runs) it is
// only recorded.

#include <string>
#include <vector>

namespace eng::links {

/// True when the address was accepted.
bool open(const std::string& url);
void setOpeningEnabled(bool on);
[[nodiscard]] const std::vector<std::string>& openedSinceTake();
std::vector<std::string> takeOpened();

} // namespace eng::links
