#include "engine/platform/LinkOpener.h"

#include "engine/core/Current.h"
#include "engine/core/Log.h"

#include <SDL.h>

#include <cctype>

namespace eng::links {
namespace {

Opener& state() { return Current<Opener>::require("the link opener"); }

bool hasWebScheme(const std::string& url) {
    const auto colon = url.find("://");
    if (colon == std::string::npos) return false;
    std::string scheme = url.substr(0, colon);
    for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Something must follow the scheme, or there is nothing to open.
    return (scheme == "http" || scheme == "https") && url.size() > colon + 3;
}

} // namespace

bool open(const std::string& url) {
    // Addresses come from a server's answer: anything but a web page (a
    // file:, a custom scheme that starts a program) is refused.
    if (!hasWebScheme(url)) {
        log::error("links", "refused to open \"" + url + "\": only http and https addresses are opened");
        return false;
    }
    if (state().recording) state().opened.push_back(url);
    if (!state().enabled) return true;
    if (SDL_OpenURL(url.c_str()) != 0) {
        log::error("links", "cannot open " + url + ": " + SDL_GetError());
    }
    return true;
}

void setOpeningEnabled(bool on) { state().enabled = on; }

void setRecording(bool on) { state().recording = on; }

const std::vector<std::string>& openedSinceTake() { return state().opened; }

std::vector<std::string> takeOpened() {
    std::vector<std::string> out;
    out.swap(state().opened);
    return out;
}

} // namespace eng::links
