#include "engine/platform/Clipboard.h"

#include "engine/core/Log.h"

#include <SDL.h>

namespace eng::clipboard {
namespace {

std::string& lastText() {
    static std::string text;
    return text;
}

} // namespace

bool setText(const std::string& text) {
    lastText() = text;
    // SDL's clipboard needs the video subsystem; without a display there is
    // no clipboard to reach, and the text stays ours alone.
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
        log::error("clipboard", "no display: the text was not put on the clipboard");
        return false;
    }
    if (SDL_SetClipboardText(text.c_str()) != 0) {
        log::error("clipboard", std::string("cannot set the clipboard: ") + SDL_GetError());
        return false;
    }
    return true;
}

std::string text() {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0 || !SDL_HasClipboardText()) return lastText();
    char* raw = SDL_GetClipboardText();
    std::string out = raw ? raw : "";
    SDL_free(raw);
    return out;
}

} // namespace eng::clipboard
