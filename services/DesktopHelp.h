#pragma once
// The desktop host's help: a panel in the director's overlay listing the
// keys, opened by F1 or "?" (a controller's Back) anywhere and closed by the
// next key, button or click, which does nothing else. Opened from a
// controller, it lists the controller's buttons, drawn as they look. The opening key still reaches the game (play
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
/// The help on screen shows a game controller's buttons: it was opened
/// while a controller was the last thing used.
[[nodiscard]] bool showsController();
/// The text of the panel.
[[nodiscard]] const std::string& text();

} // namespace host::help
