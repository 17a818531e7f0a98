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

std::uint64_t gNextSerial = 1; // main thread only, as every upload
std::size_t gImagesHeld = 0;   // main thread only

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

// True when every pixel of an RGBA32 surface is fully opaque.
bool allOpaque(SDL_Surface* s) {
    SDL_LockSurface(s);
    bool opaque = true;
    for (int y = 0; y < s->h && opaque; ++y) {
        const auto* row = static_cast<const std::uint8_t*>(s->pixels) + static_cast<std::ptrdiff_t>(y) * s->pitch;
        for (int x = 0; x < s->w; ++x) {
            if (row[static_cast<std::ptrdiff_t>(x) * 4 + 3] != 255) {
                opaque = false;
                break;
            }
        }
    }
    SDL_UnlockSurface(s);
    return opaque;
}

// The renderer an upload of `image` as `key` goes to; null, logged, when
// there is no renderer to take it or no image to give.
Renderer* uploadTarget(const std::string& key, const SDL_Surface* image) {
    Renderer* renderer = currentRenderer();
    if (!renderer || !renderer->sdl()) {
        log::error("texture", "cannot upload " + key + ": no renderer");
        return nullptr;
    }
    if (!image) {
        log::error("texture", "cannot upload " + key + ": no image");
        return nullptr;
    }
    return renderer;
}

} // namespace

Texture::Texture(SDL_Texture* handle, int w, int h, float pixelsPerUnit, std::string key)
    : handle_(handle), width_(w), height_(h), scale_(pixelsPerUnit > 0 ? pixelsPerUnit : kLayoutScale),
      serial_(gNextSerial++), key_(std::move(key)) {
    if (handle_) ++gImagesHeld;
    if (Renderer* r = currentRenderer(); r && r->sdl()) {
        owner_ = r->sdl();
        ownerGeneration_ = registry::generationOf(owner_);
    }
}

Texture* Texture::createLayoutOnly(int pixelWidth, int pixelHeight, std::string key, float pixelsPerUnit) {
    auto* t = new (std::nothrow) Texture(nullptr, pixelWidth, pixelHeight, pixelsPerUnit, std::move(key));
    if (!t) return nullptr;
    t->layoutOnly_ = true;
    t->autorelease();
    return t;
}

Texture::~Texture() { freeImage(); }

void Texture::freeImage() {
    if (!handle_) return;
    // A renderer frees its textures when it goes; freeing again would crash.
    if (registry::isLive(owner_, ownerGeneration_)) SDL_DestroyTexture(handle_);
    handle_ = nullptr;
    --gImagesHeld;
}

std::size_t Texture::imagesHeld() { return gImagesHeld; }

SDL_Surface* Texture::prepare(SDL_Surface* surface, bool premultiplied) {
    if (!surface) return nullptr;
    // RGBA32 is R, G, B, A in memory order whatever the endianness. A PNG
    // with alpha decodes to it already: converting would hold a second copy.
    SDL_Surface* rgba = surface;
    if (surface->format->format != SDL_PIXELFORMAT_RGBA32) {
        rgba = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(surface);
        if (!rgba) return nullptr;
    }
    if (premultiplied) premultiply(rgba);
    return rgba;
}

Texture* Texture::createFromPrepared(SDL_Surface* prepared, std::string key, float pixelsPerUnit) {
    Renderer* renderer = uploadTarget(key, prepared);
    if (!renderer) return nullptr;
    SDL_Texture* handle = SDL_CreateTexture(renderer->sdl(), SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                                            prepared->w, prepared->h);
    if (handle && SDL_UpdateTexture(handle, nullptr, prepared->pixels, prepared->pitch) != 0) {
        SDL_DestroyTexture(handle);
        handle = nullptr;
    }
    if (!handle) {
        log::error("texture", "cannot upload " + key + ": " + SDL_GetError());
        return nullptr;
    }
    SDL_SetTextureScaleMode(handle, SDL_ScaleModeLinear);
    SDL_SetTextureBlendMode(handle, static_cast<SDL_BlendMode>(renderer->blendMode()));
    Texture* texture = makeAutoreleased<Texture>(handle, prepared->w, prepared->h, pixelsPerUnit, std::move(key));
    if (!texture) {
        SDL_DestroyTexture(handle);
        return nullptr;
    }
    texture->opaque_ = allOpaque(prepared);
    return texture;
}

Texture* Texture::createFromSurface(SDL_Surface* surface, std::string key, float pixelsPerUnit) {
    Renderer* renderer = uploadTarget(key, surface);
    if (!renderer) return nullptr;
    // A copy, since the surface stays the caller's.
    SDL_Surface* rgba =
        prepare(SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0), renderer->premultipliedAlpha());
    if (!rgba) {
        log::error("texture", "cannot convert " + key + ": " + SDL_GetError());
        return nullptr;
    }
    Texture* texture = createFromPrepared(rgba, std::move(key), pixelsPerUnit);
    SDL_FreeSurface(rgba);
    return texture;
}

bool Texture::swapImage(Texture& other) {
    if (other.contentSize() != contentSize()) return false;
    std::swap(handle_, other.handle_);
    std::swap(owner_, other.owner_);
    std::swap(ownerGeneration_, other.ownerGeneration_);
    std::swap(width_, other.width_);
    std::swap(height_, other.height_);
    std::swap(scale_, other.scale_);
    std::swap(opaque_, other.opaque_);
    serial_ = gNextSerial++;
    other.serial_ = gNextSerial++;
    return true;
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
