#pragma once
// A GPU texture. Each knows how many of its pixels make one logical unit:
// the art comes in a 2x set (2 pixels a unit) and a 1x set, and
// `contentSize()` is in logical units either way, so a sprite is the same
// size whichever set its texture came from. Uploads are filtered linearly
// and stored with premultiplied alpha when the renderer can blend that way
// (see Renderer::premultipliedAlpha).

#include "engine/core/Math.h"
#include "engine/core/Ref.h"

#include <cstddef>
#include <cstdint>
#include <string>

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;

namespace eng {

/// Pixels per logical unit of the 2x art, in which the layout files (atlas
/// property lists, bitmap-font descriptions) give their rectangles for
/// both sets.
inline constexpr float kLayoutScale = 2.0f;

class Texture : public Ref {
public:
    /// Uploads `surface` (main thread; the surface stays the caller's), whose
    /// `pixelsPerUnit` pixels make a logical unit. Null, with a log line,
    /// when the upload fails.
    static Texture* createFromSurface(SDL_Surface* surface, std::string key, float pixelsPerUnit = kLayoutScale);
    /// The surface as uploads want it: RGBA32, premultiplied when
    /// `premultiplied`. Converts in place when it is RGBA32 already (and
    /// returns it), else returns a new surface and frees `surface`. Null,
    /// with `surface` freed, when it cannot convert. Any thread: decoders
    /// call it beside the decoding.
    static SDL_Surface* prepare(SDL_Surface* surface, bool premultiplied);
    /// Uploads a surface made by `prepare` for the current renderer as is
    /// (main thread; the surface stays the caller's).
    static Texture* createFromPrepared(SDL_Surface* prepared, std::string key, float pixelsPerUnit);
    /// Decodes and uploads an image file synchronously (path under the asset root).
    static Texture* createFromFile(const std::string& path);
    /// A texture of that pixel size with no picture: sprites and frames made
    /// from it have their sizes and places, and draw nothing. For running the
    /// game's rules with nothing to show (a replay's check).
    static Texture* createLayoutOnly(int pixelWidth, int pixelHeight, std::string key,
                                     float pixelsPerUnit = kLayoutScale);

    [[nodiscard]] int pixelWidth() const { return width_; }
    [[nodiscard]] int pixelHeight() const { return height_; }
    [[nodiscard]] float pixelsPerUnit() const { return scale_; }
    [[nodiscard]] Size contentSize() const {
        return {static_cast<float>(width_) / scale_, static_cast<float>(height_) / scale_};
    }
    /// Exchanges the images of the two (handle, pixel size, scale), keeping
    /// each one's key: a texture takes over the same picture at another
    /// scale while every sprite and frame that holds it stays as it is.
    /// False, and nothing exchanged, unless both have the same content size.
    bool swapImage(Texture& other);
    /// Frees the GPU image now rather than with the texture (an image swapped
    /// out would otherwise wait for the end of the frame); the texture keeps
    /// its sizes and draws nothing.
    void freeImage();
    /// GPU images held by textures in the process (main thread): a test sees
    /// an image go the moment it is freed.
    [[nodiscard]] static std::size_t imagesHeld();
    [[nodiscard]] const std::string& key() const { return key_; }
    /// Different for every image a texture object ever held in the process
    /// (a new one on upload and on swapImage): a frame drawn from the same
    /// textures with the same serials shows the same picture.
    [[nodiscard]] std::uint64_t imageSerial() const { return serial_; }
    /// Every pixel fully opaque (a photo, a JPEG background): drawn with
    /// full vertex alpha it covers what is under it and needs no blending.
    [[nodiscard]] bool isOpaque() const { return opaque_; }
    [[nodiscard]] SDL_Texture* handle() const { return handle_; }
    bool init() { return handle_ != nullptr || layoutOnly_; }
    [[nodiscard]] bool isLayoutOnly() const { return layoutOnly_; }

protected:
    /// Takes ownership of `handle`, made by the current renderer.
    Texture(SDL_Texture* handle, int w, int h, float pixelsPerUnit, std::string key);
    ~Texture() override;

private:
    friend class Ref;
    template <class T, class... A> friend T* makeAutoreleased(A&&...);
    SDL_Texture* handle_;
    SDL_Renderer* owner_ = nullptr;
    std::uint64_t ownerGeneration_ = 0;
    int width_, height_;
    float scale_;
    std::uint64_t serial_;
    bool opaque_ = false;
    bool layoutOnly_ = false;
    std::string key_;
};

} // namespace eng
