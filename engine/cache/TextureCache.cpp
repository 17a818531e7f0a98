#include "engine/cache/TextureCache.h"

#include "engine/core/Log.h"
#include "engine/core/MainQueue.h"
#include "engine/core/Files.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>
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
    struct Job {
        std::string path;
        Completion done;
        std::uint64_t sequence = 0; // request order, for held completions
    };

    std::unordered_map<std::string, RefPtr<Texture>> textures; // main thread only
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Job> jobs;
    std::vector<std::thread> workers;
    bool stopping = false;
    // Scripted pacing: loads decoded but not yet handed over, in request order.
    bool hold = false;
    std::size_t decoding = 0; // taken from `jobs`, not yet finished
    std::vector<std::pair<std::uint64_t, std::function<void()>>> held;
    std::uint64_t nextSequence = 0;
    std::condition_variable idle;
    // Completions hold it: after shutdown (or at exit) they are dropped
    // instead of reaching a cache being torn down.
    std::shared_ptr<std::atomic<bool>> open = std::make_shared<std::atomic<bool>>(true);

    void ensureWorkers() {
        if (!workers.empty()) return;
        stopping = false;
        // SDL keeps its error text per thread and frees it only for threads
        // it started itself; a failed decode would leave it behind here.
        for (int i = 0; i < kWorkers; ++i) workers.emplace_back([this] {
            run();
            SDL_TLSCleanup();
        });
    }

    void run() {
        for (;;) {
            Job job;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [this] { return stopping || !jobs.empty(); });
                if (stopping) return;
                job = std::move(jobs.front());
                jobs.pop_front();
                ++decoding;
            }
            Decoded decoded = decode(job.path);
            std::function<void()> completion = [this, token = open, path = std::move(job.path),
                                                done = std::move(job.done), decoded = std::move(decoded)] {
                if (!token->load()) return;
                Texture* texture = finish(path, decoded);
                if (done) done(texture);
            };
            {
                std::lock_guard lock(mutex);
                --decoding;
                if (hold) {
                    held.emplace_back(job.sequence, std::move(completion));
                } else {
                    MainQueue::shared().post(std::move(completion));
                }
            }
            idle.notify_all();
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
        {
            std::lock_guard lock(mutex);
            stopping = true;
            jobs.clear();
            held.clear();
        }
        wake.notify_all();
        for (std::thread& w : workers) w.join();
        workers.clear();
        open->store(false);
        open = std::make_shared<std::atomic<bool>>(true);
    }
};

namespace {
// The cache is a process-wide singleton; its state is made inside the
// cache's constructor and so destroyed after it.
TextureCache::Impl& implStorage() {
    static TextureCache::Impl impl;
    return impl;
}
} // namespace

TextureCache& TextureCache::shared() {
    static TextureCache cache;
    return cache;
}

TextureCache::TextureCache() : impl_(nullptr) {
    // The decoders are set up once here, on the main thread, before the
    // worker uses them; the queue is made first so it outlives the worker.
    IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
    MainQueue::shared();
    impl_ = &implStorage();
    setTextureSource(this);
}

TextureCache::~TextureCache() {
    setTextureSource(nullptr);
    impl_->stop();
    // The renderer may be gone by now; textures know how to let go then.
    impl_->textures.clear();
}

void TextureCache::addImageAsync(const std::string& path, Completion done) {
    if (auto it = impl_->textures.find(path); it != impl_->textures.end()) {
        MainQueue::shared().post([token = impl_->open, texture = it->second, done = std::move(done)] {
            if (token->load() && done) done(texture.get());
        });
        return;
    }
    {
        std::lock_guard lock(impl_->mutex);
        impl_->jobs.push_back({path, std::move(done), impl_->nextSequence++});
        impl_->ensureWorkers();
    }
    impl_->wake.notify_one();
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
    std::lock_guard lock(impl_->mutex);
    return impl_->jobs.size() + impl_->decoding + impl_->held.size();
}

void TextureCache::releaseHeld() {
    std::vector<std::pair<std::uint64_t, std::function<void()>>> ready;
    {
        std::unique_lock lock(impl_->mutex);
        impl_->idle.wait(lock, [this] {
            return impl_->stopping || (impl_->jobs.empty() && impl_->decoding == 0);
        });
        ready.swap(impl_->held);
    }
    // Several decoders finish in any order; hand over in request order.
    std::sort(ready.begin(), ready.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& entry : ready) MainQueue::shared().post(std::move(entry.second));
}

} // namespace eng
