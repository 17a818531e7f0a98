/*
 * Answers the game's host calls on a desktop. installDesktopHost() registers a handler per method
 * under AppActivityClassName; each handler records its call first, then acts through the overlay,
 * the clipboard, the link opener or the device identifier, or just logs. Arguments arrive as a
 * vector of variants, read through text() and flag(), which fall back to a default when one is
 * absent or of another type.
 */
#include "services/DesktopHost.h"

#include "engine/core/Log.h"
#include "engine/platform/Application.h"
#include "engine/platform/Clipboard.h"
#include "engine/core/Files.h"
#include "engine/platform/HostBridge.h"
#include "engine/platform/LinkOpener.h"
#include "engine/platform/Window.h"
#include "services/DesktopHelp.h"
#include "services/DesktopOverlay.h"
#include "services/DeviceId.h"
#include "services/HostJson.h"
#include "services/TradeHelper.h"

#include <cmath>

namespace host {
namespace {

// Hands out the pointer by reference so that setWindow() can assign through it.
const eng::Window*& explicitWindow() {
    static const eng::Window* window = nullptr;
    return window;
}

const std::string& text(const std::vector<eng::HostValue>& args, std::size_t i) {
    // Static because the function returns a reference: the fallback has to outlive the call.
    static const std::string empty;
    const auto* s = i < args.size() ? std::get_if<std::string>(&args[i]) : nullptr;
    return s ? *s : empty;
}

bool flag(const std::vector<eng::HostValue>& args, std::size_t i) {
    const bool* b = i < args.size() ? std::get_if<bool>(&args[i]) : nullptr;
    return b && *b;
}

// The signature is in JNI notation: "(Ljava/lang/String;Z)V" takes a string and a boolean and
// returns nothing.
void add(const char* method, const char* signature, eng::HostMethod fn) {
    eng::HostBridge::shared().registerStatic(AppActivityClassName, method, signature, std::move(fn));
}

/// A trace method: written to stderr with --verbose, nothing else.
eng::HostMethod trace(const char* method) {
    // Captures the bare pointer, so `method` must outlive the handler; the callers pass string
    // literals.
    return [method](const std::vector<eng::HostValue>& args) -> eng::HostValue {
        record(method, json::array({text(args, 0)}));
        eng::log::verbose("host", std::string(method) + " " + text(args, 0));
        return {};
    };
}

eng::HostMethod openLink(const char* method) {
    return [method](const std::vector<eng::HostValue>& args) -> eng::HostValue {
        record(method, json::array({text(args, 0)}));
        eng::links::open(text(args, 0));
        return {};
    };
}

} // namespace

void installDesktopHost() {
    help::install();
    add("getDeviceId", "()Ljava/lang/String;", [](const std::vector<eng::HostValue>&) -> eng::HostValue {
        record("getDeviceId", "[]");
        // Asks for the folder at each call, so a changed data folder yields the identifier kept
        // there.
        return deviceIdFor(eng::files::dataDir());
    });
    add("getDeviceResolution", "()[I", [](const std::vector<eng::HostValue>&) -> eng::HostValue {
        record("getDeviceResolution", "[]");
        const eng::Window* window = explicitWindow();
        // A window given to setWindow() wins over the application's; with neither, the answer is
        // an empty value instead of a size.
        if (!window && eng::Application::current()) window = eng::Application::current()->window();
        if (!window) return {};
        const eng::Size px = window->pixelSize();
        // Rounds to the nearest pixel: 1919.6 becomes 1920, where a plain cast would give 1919.
        return std::vector<int>{static_cast<int>(std::lround(px.width)), static_cast<int>(std::lround(px.height))};
    });
    add("showToast", "(Ljava/lang/String;Z)V", [](const std::vector<eng::HostValue>& args) -> eng::HostValue {
        record("showToast", json::array({text(args, 0), flag(args, 1)}));
        // The second argument picks the duration: true gives 3.5 seconds, false or absent gives 2.
        overlay::showToast(text(args, 0), flag(args, 1) ? overlay::kLongToastSeconds : overlay::kShortToastSeconds);
        return {};
    });
    add("share", "(Ljava/lang/String;Ljava/lang/String;)V",
        [](const std::vector<eng::HostValue>& args) -> eng::HostValue {
            record("share", json::array({text(args, 0), text(args, 1)}));
            // A desktop has no share sheet: the text goes to the clipboard,
            // ready to paste wherever the player wants it.
            const bool copied = eng::clipboard::setText(text(args, 0) + " " + text(args, 1));
            overlay::showToast(copied ? "Copied to the clipboard" : "Could not reach the clipboard",
                               overlay::kShortToastSeconds);
            return {};
        });
    add("showNotification", "(Ljava/lang/String;Ljava/lang/String;)V",
        [](const std::vector<eng::HostValue>& args) -> eng::HostValue {
            record("showNotification", json::array({text(args, 0), text(args, 1)}));
            // Only the message is shown; the second argument goes into the record and has no
            // effect on screen.
            overlay::showBanner(text(args, 0));
            return {};
        });
    add("openHighscore", "(Ljava/lang/String;)V", openLink("openHighscore"));
    add("openStore", "(Ljava/lang/String;)V", openLink("openStore"));
    add("showLoading", "(Z)V", [](const std::vector<eng::HostValue>& args) -> eng::HostValue {
        record("showLoading", json::array({flag(args, 0)}));
        overlay::setBusy(flag(args, 0));
        return {};
    });
    add("traceScene", "(Ljava/lang/String;)V", trace("traceScene"));
    add("traceGameClick", "(Ljava/lang/String;)V", trace("traceGameClick"));
    add("traceButton", "(Ljava/lang/String;)V", trace("traceButton"));
}

void uninstallDesktopHost() {
    eng::HostBridge::shared().clear();
    help::uninstall();
    overlay::clear();
    explicitWindow() = nullptr;
}

// The window is not owned: the caller must pass null, or uninstall the host, before destroying it,
// since getDeviceResolution reads through this pointer.
void setWindow(const eng::Window* window) { explicitWindow() = window; }

bool isBusyIndicatorShown() { return overlay::isBusy(); }

std::string currentToastText() { return overlay::toastText(); }

std::string currentBannerText() { return overlay::bannerText(); }

} // namespace host
