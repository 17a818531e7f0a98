#include "engine/render/Texture.h"

#include "engine/core/Log.h"
#include "engine/core/Files.h"
#include "engine/render/Renderer.h"
#include "engine/render/RendererRegistry.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstdint>

namespace eng {

namespace {

// Multiplies colour by alpha in place, so that linear filtering does not
// bleed the colour of transparent texels into the edges of a scaled sprite.
void premultiply(SDL_Surface* s) {
    SDL_LockSurface(s);
    for (int y = 0; y < s->h; ++y) {
        auto* row = static_cast<std::uint8_t*>(s->pixels) + static_cast<std::ptrdiff_t>(y) * s->pitch;
        for (int x = 0; x < s->w; ++x) {
            std::uint8_t* p = row + static_cast<std::ptrdiff_t>(x) * 4;
            const unsigned a = p[3];
            if (a == 255) continue;
            p[0] = static_cast<std::uint8_t>((p[0] * a + 127) / 255);
            p[1] = static_cast<std::uint8_t>((p[1] * a + 127) / 255);
            p[2] = static_cast<std::uint8_t>((p[2] * a + 127) / 255);
        }
    }
    SDL_UnlockSurface(s);
}

} // namespace

Texture::Texture(SDL_Texture* handle, int w, int h, std::string key)
    : handle_(handle), width_(w), height_(h), key_(std::move(key)) {
    if (Renderer* r = currentRenderer(); r && r->sdl()) {
        owner_ = r->sdl();
        ownerGeneration_ = registry::generationOf(owner_);
    }
}

Texture::~Texture() {
    // A renderer frees its textures when it goes; freeing again would crash.
    if (handle_ && registry::isLive(owner_, ownerGeneration_)) SDL_DestroyTexture(handle_);
}

Texture* Texture::createFromSurface(SDL_Surface* surface, std::string key) {
    Renderer* renderer = currentRenderer();
    if (!renderer || !renderer->sdl()) {
        log::error("texture", "cannot upload " + key + ": no renderer");
        return nullptr;
    }
    if (!surface) {
        log::error("texture", "cannot upload " + key + ": no image");
        return nullptr;
    }
    // RGBA32 is R, G, B, A in memory order whatever the endianness.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
    if (!rgba) {
        log::error("texture", "cannot convert " + key + ": " + SDL_GetError());
        return nullptr;
    }
    if (renderer->premultipliedAlpha()) premultiply(rgba);
    SDL_Texture* handle = SDL_CreateTextureFromSurface(renderer->sdl(), rgba);
    const int w = rgba->w, h = rgba->h;
    SDL_FreeSurface(rgba);
    if (!handle) {
        log::error("texture", "cannot upload " + key + ": " + SDL_GetError());
        return nullptr;
    }
    SDL_SetTextureScaleMode(handle, SDL_ScaleModeLinear);
    SDL_SetTextureBlendMode(handle, static_cast<SDL_BlendMode>(renderer->blendMode()));
    Texture* texture = makeAutoreleased<Texture>(handle, w, h, std::move(key));
    if (!texture) SDL_DestroyTexture(handle);
    return texture;
}

Texture* Texture::createFromFile(const std::string& path) {
    const std::string full = files::assetPath(path);
    if (full.empty()) {
        log::error("texture", "refused image path " + path);
        return nullptr;
    }
    SDL_Surface* surface = IMG_Load(full.c_str());
    if (!surface) {
        log::error("texture", "cannot read image " + path + ": " + IMG_GetError());
        return nullptr;
    }
    Texture* texture = createFromSurface(surface, path);
    SDL_FreeSurface(surface);
    return texture;
}

} // namespace eng
