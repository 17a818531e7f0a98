#pragma once
// A GPU texture. Images are authored at the content scale factor (2 pixels
// per logical unit); `contentSize()` is in logical units. Uploads are
// filtered linearly and stored with premultiplied alpha when the renderer
// can blend that way (see Renderer::premultipliedAlpha).

#include "engine/core/Math.h"
#include "engine/core/Ref.h"

#include <cstdint>
#include <string>

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;

namespace eng {

/// Pixels per logical unit of every image asset.
inline constexpr float kContentScaleFactor = 2.0f;

class Texture : public Ref {
public:
    /// Uploads `surface` (main thread; the surface stays the caller's).
    /// Null, with a log line, when the upload fails.
    static Texture* createFromSurface(SDL_Surface* surface, std::string key);
    /// Decodes and uploads an image file synchronously (path under the asset root).
    static Texture* createFromFile(const std::string& path);

    [[nodiscard]] int pixelWidth() const { return width_; }
    [[nodiscard]] int pixelHeight() const { return height_; }
    [[nodiscard]] Size contentSize() const {
        return {static_cast<float>(width_) / kContentScaleFactor,
                static_cast<float>(height_) / kContentScaleFactor};
    }
    [[nodiscard]] const std::string& key() const { return key_; }
    [[nodiscard]] SDL_Texture* handle() const { return handle_; }
    bool init() { return handle_ != nullptr; }

protected:
    /// Takes ownership of `handle`, made by the current renderer.
    Texture(SDL_Texture* handle, int w, int h, std::string key);
    ~Texture() override;

private:
    friend class Ref;
    template <class T, class... A> friend T* makeAutoreleased(A&&...);
    SDL_Texture* handle_;
    SDL_Renderer* owner_ = nullptr;
    std::uint64_t ownerGeneration_ = 0;
    int width_, height_;
    std::string key_;
};

} // namespace eng
