#pragma once
// SIGTERM and SIGINT (a desktop logout, `kill`, Ctrl+C) as a request to end,
// handled in the frame loop like the window's close button rather than by
// dying on the spot. A second signal ends the process at once, whether the
// first is still pending or already taken and its end under way (a save
// waiting for the store's lock), so an impatient Ctrl+C still works.

namespace eng::quitsignals {

/// Installs the handlers (idempotent). Without SA_RESTART: a blocking read
/// (a script on standard input) returns, so the request is seen at once.
void install();
/// True once a signal arrived and nobody took it yet.
[[nodiscard]] bool pending();
/// Takes the request: pending() is false again.
void clear();
/// Behaves as if the signal had arrived (tests).
void raiseForTest();

} // namespace eng::quitsignals
