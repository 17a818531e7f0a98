#pragma once
// Textures by key (the load path). Asynchronous loads decode on worker
// threads (SDL2_image) and upload and call back on the main thread in a later
// frame, in the order the decoding finishes. Exactly one completion per request: a file that fails to load calls
// back with null (and logs one line naming it).

#include "engine/core/Current.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureSource.h"

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

namespace eng {

/// Serves sprites and labels (TextureSource) while it exists.
class TextureCache final : public TextureSource {
public:
    /// Made by the engine context; posts its completions to the current main-thread queue.
    TextureCache();
    ~TextureCache() override;
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    /// The engine context's cache.
    static TextureCache& shared();
    using Completion = std::function<void(Texture*)>;
    /// Starts loading `path` (asset path, also the key); an already cached
    /// texture completes in the next drain without reloading.
    void addImageAsync(const std::string& path, Completion done);
    /// Loads synchronously (or returns the cached one); null on failure.
    Texture* addImage(const std::string& path);
    Texture* textureForPath(const std::string& path) override { return addImage(path); }
    [[nodiscard]] Texture* textureForKey(const std::string& key) const;
    void removeTextureForKey(const std::string& key);
    void removeAllTextures();
    /// Stops the workers (at exit); completions not yet run are dropped.
    void shutdown();

    /// Scripted runs: finished loads are held back instead of completing,
    /// so that the frame in which they complete does not depend on the
    /// machine's speed. `releaseHeld` completes them.
    void setHoldCompletions(bool on);
    /// Requests whose completion has not been handed to the main queue yet.
    [[nodiscard]] std::size_t outstanding() const;
    /// Waits until every requested load is decoded, then hands all held
    /// completions to the main queue in the order they were requested.
    void releaseHeld();

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
    Current<TextureSource> serving_{*this};
};

} // namespace eng
