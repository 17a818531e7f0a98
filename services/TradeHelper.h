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
    static std::string getDeviceId();
    static eng::Size getDeviceResolution();
    static void showToast(const std::string& text, bool flag);
    static void share(const std::string& text, const std::string& link);
    static void showNotification(const std::string& text, const std::string& link);
    static void openHighscore(const std::string& link);
    static void openStore(const std::string& link);
    static void showLoading(bool visible);
    static void traceScene(const std::string& text);
    static void traceGameClick(const std::string& text);
    static void traceButton(const std::string& text);
    /// Advert hooks: they do nothing but are recorded for the dump.
    static void showAdmob(bool visible);
    static void showIntertitial();
};
