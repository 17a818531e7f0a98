#pragma once
// One-line diagnostics on standard error. Never on standard output: scripted
// runs keep stdout for the state dump.

#include <string_view>

namespace eng::log {

/// "mirrapel: <tag>: <message>" on stderr.
void error(std::string_view tag, std::string_view message);
/// Same, written only when verbose output is on (--verbose).
void verbose(std::string_view tag, std::string_view message);
void setVerbose(bool on);
[[nodiscard]] bool isVerbose();

} // namespace eng::log
