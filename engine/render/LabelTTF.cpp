#include "engine/render/LabelImpl.h"

#include "engine/core/Log.h"
#include "engine/render/Renderer.h"
#include "engine/render/Utf8.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <cmath>
#include <map>
#include <utility>

namespace eng {

void SurfaceDeleter::operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }

namespace {

// Open fonts by file and pixel size. Labels re-rasterise on every text
// change, and opening a face each time would dominate that cost. They live
// until the process ends.
class OpenFonts {
public:
    ~OpenFonts() {
        // Fonts are closed before TTF_Quit shuts down the library they depend on.
        for (auto& [key, f] : fonts_) TTF_CloseFont(f);
        if (TTF_WasInit()) TTF_Quit();
    }
    TTF_Font* get(const std::string& path, int pixels) {
        // The library starts on the first request. A failed start or open is not remembered, so
        // the next request tries again.
        if (!TTF_WasInit() && TTF_Init() != 0) return nullptr;
        const auto key = std::make_pair(path, pixels);
        if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
        TTF_Font* f = TTF_OpenFont(path.c_str(), pixels);
        if (f) fonts_.emplace(key, f);
        return f;
    }

private:
    std::map<std::pair<std::string, int>, TTF_Font*> fonts_;
};

TTF_Font* font(const std::string& path, int pixels) {
    static OpenFonts open;
    return open.get(path, pixels);
}

int toWrappedAlign(TextAlign a) {
    switch (a) {
    case TextAlign::Center: return TTF_WRAPPED_ALIGN_CENTER;
    case TextAlign::Right: return TTF_WRAPPED_ALIGN_RIGHT;
    case TextAlign::Left: break;
    }
    return TTF_WRAPPED_ALIGN_LEFT;
}

} // namespace

float currentTextScale() {
    const Renderer* r = currentRenderer();
    const float s = r ? r->pixelsPerUnit() : 1.0f;
    // Callers divide by this scale, so a renderer reporting zero or less is treated as 1.
    return s > 0 ? s : 1.0f;
}

bool TTFText::canOpen(const std::string& fullPath, std::string& why) {
    if (fullPath.empty()) {
        why = "refused path";
        return false;
    }
    // Probed once per file: every later label finds the answer here.
    static std::map<std::string, std::string> probed; // path -> why not, empty when fine
    if (auto it = probed.find(fullPath); it != probed.end()) {
        why = it->second;
        return why.empty();
    }
    TTF_Font* f = font(fullPath, 16);
    if (!f) {
        why = TTF_GetError();
        return false;
    }
    // A cut file opens, its tables read lazily, and its glyphs then draw as
    // nothing: only drawing a digit shows it.
    SDL_Surface* probe = TTF_RenderUTF8_Blended(f, "0", SDL_Color{255, 255, 255, 255});
    if (!probe) {
        why = std::string("cannot draw with it: ") + TTF_GetError();
        return false;
    }
    bool inked = false;
    if (probe->format->BytesPerPixel == 4 && SDL_LockSurface(probe) == 0) {
        for (int y = 0; y < probe->h && !inked; ++y) {
            const auto* row = static_cast<const Uint32*>(probe->pixels) + y * (probe->pitch / 4);
            for (int x = 0; x < probe->w && !inked; ++x) {
                Uint8 r = 0, g = 0, b = 0, a = 0;
                SDL_GetRGBA(row[x], probe->format, &r, &g, &b, &a);
                inked = a > 0;
            }
        }
        SDL_UnlockSurface(probe);
    }
    SDL_FreeSurface(probe);
    if (!inked) why = "its digits draw nothing";
    probed.emplace(fullPath, why);
    return inked;
}

namespace {
bool gRasterising = true;
} // namespace

void Label::setRasterising(bool on) { gRasterising = on; }

bool TTFText::rasterise(const std::string& text, TextAlign align, float scale) {
    rasterScale = scale;
    pending.reset();
    texture = nullptr;
    textSize = {};
    // Not even the font is opened: no rule reads a label's size, and shaping
    // text was a third of a replay's check.
    if (!gRasterising) return !text.empty();
    const int pixels = std::max(1, static_cast<int>(std::lround(pointSize * scale)));
    TTF_Font* f = font(fontPath, pixels);
    if (!f) return false;

    // Characters the face lacks are left out rather than drawn as boxes.
    std::string shown;
    bool multiline = false;
    for (char32_t cp : utf8::decodeLenient(text)) {
        if (cp == '\n') {
            multiline = true;
            shown.push_back('\n');
        } else if (cp >= 0x20 && TTF_GlyphIsProvided32(f, cp)) {
            utf8::append(shown, cp);
        }
    }
    if (shown.empty()) return false;

    const SDL_Color white{255, 255, 255, 255};
    const int wrap = dimensions.width > 0 ? static_cast<int>(dimensions.width * scale) : 0;
    SDL_Surface* s = nullptr;
    if (multiline || wrap > 0) {
        TTF_SetFontWrappedAlign(f, toWrappedAlign(align));
        s = TTF_RenderUTF8_Blended_Wrapped(f, shown.c_str(), white, static_cast<Uint32>(wrap));
    } else {
        s = TTF_RenderUTF8_Blended(f, shown.c_str(), white);
    }
    if (!s) {
        log::error("label", "cannot render text with " + fontName + ": " + TTF_GetError());
        return false;
    }
    pending.reset(s);
    textSize = {static_cast<float>(s->w) / scale, static_cast<float>(s->h) / scale};
    return true;
}

float TTFText::capitalHeight() const {
    const int pixels = std::max(1, static_cast<int>(std::lround(pointSize)));
    TTF_Font* f = font(fontPath, pixels);
    if (!f) return 0;
    for (Uint32 cp : {Uint32{'H'}, Uint32{'0'}}) {
        int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
        if (TTF_GlyphIsProvided32(f, cp) && TTF_GlyphMetrics32(f, cp, &minx, &maxx, &miny, &maxy, &advance) == 0)
            return static_cast<float>(maxy - miny);
    }
    return 0;
}

void TTFText::upload() {
    // Draws after the first find nothing pending and return here; without a renderer the surface
    // is kept for later.
    if (!pending || !currentRenderer()) return;
    texture = Texture::createFromSurface(pending.get(), "text:" + fontName, rasterScale);
    pending.reset();
}

} // namespace eng
