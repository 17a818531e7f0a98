#pragma once
// The game's only way to the host application: each operation looks up a
// static host method by class, name and signature and calls it. A missing
// method makes the call do nothing (and results empty).

#include "engine/core/Math.h"

#include <string>

/// The host class the methods belong to.
extern const char* const AppActivityClassName;

class TradeHelper {
public:
    /// The host's device identifier; empty when the host has none.
    static std::string getDeviceId();
    /// The device's screen in pixels; (0, 0) when the host cannot tell.
    static eng::Size getDeviceResolution();
    /// A passing message over the game; `flag` asks for the longer showing.
    static void showToast(const std::string& text, bool flag);
    /// Offers `text` and `link` to the host's sharing.
    static void share(const std::string& text, const std::string& link);
    /// A notification that opens `link` when followed.
    static void showNotification(const std::string& text, const std::string& link);
    /// Shows the highscore page at `link`.
    static void openHighscore(const std::string& link);
    /// Shows the store page at `link`.
    static void openStore(const std::string& link);
    /// Shows or hides the busy indicator.
    static void showLoading(bool visible);
    /// Usage traces for the host: a scene or level shown, a game event, a button pressed.
    static void traceScene(const std::string& text);
    static void traceGameClick(const std::string& text);
    static void traceButton(const std::string& text);
    /// Advert hooks: they do nothing but are recorded for the dump.
    static void showAdmob(bool visible);
    static void showIntertitial();
};
