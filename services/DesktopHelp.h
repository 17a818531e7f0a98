#pragma once
// The desktop host's help: a panel in the director's overlay listing the
// keys, opened by F1 or "?" anywhere and closed by the next key or click,
// which does nothing else. The opening key still reaches the game (play
// pauses, so the clock does not run under the help).

#include <string>

namespace host::help {

/// Puts the help's input filter in front of every scene (idempotent).
void install();
/// Takes the filter away and the panel down.
void uninstall();
void show();
void hide();
[[nodiscard]] bool isShown();
/// The text of the panel.
[[nodiscard]] const std::string& text();

} // namespace host::help
