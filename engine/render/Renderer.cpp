#include "engine/render/Renderer.h"

#include "engine/render/RendererRegistry.h"
#include "engine/render/Texture.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace eng {

namespace {
SDL_Color premultipliedColor(Color4B c) {
    const unsigned a = c.a;
    return SDL_Color{static_cast<Uint8>((c.r * a + 127) / 255), static_cast<Uint8>((c.g * a + 127) / 255),
                     static_cast<Uint8>((c.b * a + 127) / 255), c.a};
}
} // namespace

struct Renderer::Impl {
    SDL_Renderer* sdl = nullptr;
    Size logical{1280, 768};
    Rect viewport{0, 0, 1280, 768};
    float scale = 1;
    std::vector<SDL_Vertex> vertices;
    std::vector<int> indices;
    // Retained so that a texture replaced mid-frame (a label re-rasterised)
    // stays alive until its quads have been sent.
    RefPtr<Texture> batchTexture;
    bool batchOpen = false;
    bool premultiplied = true;
    SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
    std::size_t callsThisFrame = 0;
    bool frameOpen = false;
    std::size_t callsLastFrame = 0;
    std::size_t quadsThisFrame = 0;
    std::size_t quadsLastFrame = 0;
    std::function<void(const BatchView&)> observer;

    // The batches of the frame being drawn and of the one before, kept until
    // the frame ends to see whether anything changed.
    struct Batch {
        RefPtr<Texture> texture;
        std::uint64_t serial = 0;
        int firstVertex = 0, vertexCount = 0;
        int firstIndex = 0, indexCount = 0;
    };
    struct Frame {
        std::vector<Batch> batches;
        std::vector<SDL_Vertex> vertices;
        std::vector<int> indices; // relative to each batch's first vertex
        SDL_Rect clip{0, 0, 0, 0};
        void clear() {
            batches.clear();
            vertices.clear();
            indices.clear();
        }
    };
    Frame frame, previous;
    bool previousValid = false;
    bool lastDrawn = true;
    std::vector<SDL_Rect> damageRects; // kept to reuse their storage
    std::vector<SDL_Rect> batchRects;
    std::size_t drawnLastFrame = 0; // pixels the last frame cleared and drew

    [[nodiscard]] SDL_FPoint toPixels(Vec2 p) const {
        // Logical y grows upward; SDL's pixels grow downward.
        return {viewport.origin.x + p.x * scale, viewport.origin.y + (logical.height - p.y) * scale};
    }

    [[nodiscard]] SDL_Rect clipRect() const {
        return {static_cast<int>(std::lround(viewport.origin.x)), static_cast<int>(std::lround(viewport.origin.y)),
                static_cast<int>(std::lround(viewport.size.width)),
                static_cast<int>(std::lround(viewport.size.height))};
    }

    void send(Texture* texture, const SDL_Vertex* v, int nv, const int* i, int ni) const {
        if (!sdl) return;
        SDL_Texture* handle = texture ? texture->handle() : nullptr;
        // A texture whose image is gone (its picture failed to load again in
        // a set switch) draws nothing rather than a solid quad.
        if (texture && !handle) return;
        if (!handle) SDL_SetRenderDrawBlendMode(sdl, blend);
        if (handle && texture->isOpaque()) {
            // An opaque picture drawn at full alpha replaces what is under
            // it: the rasteriser need not read the target and blend (the
            // full-screen background every frame).
            bool full = true;
            for (int k = 0; k < nv && full; ++k) full = v[k].color.a == 255;
            SDL_SetTextureBlendMode(handle, full ? SDL_BLENDMODE_NONE : blend);
        }
        SDL_RenderGeometry(sdl, handle, v, nv, i, ni);
    }

    [[nodiscard]] static bool sameBytes(const void* a, const void* b, std::size_t n) {
        return n == 0 || std::memcmp(a, b, n) == 0;
    }

    // The pixels a quad can touch (four vertices from `v`), a pixel wider
    // each side for filtering at its edges.
    [[nodiscard]] static SDL_Rect quadBounds(const SDL_Vertex* v) {
        float x0 = v[0].position.x, x1 = x0, y0 = v[0].position.y, y1 = y0;
        for (int k = 1; k < 4; ++k) {
            x0 = std::min(x0, v[k].position.x);
            x1 = std::max(x1, v[k].position.x);
            y0 = std::min(y0, v[k].position.y);
            y1 = std::max(y1, v[k].position.y);
        }
        const int left = static_cast<int>(std::floor(x0)) - 1;
        const int top = static_cast<int>(std::floor(y0)) - 1;
        return {left, top, static_cast<int>(std::ceil(x1)) + 1 - left, static_cast<int>(std::ceil(y1)) + 1 - top};
    }

    [[nodiscard]] static SDL_Rect batchBounds(const Frame& f, const Batch& b) {
        SDL_Rect all{0, 0, 0, 0};
        for (int q = 0; q + 4 <= b.vertexCount; q += 4) {
            const SDL_Rect r = quadBounds(f.vertices.data() + b.firstVertex + q);
            if (SDL_RectEmpty(&all)) all = r;
            else SDL_UnionRect(&all, &r, &all);
        }
        return all;
    }

    // Adds `r` (clipped to the frame) to a list of disjoint rectangles,
    // merging it with every one it overlaps.
    void addDamage(std::vector<SDL_Rect>& rects, SDL_Rect r) const {
        if (!SDL_IntersectRect(&r, &frame.clip, &r)) return;
        for (std::size_t i = 0; i < rects.size();) {
            if (SDL_HasIntersection(&rects[i], &r)) {
                SDL_UnionRect(&rects[i], &r, &r);
                rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(i));
                i = 0;
            } else {
                ++i;
            }
        }
        rects.push_back(r);
    }

    // How this frame differs from the one the target holds.
    enum class Change {
        None,   // the same picture: nothing to send
        Partly, // only in `damageRects` (disjoint)
        Whole,  // no frame held, quads came, went or changed order, or most of it changed
    };

    [[nodiscard]] Change compare() {
        damageRects.clear();
        if (!previousValid) return Change::Whole;
        const Frame& a = frame;
        const Frame& b = previous;
        if (a.batches.size() != b.batches.size() || a.vertices.size() != b.vertices.size() ||
            a.indices.size() != b.indices.size() || !SDL_RectEquals(&a.clip, &b.clip) ||
            !sameBytes(a.indices.data(), b.indices.data(), a.indices.size() * sizeof(int)))
            return Change::Whole;
        bool differs = false;
        for (std::size_t i = 0; i < a.batches.size(); ++i) {
            const Batch& x = a.batches[i];
            const Batch& y = b.batches[i];
            if (x.vertexCount != y.vertexCount || x.indexCount != y.indexCount) return Change::Whole;
            if (x.texture.get() != y.texture.get() || x.serial != y.serial) {
                // Another picture under the same quads: all of them change.
                differs = true;
                addDamage(damageRects, batchBounds(a, x));
                addDamage(damageRects, batchBounds(b, y));
                continue;
            }
            for (int q = 0; q + 4 <= x.vertexCount; q += 4) {
                const SDL_Vertex* now = a.vertices.data() + x.firstVertex + q;
                const SDL_Vertex* before = b.vertices.data() + y.firstVertex + q;
                if (sameBytes(now, before, 4 * sizeof(SDL_Vertex))) continue;
                differs = true;
                addDamage(damageRects, quadBounds(now));
                addDamage(damageRects, quadBounds(before));
            }
            if (damageRects.size() > kMostDamageRects) return Change::Whole;
        }
        if (!differs) return Change::None;
        long long area = 0;
        for (const SDL_Rect& r : damageRects) area += static_cast<long long>(r.w) * r.h;
        return area * 10 < static_cast<long long>(a.clip.w) * a.clip.h * 7 ? Change::Partly : Change::Whole;
    }

    static constexpr std::size_t kMostDamageRects = 16;

    void submitFrame(Change change) {
        drawnLastFrame = 0;
        if (!sdl) return;
        if (change == Change::Partly) {
            submitDamage();
            return;
        }
        SDL_RenderSetClipRect(sdl, nullptr);
        SDL_SetRenderDrawColor(sdl, 0, 0, 0, 255);
        SDL_RenderClear(sdl);
        // The bands stay black: nothing of the game is drawn outside the fit,
        // even a dialog that starts above the screen.
        SDL_RenderSetClipRect(sdl, &frame.clip);
        for (const Batch& b : frame.batches)
            send(b.texture.get(), frame.vertices.data() + b.firstVertex, b.vertexCount,
                 frame.indices.data() + b.firstIndex, b.indexCount);
        SDL_RenderSetClipRect(sdl, nullptr);
        drawnLastFrame = static_cast<std::size_t>(frame.clip.w) * static_cast<std::size_t>(frame.clip.h);
    }

    // The target holds the frame before: only the rectangles where this one
    // differs are cleared and drawn again, every batch over them in order,
    // so each pixel ends as a whole redraw would leave it. A frame where the
    // board stands still and the clouds drift fills a fraction of the screen.
    void submitDamage() {
        batchRects.clear();
        for (const Batch& b : frame.batches) batchRects.push_back(batchBounds(frame, b));
        for (const SDL_Rect& r : damageRects) {
            SDL_RenderSetClipRect(sdl, &r);
            SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_NONE);
            SDL_SetRenderDrawColor(sdl, 0, 0, 0, 255);
            SDL_RenderFillRect(sdl, &r);
            SDL_SetRenderDrawBlendMode(sdl, blend);
            for (std::size_t i = 0; i < frame.batches.size(); ++i) {
                if (!SDL_HasIntersection(&batchRects[i], &r)) continue;
                const Batch& b = frame.batches[i];
                send(b.texture.get(), frame.vertices.data() + b.firstVertex, b.vertexCount,
                     frame.indices.data() + b.firstIndex, b.indexCount);
            }
            drawnLastFrame += static_cast<std::size_t>(r.w) * static_cast<std::size_t>(r.h);
        }
        SDL_RenderSetClipRect(sdl, nullptr);
    }
};

Renderer::Renderer(SDL_Renderer* sdl) : impl_(std::make_unique<Impl>()) {
    impl_->sdl = sdl;
    if (sdl) {
        registry::add(sdl);
        const SDL_BlendMode pm = SDL_ComposeCustomBlendMode(
            SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD, SDL_BLENDFACTOR_ONE,
            SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
        impl_->premultiplied = SDL_SetRenderDrawBlendMode(sdl, pm) == 0;
        impl_->blend = impl_->premultiplied ? pm : SDL_BLENDMODE_BLEND;
        SDL_SetRenderDrawBlendMode(sdl, impl_->blend);
    }
    impl_->vertices.reserve(4096);
    impl_->indices.reserve(6144);
    for (Impl::Frame* f : {&impl_->frame, &impl_->previous}) {
        f->vertices.reserve(4096);
        f->indices.reserve(6144);
        f->batches.reserve(64);
    }
}

Renderer::~Renderer() {
    if (impl_->sdl) registry::remove(impl_->sdl);
}

void Renderer::setViewport(Size logical, Rect pixelViewport, float pixelsPerUnit) {
    flush();
    impl_->logical = logical;
    impl_->viewport = pixelViewport;
    impl_->scale = pixelsPerUnit;
}

float Renderer::pixelsPerUnit() const { return impl_->scale; }

void Renderer::drawQuad(Texture* texture, const Vertex corners[4]) {
    Impl& m = *impl_;
    if (m.batchOpen && m.batchTexture.get() != texture) flush();
    if (!m.batchOpen) {
        m.batchTexture = texture;
        m.batchOpen = true;
    }
    const int base = static_cast<int>(m.vertices.size());
    for (int i = 0; i < 4; ++i) {
        const Vertex& v = corners[i];
        SDL_Vertex out;
        out.position = m.toPixels(v.position);
        out.color =
            m.premultiplied ? premultipliedColor(v.color) : SDL_Color{v.color.r, v.color.g, v.color.b, v.color.a};
        out.tex_coord = SDL_FPoint{v.uv.x, v.uv.y};
        m.vertices.push_back(out);
    }
    for (int i : {0, 1, 2, 0, 2, 3}) m.indices.push_back(base + i);
    ++m.quadsThisFrame;
}

void Renderer::flush() {
    Impl& m = *impl_;
    if (!m.batchOpen) return;
    if (!m.vertices.empty()) {
        if (m.observer)
            m.observer({m.batchTexture.get(), m.vertices.data(), static_cast<int>(m.vertices.size()),
                        m.indices.data(), static_cast<int>(m.indices.size())});
        if (m.frameOpen) {
            Impl::Frame& f = m.frame;
            f.batches.push_back({m.batchTexture, m.batchTexture ? m.batchTexture->imageSerial() : 0,
                                 static_cast<int>(f.vertices.size()), static_cast<int>(m.vertices.size()),
                                 static_cast<int>(f.indices.size()), static_cast<int>(m.indices.size())});
            f.vertices.insert(f.vertices.end(), m.vertices.begin(), m.vertices.end());
            f.indices.insert(f.indices.end(), m.indices.begin(), m.indices.end());
        } else {
            m.send(m.batchTexture.get(), m.vertices.data(), static_cast<int>(m.vertices.size()), m.indices.data(),
                   static_cast<int>(m.indices.size()));
        }
        // Counted without an SDL renderer too, so batching is testable alone.
        ++m.callsThisFrame;
    }
    m.vertices.clear();
    m.indices.clear();
    m.batchTexture = nullptr;
    m.batchOpen = false;
}

void Renderer::beginFrame() {
    Impl& m = *impl_;
    flush();
    m.callsThisFrame = 0;
    m.quadsThisFrame = 0;
    m.frameOpen = true;
    m.frame.clear();
    m.frame.clip = m.clipRect();
}

void Renderer::endFrame() {
    Impl& m = *impl_;
    flush();
    // Ending twice (the loop and the director both may) keeps the count.
    if (!m.frameOpen) return;
    m.frameOpen = false;
    m.callsLastFrame = m.callsThisFrame;
    m.callsThisFrame = 0;
    m.quadsLastFrame = m.quadsThisFrame;
    m.quadsThisFrame = 0;
    const Impl::Change change = m.compare();
    m.lastDrawn = change != Impl::Change::None;
    if (m.lastDrawn) m.submitFrame(change);
    // The frame just ended is kept (textures held) to compare the next with.
    std::swap(m.frame, m.previous);
    m.previousValid = true;
    m.frame.clear();
}

void Renderer::skipFrame() {
    Impl& m = *impl_;
    flush();
    m.frameOpen = false;
    m.frame.clear();
    m.lastDrawn = false;
    m.callsLastFrame = m.quadsLastFrame = 0;
}

bool Renderer::lastFrameDrawn() const { return impl_->lastDrawn; }

std::size_t Renderer::pixelsDrawnLastFrame() const { return impl_->lastDrawn ? impl_->drawnLastFrame : 0; }

void Renderer::invalidate() { impl_->previousValid = false; }

std::size_t Renderer::drawCallsLastFrame() const { return impl_->callsLastFrame; }
std::size_t Renderer::quadsLastFrame() const { return impl_->quadsLastFrame; }

void Renderer::setBatchObserver(std::function<void(const BatchView&)> observer) {
    impl_->observer = std::move(observer);
}

SDL_Renderer* Renderer::sdl() const { return impl_->sdl; }
bool Renderer::premultipliedAlpha() const { return impl_->premultiplied; }
int Renderer::blendMode() const { return static_cast<int>(impl_->blend); }

namespace {
Renderer* gCurrent = nullptr;

struct LiveRenderer {
    SDL_Renderer* sdl;
    std::uint64_t generation;
};
std::vector<LiveRenderer>& liveRenderers() {
    static std::vector<LiveRenderer> live;
    return live;
}
std::uint64_t gNextGeneration = 1;
} // namespace

namespace registry {
void add(SDL_Renderer* sdl) {
    remove(sdl);
    liveRenderers().push_back({sdl, gNextGeneration++});
}
void remove(SDL_Renderer* sdl) {
    auto& live = liveRenderers();
    std::erase_if(live, [sdl](const LiveRenderer& r) { return r.sdl == sdl; });
}
std::uint64_t generationOf(SDL_Renderer* sdl) {
    for (const LiveRenderer& r : liveRenderers())
        if (r.sdl == sdl) return r.generation;
    return 0;
}
bool isLive(SDL_Renderer* sdl, std::uint64_t generation) {
    return sdl && generation != 0 && generationOf(sdl) == generation;
}
} // namespace registry

Renderer* currentRenderer() { return gCurrent; }
void setCurrentRenderer(Renderer* renderer) { gCurrent = renderer; }

} // namespace eng
