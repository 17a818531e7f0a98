#pragma once
// Textures by key (the load path). Asynchronous loads decode on a worker
// thread (SDL2_image) and upload and call back on the main thread in a later
// frame. Exactly one completion per request: a file that fails to load calls
// back with null (and logs one line naming it).

#include "engine/render/Texture.h"

#include <functional>
#include <string>
#include <unordered_map>

namespace eng {

class TextureCache {
public:
    static TextureCache& shared();
    using Completion = std::function<void(Texture*)>;
    /// Starts loading `path` (asset path, also the key); an already cached
    /// texture completes in the next drain without reloading.
    void addImageAsync(const std::string& path, Completion done);
    /// Loads synchronously (or returns the cached one); null on failure.
    Texture* addImage(const std::string& path);
    [[nodiscard]] Texture* textureForKey(const std::string& key) const;
    void removeTextureForKey(const std::string& key);
    void removeAllTextures();
    /// Stops the worker (at exit).
    void shutdown();

    struct Impl;

private:
    TextureCache();
    ~TextureCache();
    Impl* impl_;
};

} // namespace eng
