#pragma once
// Textures by key (the load path). Asynchronous loads decode on a worker
// thread (SDL2_image) one image at a time, and each decoded image is
// uploaded on the main thread and freed before the next is decoded, so
// loading never holds more than one decoded image beside the textures.
// Completions run in a later frame, in request order. Exactly one completion
// per request: a file that fails to load calls back with null (and logs one
// line naming it).
//
// Pictures come in two sets: the 2x set at the asset root and the 1x set
// under "1x/" (same file names, half the pixels; a file missing there is
// read from the 2x set, and a file one set holds damaged is read from the
// other, with one log line). The key stays the asset path whichever set a
// texture came from, and its content size in logical units is the same.
// Changing the content scale reloads every cached texture from the other set
// in the background, the largest first, and swaps each in as soon as it is
// uploaded (between frames), freeing the image it replaces. Until the last
// is in, the cache holds both sets (holdsMixedSets), and the director draws
// no frame: the window shows the last whole one.

#include "engine/core/Current.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureSource.h"

#include <cstdint>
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
    /// Caches a layout-only texture (Texture::createLayoutOnly) under `path`
    /// with the image's pixel size, read from the file's header (PNG or
    /// JPEG); no picture is decoded. Null, logged, when the size cannot be read.
    Texture* addLayoutOnly(const std::string& path);
    /// From now on addImage caches layout-only textures instead of decoding.
    void setLayoutOnly(bool on) { layoutOnly_ = on; }
    void removeTextureForKey(const std::string& key);
    void removeAllTextures();
    /// Stops the workers (at exit); completions not yet run are dropped.
    void shutdown();

    /// Pixels per logical unit of the set in use: 1 or 2 (2 until told).
    /// Loads requested from now on read that set.
    [[nodiscard]] float contentScale() const;
    /// Asks for the set of `scale` (below 1.5 the 1x set, else 2x). With
    /// nothing cached it takes effect at once; otherwise every cached
    /// texture is decoded again from that set, the largest first, and each
    /// is swapped in once it is uploaded; contentScale() changes with the
    /// last. Asking again before that starts over toward the newest wish.
    void setContentScale(float scale);
    /// The scale asked for last (contentScale() once a swap is done).
    [[nodiscard]] float wantedContentScale() const;
    /// Some textures hold one set's image and some the other's (a switch
    /// under way has swapped some but not all): a frame drawn now would mix
    /// them. Scripted runs (held completions) swap a whole switch inside
    /// releaseHeld, so between their frames this is never true.
    [[nodiscard]] bool holdsMixedSets() const;

    /// The real-time loop's wait between frames: uploads decoded images as
    /// they come for up to `seconds` (their completions still run at the
    /// start of a frame), so decoding does not wait for the next frame.
    void uploadWhileWaiting(double seconds);

    /// Scripted runs: finished loads are held back instead of completing,
    /// so that the frame in which they complete does not depend on the
    /// machine's speed. `releaseHeld` completes them.
    void setHoldCompletions(bool on);
    /// Images the decoder has decoded so far (a switch's images that a newer
    /// switch made useless before their turn are not decoded).
    [[nodiscard]] std::uint64_t decodedImages() const;
    /// Requests whose completion has not been handed to the main queue yet.
    [[nodiscard]] std::size_t outstanding() const;
    /// Waits until every requested load is decoded and uploaded (uploading on
    /// the spot, and swapping a set switch's images in as they come), then
    /// hands all held completions to the main queue in the order they were
    /// requested.
    void releaseHeld();

    struct Impl;

private:
    bool layoutOnly_ = false;
    std::unique_ptr<Impl> impl_;
    Current<TextureSource> serving_{*this};
};

} // namespace eng
