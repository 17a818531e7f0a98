#pragma once
// The desktop stand-in for the phone's host application. Registers every
// host method under AppActivityClassName: toasts and the busy indicator drawn
// in the director's overlay, a notification banner, sharing to the
// clipboard, pages opened through the link opener, a device identifier made
// once at random and kept in the data folder. While recording is on
// (scripted runs and tests) every call is kept for the state dump.

#include <string>
#include <vector>

namespace eng {
class Window;
}

namespace host {

struct Call {
    std::string method;
    std::string argsJson; ///< the arguments as a JSON array text, e.g. ["Auto-saved",false]
};

/// Registers the host methods (idempotent).
void installDesktopHost();
void uninstallDesktopHost();
/// Keep every call from now on (off at first: a game that is not scripted
/// would gather them for its whole life).
void setRecording(bool on);
/// Records a call while recording is on (TradeHelper records the advert
/// hooks through this too).
void record(std::string method, std::string argsJson);
[[nodiscard]] const std::vector<Call>& callsSinceTake();
std::vector<Call> takeCalls();

/// What the overlay shows now (for the dump and tests).
[[nodiscard]] bool isBusyIndicatorShown();
[[nodiscard]] std::string currentToastText();  ///< empty when none is shown
[[nodiscard]] std::string currentBannerText(); ///< empty when none is shown

/// The window whose pixel size getDeviceResolution reports; null (the
/// default) means the running application's window.
void setWindow(const eng::Window* window);

} // namespace host
