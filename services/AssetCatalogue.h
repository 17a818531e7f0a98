#pragma once
// Every asset file and atlas frame name the game uses, in one place.

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace catalogue {

inline constexpr std::string_view kAtlasDir = "drawable/objs/";
inline constexpr std::array<std::string_view, 3> kAtlases = {"objs1", "objs0", "objs2"};
inline constexpr std::string_view kBackground = "drawable/textures/background.jpg";
inline constexpr std::string_view kLoadingBar = "drawable/textures/loading-bar.png";
inline constexpr std::string_view kSplash = "drawable/textures/ic-splash.jpg";
inline constexpr std::string_view kFont1 = "fonts/font-1.fnt";
inline constexpr std::string_view kFont3 = "fonts/font-3.fnt";
inline constexpr std::string_view kFont4 = "fonts/font-4.ttf";
inline constexpr std::string_view kMusic = "raw/mu-common.mp3";
/// The pictures of the key help's rules page, in its order.
inline constexpr std::array<std::string_view, 6> kRulesPictures = {
    "drawable/textures/rules-link.png",    "drawable/textures/rules-ring.png",
    "drawable/textures/rules-slide.png",   "drawable/textures/rules-combo.png",
    "drawable/textures/rules-notmove.png", "drawable/textures/rules-hint.png"};
/// The window's icon; the desktop's icon theme gets the same picture.
inline constexpr std::string_view kWindowIcon = "icons/mirrapel-128.png";

inline constexpr std::string_view kSoundButton = "raw/so-button.mp3";
inline constexpr std::string_view kSoundCombo1 = "raw/so-combo-1.mp3";
inline constexpr std::string_view kSoundCombo2 = "raw/so-combo-2.mp3";
inline constexpr std::string_view kSoundCombo3 = "raw/so-combo-3.mp3";
inline constexpr std::string_view kSoundCombo4 = "raw/so-combo-4.mp3";
inline constexpr std::string_view kSoundFail = "raw/so-fail.mp3";
inline constexpr std::string_view kSoundTouch = "raw/so-touch.mp3";
inline constexpr std::string_view kSoundLinkFalse = "raw/so-link-false.mp3";
inline constexpr std::string_view kSoundLinkTrue = "raw/so-link-true.mp3";
inline constexpr std::string_view kSoundTiming = "raw/so-timing.mp3";
inline constexpr std::string_view kSoundWin = "raw/so-win.mp3";

/// The effects in preload order.
inline constexpr std::array<std::string_view, 11> kEffects = {
    kSoundButton, kSoundCombo1,    kSoundCombo2,   kSoundCombo3, kSoundCombo4, kSoundFail,
    kSoundTouch,  kSoundLinkFalse, kSoundLinkTrue, kSoundTiming, kSoundWin};

/// Every atlas frame name (looked up as name + ".png").
extern const std::array<std::string_view, 109> kFrameNames;

/// Every file above, relative to the asset root: an asset folder that lacks
/// one of them is not the game's.
[[nodiscard]] std::vector<std::string> requiredFiles();

} // namespace catalogue
