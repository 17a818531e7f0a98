#pragma once
// One-line diagnostics on standard error. Never on standard output: scripted
// runs keep stdout for the state dump.

#include <string>
#include <string_view>

namespace eng::log {

/// "mirrapel: <tag>: <message>" on stderr, with the user information of
/// every address in it left out (see withoutUserInfo).

void error(std::string_view tag, std::string_view message);
/// Same, written only when verbose output is on (--verbose).
void verbose(std::string_view tag, std::string_view message);
void setVerbose(bool on);
[[nodiscard]] bool isVerbose();
/// `text` with the "user:password@" part of each "scheme://" address in it
/// removed: a secret in a configured address never reaches a log.
[[nodiscard]] std::string withoutUserInfo(std::string_view text);

} // namespace eng::log
