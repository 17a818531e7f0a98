#pragma once
// What the desktop host draws above the game, in the director's overlay:
// one toast at a time, the busy indicator and a notification banner. None of
// it takes a touch.

#include <string>

namespace host::overlay {

inline constexpr float kShortToastSeconds = 2.0f;
inline constexpr float kLongToastSeconds = 3.5f;
inline constexpr float kBannerSeconds = 5.0f;

/// Shows `text` for `seconds`, replacing a toast still on screen.
void showToast(const std::string& text, float seconds);
/// The text of the toast on screen, empty when none.
[[nodiscard]] std::string toastText();
void setBusy(bool visible);
[[nodiscard]] bool isBusy();
/// Shows a banner at the top for kBannerSeconds, replacing an older one.
void showBanner(const std::string& text);
[[nodiscard]] std::string bannerText();
/// Removes everything it shows.
void clear();
/// The font the overlay writes with: the game's own, else a system one.
[[nodiscard]] const std::string& fontFile();

} // namespace host::overlay
