#include "engine/cache/TextureCache.h"

#include "engine/core/Current.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/MainQueue.h"
#include "engine/core/WorkerQueue.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace eng {
namespace {

constexpr const char* kTag = "textures";
// Big atlases take tens of milliseconds each to decode; a few decoders side
// by side keep the loading screen short. Completions come in finishing
// order, which callers must not depend on anyway.
constexpr int kWorkers = 3;

using SurfacePtr = std::shared_ptr<SDL_Surface>;

struct Decoded {
    SurfacePtr surface; // null when the file could not be read
    std::string error;
};

Decoded decode(const std::string& path) {
    const std::string full = files::assetPath(path);
    if (full.empty()) return {nullptr, "not a valid asset path"};
    SDL_Surface* raw = IMG_Load(full.c_str());
    if (!raw) return {nullptr, IMG_GetError()};
    return {SurfacePtr(raw, SDL_FreeSurface), {}};
}

} // namespace

struct TextureCache::Impl {
    explicit Impl(MainQueue& mainQueue) : queue(mainQueue) {}

    MainQueue& queue;
    std::unordered_map<std::string, RefPtr<Texture>> textures; // main thread only
    // SDL keeps its error text per thread and frees it only for threads it
    // started itself; a failed decode would leave it behind on a worker.
    WorkerQueue decoders{kWorkers, [] { SDL_TLSCleanup(); }};
    mutable std::mutex mutex; // guards the held completions
    // Scripted pacing: loads decoded but not yet handed over, in request order.
    bool hold = false;
    std::vector<std::pair<std::uint64_t, std::function<void()>>> held;
    std::uint64_t nextSequence = 0;
    // Completions watch it: after shutdown (or once the cache is gone) they
    // are dropped instead of reaching a cache being torn down.
    RefPtr<Lifetime> lifetime = Lifetime::make();

    /// Worker thread: decodes, then hands the completion over (or holds it).
    void decodeJob(const std::string& path, Completion done, std::uint64_t sequence, WeakPtr<Lifetime> alive) {
        Decoded decoded = decode(path);
        std::function<void()> completion = [this, alive, path, done = std::move(done),
                                            decoded = std::move(decoded)] {
            if (!alive) return;
            Texture* texture = finish(path, decoded);
            if (done) done(texture);
        };
        std::lock_guard lock(mutex);
        if (hold) {
            held.emplace_back(sequence, std::move(completion));
        } else {
            queue.post(std::move(completion));
        }
    }

    /// Main thread: the upload of a decoded image, or the log line of a failure.
    Texture* finish(const std::string& path, const Decoded& decoded) {
        if (!decoded.surface) {
            log::error(kTag, "cannot load " + path + ": " + decoded.error);
            return nullptr;
        }
        // Two requests for one file: the first upload serves both.
        if (auto it = textures.find(path); it != textures.end()) return it->second.get();
        Texture* texture = Texture::createFromSurface(decoded.surface.get(), path);
        if (texture) textures.emplace(path, texture);
        return texture;
    }

    void stop() {
        decoders.stop();
        {
            std::lock_guard lock(mutex);
            held.clear();
        }
        lifetime = Lifetime::make();
    }
};

TextureCache& TextureCache::shared() { return Current<TextureCache>::require("the texture cache"); }

TextureCache::TextureCache() {
    // The decoders are set up once here, on the main thread, before a
    // worker uses them.
    IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
    impl_ = std::make_unique<Impl>(MainQueue::shared());
}

TextureCache::~TextureCache() {
    impl_->stop();
    // The renderer may be gone by now; textures know how to let go then.
    impl_->textures.clear();
}

void TextureCache::addImageAsync(const std::string& path, Completion done) {
    if (auto it = impl_->textures.find(path); it != impl_->textures.end()) {
        impl_->queue.post([alive = WeakPtr<Lifetime>(impl_->lifetime.get()), texture = it->second,
                           done = std::move(done)] {
            if (alive && done) done(texture.get());
        });
        return;
    }
    const std::uint64_t sequence = impl_->nextSequence++;
    impl_->decoders.push([impl = impl_.get(), path, done = std::move(done), sequence,
                          alive = WeakPtr<Lifetime>(impl_->lifetime.get())](const std::atomic<bool>&) mutable {
        impl->decodeJob(path, std::move(done), sequence, std::move(alive));
    });
}

Texture* TextureCache::addImage(const std::string& path) {
    if (Texture* cached = textureForKey(path)) return cached;
    return impl_->finish(path, decode(path));
}

Texture* TextureCache::textureForKey(const std::string& key) const {
    const auto it = impl_->textures.find(key);
    return it == impl_->textures.end() ? nullptr : it->second.get();
}

void TextureCache::removeTextureForKey(const std::string& key) { impl_->textures.erase(key); }

void TextureCache::removeAllTextures() { impl_->textures.clear(); }

void TextureCache::shutdown() { impl_->stop(); }

void TextureCache::setHoldCompletions(bool on) {
    std::lock_guard lock(impl_->mutex);
    impl_->hold = on;
}

std::size_t TextureCache::outstanding() const {
    // A decode is held before it stops counting as pending, so reading in
    // this order counts one that finishes in between twice at worst, never
    // not at all.
    const std::size_t pending = impl_->decoders.pending();
    std::lock_guard lock(impl_->mutex);
    return pending + impl_->held.size();
}

void TextureCache::releaseHeld() {
    impl_->decoders.waitIdle();
    std::vector<std::pair<std::uint64_t, std::function<void()>>> ready;
    {
        std::lock_guard lock(impl_->mutex);
        ready.swap(impl_->held);
    }
    // Several decoders finish in any order; hand over in request order.
    std::sort(ready.begin(), ready.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& entry : ready) impl_->queue.post(std::move(entry.second));
}

} // namespace eng
