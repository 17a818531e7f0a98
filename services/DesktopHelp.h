#pragma once
// The desktop host's help: a panel in the director's overlay, opened by F1
// or "?" (a controller's Back) anywhere on its first page, the keys; the
// right arrow (or the d-pad's right) turns to the second, the rules of the
// game with a small picture each, and the left arrow back. Any other key,
// button or a click closes it and does nothing else. Opened from a
// controller, its first page lists the controller's buttons, drawn as they
// look, instead of the keys. The opening key still reaches the game (play
// pauses, so the clock does not run under the help).

#include <string>
#include <vector>

namespace host::help {

/// Puts the help's input filter in front of every scene (idempotent).
void install();
/// Takes the filter away and the panel down.
void uninstall();
/// Opens the first page (nothing when the help is shown).
void show();
/// Shows page 1 (the keys) or 2 (the rules), opening the help if need be.
void showPage(int page);
void hide();
[[nodiscard]] bool isShown();
/// The page shown: 1 or 2, 0 while the help is hidden.
[[nodiscard]] int page();
/// The first page on screen shows a game controller's buttons: the help
/// was opened while a controller was the last thing used.
[[nodiscard]] bool showsController();
/// The text of the keys page.
[[nodiscard]] const std::string& text();

/// One rule of the rules page: its picture (an asset path) and its line.
struct Rule {
    std::string picture;
    std::string line;
};
/// The rules page's rules, in the order they are shown.
[[nodiscard]] const std::vector<Rule>& rules();

} // namespace host::help
