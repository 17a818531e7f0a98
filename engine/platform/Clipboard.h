#pragma once
// The system clipboard, for the game's "share" on the desktop.

#include <string>

namespace eng::clipboard {

/// Puts `text` on the clipboard. False (with a log line) when the system has
/// none; the text is still kept for `text()`.
bool setText(const std::string& text);
/// The clipboard's text, or the last text set when the system has none.
[[nodiscard]] std::string text();

} // namespace eng::clipboard
