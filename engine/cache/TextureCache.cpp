#include "engine/cache/TextureCache.h"

#include "engine/core/Current.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/MainQueue.h"
#include "engine/core/WorkerQueue.h"
#include "engine/render/Renderer.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace eng {
namespace {

constexpr const char* kTag = "textures";
// The 1x set mirrors the picture files of the asset root under this folder.
constexpr const char* kOneXFolder = "1x/";

struct SurfaceFree {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceFree>;

struct Decoded {
    SurfacePtr surface; // ready to upload; null when the file could not be read
    float scale = kLayoutScale;
    std::string error;
    std::string fellBack; // the set's file that was damaged, when the other set's was used
};

float setOf(float scale) { return scale < 1.5f ? 1.0f : 2.0f; }

bool premultipliedUploads() {
    const Renderer* r = currentRenderer();
    return r ? r->premultipliedAlpha() : true;
}

std::uint32_t bigEndian(const unsigned char* b) {
    return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) | b[3];
}

/// A PNG cut short or with a chunk that fails its check sum would reach
/// libpng, which writes a line of its own to standard error before failing;
/// it is refused here with the reason instead. A file that is not a PNG
/// passes: its decoder says what is wrong. Reads the file once, 64 KB at a
/// time, on the decoder's thread.
bool pngChunksIntact(const std::string& full, std::string& why) {
    // Only a file can be read twice; anything else goes to the decoder as it is.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(full, ec)) return true;
    std::ifstream in(full, std::ios::binary);
    static constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    unsigned char head[8];
    if (!in.read(reinterpret_cast<char*>(head), 8) || std::memcmp(head, kSignature, 8) != 0) return true;
    std::vector<char> buffer(1 << 16);
    for (;;) {
        unsigned char chunk[8]; // length, type
        if (!in.read(reinterpret_cast<char*>(chunk), 8)) {
            why = "the PNG ends before its last chunk";
            return false;
        }
        std::uint32_t left = bigEndian(chunk);
        Uint32 crc = SDL_crc32(0, chunk + 4, 4);
        while (left > 0) {
            const std::size_t n = std::min<std::size_t>(left, buffer.size());
            if (!in.read(buffer.data(), static_cast<std::streamsize>(n))) {
                why = "the PNG ends inside a chunk";
                return false;
            }
            crc = SDL_crc32(crc, buffer.data(), n);
            left -= static_cast<std::uint32_t>(n);
        }
        unsigned char stored[4];
        if (!in.read(reinterpret_cast<char*>(stored), 4)) {
            why = "the PNG ends inside a chunk";
            return false;
        }
        if (bigEndian(stored) != crc) {
            why = "a PNG chunk fails its check sum";
            return false;
        }
        if (std::memcmp(chunk + 4, "IEND", 4) == 0) return true;
    }
}

/// Files of one set that did not decode, so that a later switch reads the
/// other set's at once and says nothing again.
class DamagedFiles {
public:
    [[nodiscard]] bool contains(const std::string& full) const {
        std::lock_guard lock(mutex_);
        return std::find(files_.begin(), files_.end(), full) != files_.end();
    }
    void add(const std::string& full) {
        std::lock_guard lock(mutex_);
        files_.push_back(full);
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> files_;
};

/// Reads `path` from the set of `scale` and prepares it for upload. A
/// picture the 1x set lacks is read from the 2x set; one that a set holds
/// damaged is read from the other set, which has the same layout.
Decoded decode(const std::string& path, float scale, bool premultiplied, DamagedFiles& damaged) {
    Decoded out;
    struct Candidate {
        std::string full;
        float scale;
    };
    std::vector<Candidate> candidates;
    const std::string twoX = files::assetPath(path);
    std::string oneX = files::assetPath(kOneXFolder + path);
    std::error_code ec;
    if (oneX.empty() || !std::filesystem::is_regular_file(oneX, ec)) oneX.clear();
    if (scale == 1.0f && !oneX.empty()) candidates.push_back({oneX, 1.0f});
    if (!twoX.empty()) candidates.push_back({twoX, kLayoutScale});
    if (scale != 1.0f && !oneX.empty()) candidates.push_back({oneX, 1.0f});
    if (candidates.empty()) {
        out.error = "not a valid asset path";
        return out;
    }
    std::string firstName, firstWhy;
    for (const Candidate& c : candidates) {
        if (damaged.contains(c.full)) continue; // said when it was first read
        std::string why;
        SDL_Surface* raw = pngChunksIntact(c.full, why) ? IMG_Load(c.full.c_str()) : nullptr;
        if (raw) out.surface.reset(Texture::prepare(raw, premultiplied));
        if (out.surface) {
            out.scale = c.scale;
            if (!firstName.empty()) out.fellBack = firstName + " (" + firstWhy + ")";
            return out;
        }
        if (why.empty()) why = raw ? SDL_GetError() : IMG_GetError();
        damaged.add(c.full);
        if (firstName.empty()) {
            firstName = c.scale == 1.0f ? kOneXFolder + path : path;
            firstWhy = why;
            out.error = why;
        } else {
            out.error = firstWhy + ", and the other picture set's: " + why;
        }
    }
    if (out.error.empty()) out.error = "damaged in every picture set";
    return out;
}

} // namespace

struct TextureCache::Impl {
    explicit Impl(MainQueue& mainQueue) : queue(mainQueue) {}

    struct Job {
        std::string path;
        Completion done;
        std::uint64_t sequence = 0; // request order, for held completions
        float scale = kLayoutScale; // the set to read
        bool premultiplied = true;
        std::uint64_t reload = 0; // non-zero: the set switch it belongs to
    };
    struct Ready {
        Job job;
        Decoded decoded;
    };

    MainQueue& queue;
    DamagedFiles damaged; // read by the decoder and by synchronous loads

    // Main thread only.
    std::unordered_map<std::string, RefPtr<Texture>> textures;
    float scale = kLayoutScale;  // the set in use
    float wanted = kLayoutScale; // the set asked for
    // Of the newest set switch; the decoder reads it to skip the images of
    // a switch given up for a newer one (a resize storm across the 1x/2x
    // threshold asks for many).
    std::atomic<std::uint64_t> generation = 0;
    std::size_t reloadsLeft = 0; // of that switch, not yet uploaded
    // Some textures hold the wanted set's image and some the other's: a
    // switch swaps each as it is uploaded, so that the other set's image is
    // freed at once instead of all of them staying until the last is in.
    bool mixed = false;
    // Of the switch under way, the textures not yet swapped. Once the first
    // is swapped no frame is drawn until the last, so their images of the
    // other set are freed then rather than one by one with their swaps.
    std::vector<std::string> pending;
    std::chrono::steady_clock::time_point switchStarted; // for --verbose
    std::chrono::steady_clock::time_point firstSwap;
    std::size_t switchSize = 0;

    // Shared with the decoder.
    std::mutex mutex;
    // The decoder waits for the upload of its image; the main thread for an
    // image or for the decoder to be idle.
    std::condition_variable progress;
    std::size_t requested = 0; // jobs pushed and not yet finished
    std::uint64_t decodedImages = 0;
    bool stopping = false;
    // The one decoded image, waiting for its upload; the next decode starts
    // only once it is uploaded and freed (`uploading` covers that span).
    std::optional<Ready> ready;
    bool uploading = false;
    // Scripted pacing: uploaded loads whose completion is held back.
    bool hold = false;
    std::vector<std::pair<std::uint64_t, std::function<void()>>> held;
    std::uint64_t nextSequence = 0;
    // Completions watch it: after shutdown (or once the cache is gone) they
    // are dropped instead of reaching a cache being torn down.
    RefPtr<Lifetime> lifetime = Lifetime::make();
    // One decoder. SDL keeps its error text per thread and frees it only for
    // threads it started itself; a failed decode would leave it behind.
    WorkerQueue decoder{1, [] { SDL_TLSCleanup(); }};

    void push(Job job) {
        {
            std::lock_guard lock(mutex);
            job.sequence = nextSequence++;
            ++requested;
            stopping = false;
        }
        decoder.push([this, job = std::move(job), alive = WeakPtr<Lifetime>(lifetime.get())](
                         const std::atomic<bool>&) mutable { decodeOne(std::move(job), std::move(alive)); });
    }

    /// Decoder thread: decodes one image, hands it to the main thread and
    /// waits until it is uploaded and freed before taking the next.
    void decodeOne(Job job, WeakPtr<Lifetime> alive) {
        if (superseded(job)) {
            // Its switch would drop the image unseen: neither decoded nor uploaded.
            {
                std::lock_guard lock(mutex);
                if (stopping) return;
                --requested;
            }
            progress.notify_all();
            return;
        }
        Decoded decoded = decode(job.path, job.scale, job.premultiplied, damaged);
        {
            std::lock_guard lock(mutex);
            if (stopping) return;
            ++decodedImages;
            ready = Ready{std::move(job), std::move(decoded)};
        }
        progress.notify_all();
        // Uploads at the start of the next frame, unless the loop's wait
        // between frames has done it already.
        queue.post([this, alive] {
            if (alive) uploadReady(true);
        });
        {
            std::unique_lock lock(mutex);
            progress.wait(lock, [this] { return stopping || (!ready && !uploading); });
            if (stopping) return;
            --requested;
        }
        progress.notify_all();
    }

    /// Main thread: uploads the decoded image, frees it and lets the decoder
    /// go on. Its completion runs now when `runNow`, else at the start of a
    /// frame (held back in scripted runs). False when no image was waiting.
    /// A set switch's image in scripted runs waits for `releaseHeld`, which
    /// uploads and swaps the whole switch between two frames (`releasing`).
    bool uploadReady(bool runNow, bool releasing = false) {
        std::optional<Ready> taken;
        {
            std::lock_guard lock(mutex);
            if (!ready || uploading) return false;
            if (hold && !releasing && ready->job.reload != 0) return false;
            taken = std::move(ready);
            ready.reset();
            uploading = true;
        }
        Job& job = taken->job;
        RefPtr<Texture> texture;
        if (taken->decoded.surface && !superseded(job)) {
            texture = Texture::createFromPrepared(taken->decoded.surface.get(), job.path, taken->decoded.scale);
        } else if (!superseded(job)) {
            log::error(kTag, "cannot load " + job.path + ": " + taken->decoded.error);
        }
        if (!taken->decoded.fellBack.empty())
            log::error(kTag, "damaged: " + taken->decoded.fellBack + "; the other picture set's is used");
        taken->decoded.surface.reset();
        if (job.reload != 0) {
            // Swapped on the spot; the image swapped out goes with `texture`.
            finishReload(job.reload, job.path, texture);
            texture = nullptr;
            {
                std::lock_guard lock(mutex);
                uploading = false;
            }
            progress.notify_all();
            return true;
        }
        std::function<void()> completion = [this, alive = WeakPtr<Lifetime>(lifetime.get()),
                                            path = std::move(job.path), done = std::move(job.done),
                                            asked = job.scale, texture] {
            if (!alive) return;
            Texture* shown = keep(path, texture, asked);
            if (done) done(shown);
        };
        bool heldBack = false;
        {
            std::lock_guard lock(mutex);
            uploading = false;
            if (hold) {
                held.emplace_back(job.sequence, std::move(completion));
                heldBack = true;
            }
        }
        progress.notify_all();
        if (!heldBack) {
            if (runNow) completion();
            else queue.post(std::move(completion));
        }
        return true;
    }

    /// Any thread: the job belongs to a set switch given up since it was asked.
    [[nodiscard]] bool superseded(const Job& job) const { return job.reload != 0 && job.reload != generation; }

    /// Main thread: caches a finished load under its key; a second request
    /// for the same file is served by the first upload.
    /// `asked` is the set it was read for (a damaged file gives the other's).
    Texture* keep(const std::string& path, const RefPtr<Texture>& texture, float asked) {
        if (auto it = textures.find(path); it != textures.end()) return it->second.get();
        if (!texture) return nullptr;
        textures.emplace(path, texture);
        // Requested before the set changed: it joins the switch.
        if (setOf(asked) != wanted) reload({path});
        return texture.get();
    }

    /// Main thread: decodes `paths` again from the wanted set, as part of the
    /// switch in progress or as a new one (with none, a new switch has
    /// nothing to wait for).
    void reload(const std::vector<std::string>& paths) {
        if (reloadsLeft == 0) {
            ++generation;
            pending.clear();
            switchStarted = std::chrono::steady_clock::now();
            firstSwap = {};
            switchSize = 0;
        }
        switchSize += paths.size();
        reloadsLeft += paths.size();
        pending.insert(pending.end(), paths.begin(), paths.end());
        const bool premultiplied = premultipliedUploads();
        for (const std::string& path : paths) push(Job{path, {}, 0, wanted, premultiplied, generation});
    }

    /// Main thread: one image of a set switch is uploaded and takes the
    /// place of the one in use, which is freed with `image`. Until the last
    /// is in, the cache holds both sets (`mixed`), and no frame is drawn.
    void finishReload(std::uint64_t of, const std::string& path, const RefPtr<Texture>& image) {
        if (of != generation) return; // a switch given up for a newer one
        std::erase(pending, path);
        if (image) {
            auto it = textures.find(path);
            if (it == textures.end()) {
                // removed meanwhile
            } else if (it->second->swapImage(*image)) {
                image->freeImage(); // the other set's, now swapped out
                if (!mixed) {
                    mixed = true;
                    firstSwap = std::chrono::steady_clock::now();
                    for (const std::string& waiting : pending)
                        if (auto w = textures.find(waiting); w != textures.end()) w->second->freeImage();
                }
            } else {
                log::error(kTag, "the other set's " + path + " has another size; kept the one in use");
            }
        }
        if (--reloadsLeft > 0) return;
        mixed = false;
        scale = wanted;
        if (log::isVerbose()) {
            using ms = std::chrono::milliseconds;
            const auto now = std::chrono::steady_clock::now();
            const auto still = firstSwap == std::chrono::steady_clock::time_point{}
                                   ? ms{0}
                                   : std::chrono::duration_cast<ms>(now - firstSwap);
            log::verbose(kTag, "the " + std::string(scale == 1.0f ? "1x" : "2x") +
                                   " set swapped in: " + std::to_string(switchSize) + " pictures in " +
                                   std::to_string(std::chrono::duration_cast<ms>(now - switchStarted).count()) +
                                   " ms, no frame drawn for the last " + std::to_string(still.count()) + " ms");
        }
    }

    void stop() {
        {
            std::lock_guard lock(mutex);
            stopping = true;
            ready.reset();
            held.clear();
        }
        progress.notify_all();
        decoder.stop();
        {
            std::lock_guard lock(mutex);
            ready.reset();
            uploading = false;
            requested = 0;
        }
        lifetime = Lifetime::make();
        reloadsLeft = 0;
        pending.clear();
        // A switch cut short before its first swap leaves the set in use as
        // it was; one cut short later stays mixed until setContentScale
        // asks again and makes it whole.
        if (!mixed) wanted = scale;
    }
};

TextureCache& TextureCache::shared() { return Current<TextureCache>::require("the texture cache"); }

TextureCache::TextureCache() {
    // The decoders are set up once here, on the main thread, before the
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
        impl_->queue.post(
            [alive = WeakPtr<Lifetime>(impl_->lifetime.get()), texture = it->second, done = std::move(done)] {
                if (alive && done) done(texture.get());
            });
        return;
    }
    impl_->push(Impl::Job{path, std::move(done), 0, impl_->wanted, premultipliedUploads(), 0});
}

Texture* TextureCache::addImage(const std::string& path) {
    if (Texture* cached = textureForKey(path)) return cached;
    if (layoutOnly_) return addLayoutOnly(path);
    Decoded decoded = decode(path, impl_->wanted, premultipliedUploads(), impl_->damaged);
    if (!decoded.surface) {
        log::error(kTag, "cannot load " + path + ": " + decoded.error);
        return nullptr;
    }
    if (!decoded.fellBack.empty())
        log::error(kTag, "damaged: " + decoded.fellBack + "; the other picture set's is used");
    RefPtr<Texture> texture(Texture::createFromPrepared(decoded.surface.get(), path, decoded.scale));
    return impl_->keep(path, texture, impl_->wanted);
}

namespace {

// The pixel size in an image file's header: a PNG's IHDR, or the first
// start-of-frame marker of a JPEG. Nothing else of the file is read.
std::optional<std::pair<int, int>> headerSize(const std::string& full) {
    std::ifstream in(full, std::ios::binary);
    if (!in) return std::nullopt;
    auto u8 = [&]() -> int {
        const int c = in.get();
        return c == EOF ? -1 : c;
    };
    auto u16 = [&] {
        const int hi = u8(), lo = u8();
        return hi < 0 || lo < 0 ? -1 : hi << 8 | lo;
    };
    unsigned char head[24] = {};
    in.read(reinterpret_cast<char*>(head), 2);
    if (!in) return std::nullopt;
    if (head[0] == 0x89 && head[1] == 'P') {
        in.read(reinterpret_cast<char*>(head + 2), 22);
        if (!in || std::memcmp(head + 12, "IHDR", 4) != 0) return std::nullopt;
        auto be32 = [&](int at) { return head[at] << 24 | head[at + 1] << 16 | head[at + 2] << 8 | head[at + 3]; };
        return std::pair{be32(16), be32(20)};
    }
    if (head[0] != 0xff || head[1] != 0xd8) return std::nullopt;
    // Segment by segment until a start of frame (C0 to CF but C4, C8, CC).
    for (int segments = 0; segments < 4096; ++segments) {
        int marker = u8();
        while (marker == 0xff) marker = u8();
        if (marker < 0) return std::nullopt;
        const int length = u16();
        if (length < 2) return std::nullopt;
        if (marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc) {
            u8(); // precision
            const int h = u16(), w = u16();
            if (w <= 0 || h <= 0) return std::nullopt;
            return std::pair{w, h};
        }
        in.seekg(length - 2, std::ios::cur);
        if (!in) return std::nullopt;
        if (u8() != 0xff) return std::nullopt;
        in.seekg(-1, std::ios::cur);
    }
    return std::nullopt;
}

} // namespace

Texture* TextureCache::addLayoutOnly(const std::string& path) {
    if (Texture* cached = textureForKey(path)) return cached;
    const std::string full = files::assetPath(path);
    const auto size = full.empty() ? std::nullopt : headerSize(full);
    if (!size) {
        log::error(kTag, "cannot read the size of " + path);
        return nullptr;
    }
    RefPtr<Texture> texture(Texture::createLayoutOnly(size->first, size->second, path));
    return impl_->keep(path, texture, impl_->wanted);
}

Texture* TextureCache::textureForKey(const std::string& key) const {
    const auto it = impl_->textures.find(key);
    return it == impl_->textures.end() ? nullptr : it->second.get();
}

void TextureCache::removeTextureForKey(const std::string& key) { impl_->textures.erase(key); }

void TextureCache::removeAllTextures() { impl_->textures.clear(); }

void TextureCache::shutdown() { impl_->stop(); }

float TextureCache::contentScale() const { return impl_->scale; }

float TextureCache::wantedContentScale() const { return impl_->wanted; }

void TextureCache::setContentScale(float scale) {
    Impl& m = *impl_;
    const float want = setOf(scale);
    const bool cutShort = m.mixed && m.reloadsLeft == 0; // by shutdown
    if (want == m.wanted && !cutShort) return;
    m.wanted = want;
    std::vector<std::pair<std::size_t, std::string>> paths; // pixels, key
    // Of the other set, or freed by a switch given up before their turn.
    for (const auto& [key, texture] : m.textures)
        if (setOf(texture->pixelsPerUnit()) != want || (!texture->handle() && !texture->isLayoutOnly()))
            paths.emplace_back(static_cast<std::size_t>(texture->pixelWidth()) *
                                   static_cast<std::size_t>(texture->pixelHeight()),
                               key);
    // The largest first: each is decoded beside what the switch has swapped
    // so far, so the peak comes with the last and smallest. Ties by key, the
    // same order on every run: scripted runs swap in the same frame.
    std::sort(paths.begin(), paths.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    std::vector<std::string> keys;
    keys.reserve(paths.size());
    for (auto& entry : paths) keys.push_back(std::move(entry.second));
    // A new switch: an earlier one's images not yet uploaded are dropped;
    // those it swapped in already are reloaded if they are of the other set.
    m.reloadsLeft = 0;
    m.reload(keys);
    if (keys.empty()) {
        m.mixed = false;
        m.scale = want;
    }
}

bool TextureCache::holdsMixedSets() const { return impl_->mixed; }

void TextureCache::uploadWhileWaiting(double seconds) {
    const auto deadline =
        std::chrono::steady_clock::now() +
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
    for (;;) {
        {
            std::unique_lock lock(impl_->mutex);
            const bool woke = impl_->progress.wait_until(lock, deadline, [this] {
                return impl_->stopping ||
                       (impl_->ready && !impl_->uploading && !(impl_->hold && impl_->ready->job.reload != 0));
            });
            if (!woke || impl_->stopping) return;
        }
        impl_->uploadReady(false);
    }
}

std::uint64_t TextureCache::decodedImages() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->decodedImages;
}

void TextureCache::setHoldCompletions(bool on) {
    std::lock_guard lock(impl_->mutex);
    impl_->hold = on;
}

std::size_t TextureCache::outstanding() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->requested + impl_->held.size();
}

void TextureCache::releaseHeld() {
    for (;;) {
        {
            std::unique_lock lock(impl_->mutex);
            impl_->progress.wait(lock, [this] {
                const bool idle = impl_->requested == 0;
                return impl_->stopping || idle || (impl_->ready && !impl_->uploading);
            });
            if (impl_->stopping || !impl_->ready) break;
        }
        impl_->uploadReady(false, true);
    }
    std::vector<std::pair<std::uint64_t, std::function<void()>>> ready;
    {
        std::lock_guard lock(impl_->mutex);
        ready.swap(impl_->held);
    }
    std::sort(ready.begin(), ready.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& entry : ready) impl_->queue.post(std::move(entry.second));
}

} // namespace eng
