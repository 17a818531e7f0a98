// Headless frame cost of the engine against a bare SDL loop drawing the same
// quads: a full-screen background, 200 sprites from one atlas (mixed
// rotation, scale and tint) and 10 TrueType labels.
//
//   BM_EngineFrame     the director's frame (steps, actions, visit, batching)
//   BM_BareFrame       the same geometry handed to SDL_RenderGeometry by hand
//   BM_EngineOverBare  both interleaved in one loop; reports the ratio
//
// Every frame ends with a one-pixel read-back so that the GPU work (Mesa's
// llvmpipe under the off-screen driver) is inside the measured time.

#include "engine/context/EngineContext.h"
#include "engine/director/Director.h"
#include "engine/core/Scene.h"
#include "engine/platform/Application.h"
#include "engine/platform/Window.h"
#include "engine/render/Label.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kSprites = 200;
constexpr int kLabels = 10;
constexpr int kAtlasCells = 4; // 4 x 4 frames of 64 x 64 logical units
constexpr float kLabelPoints = 28;
const std::string kFont = std::string(MIRRAPEL_TEST_DATA_DIR) + "/fonts/Quicksand-Regular.ttf";

// Returns a surface that the caller must free. With `cells` it paints the sprite atlas, otherwise
// an opaque gradient.
SDL_Surface* paintSurface(int w, int h, std::uint32_t seed, bool cells) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_LockSurface(s);
    for (int y = 0; y < h; ++y) {
        // Rows are found through the pitch, because a surface's rows may be longer than w * 4
        // bytes.
        auto* row = static_cast<std::uint8_t*>(s->pixels) + static_cast<std::ptrdiff_t>(y) * s->pitch;
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = row + static_cast<std::ptrdiff_t>(x) * 4;
            if (cells) {
                // Square tiles with a dark top band (so that rotation shows)
                // and a transparent margin, one hue per cell.
                const int cx = x % 128 - 64, cy = y % 128 - 64;
                // Offsets -55 to 55 are opaque, which leaves a clear margin of 8 or 9 pixels
                // around each 128-pixel cell, so neighbouring cells do not touch.
                const bool inside = std::abs(cx) < 56 && std::abs(cy) < 56;
                const bool band = cy < -36;
                // Unsigned arithmetic, so the products wrap without overflow trouble. Pixel (130,
                // 200) lies in column 1, row 1 and uses cell number 1 + 4 * 1 = 5; all pixels of a
                // cell get the same value.
                const std::uint32_t hue =
                    seed * 40503u + static_cast<std::uint32_t>(x / 128 + 4 * (y / 128)) * 2654435761u;
                p[0] = band ? 30 : static_cast<std::uint8_t>(hue >> 8);
                p[1] = band ? 30 : static_cast<std::uint8_t>(hue >> 16);
                p[2] = band ? 30 : static_cast<std::uint8_t>(hue >> 24);
                p[3] = inside ? 255 : 0;
            } else {
                // Red runs from 40 to 159 across the 2560-pixel background and green from 80 to
                // 179 down its 1536 rows, so both stay within a byte.
                p[0] = static_cast<std::uint8_t>(40 + x * 120 / w);
                p[1] = static_cast<std::uint8_t>(80 + y * 100 / h);
                p[2] = 160;
                p[3] = 255;
            }
        }
    }
    SDL_UnlockSurface(s);
    return s;
}

// The one description from which buildScene and buildBare both work, so that the two loops draw
// the same sprites. Positions are centres in logical units with y upwards, rotation is in degrees
// clockwise, and `cell` counts the atlas row by row.
struct SpriteSpec {
    float x, y, scale, rotation;
    int cell;
    eng::Color3B tint;
};

struct LabelSpec {
    float x, y;
    std::string text;
};

// Everything both loops draw, made once per process.
struct World {
    // Members are destroyed in reverse order, so the window and the textures declared below go
    // before the engine context.
    eng::EngineContext engine; // first made, last gone
    std::unique_ptr<eng::Window> window;
    eng::RefPtr<eng::Texture> background;
    eng::RefPtr<eng::Texture> atlas;
    std::vector<SpriteSpec> sprites;
    std::vector<LabelSpec> labels;
    eng::RefPtr<eng::Scene> scene;
    // The bare loop's own geometry and label images.
    std::vector<SDL_Vertex> bgVertices, spriteVertices;
    std::vector<int> bgIndices, spriteIndices;
    std::vector<eng::RefPtr<eng::Texture>> labelTextures;
    std::vector<std::vector<SDL_Vertex>> labelVertices;
    // Set by engineFrame after each frame, for the benchmarks to report as a counter.
    std::size_t engineDrawCalls = 0;

    // Built on the first call, which the benchmarks make ahead of their timed loop, so the set-up
    // is not measured.
    static World& get() {
        static World world;
        return world;
    }

private:
    World() {
        window = eng::Window::open("render bench", true, eng::SurfaceAttributes{});
        if (!window) std::abort();
        // The renderer is made current and the logical size set before the textures, labels and
        // scene below are created.
        eng::setCurrentRenderer(&window->renderer());
        window->setLogicalSize({1280, 768});
        window->prepareFrame();

        // A full-screen background authored at twice the logical size.
        SDL_Surface* bg = paintSurface(2560, 1536, 0, false);
        background = eng::Texture::createFromSurface(bg, "bench-background");
        SDL_FreeSurface(bg);
        SDL_Surface* at = paintSurface(512, 512, 7, true);
        atlas = eng::Texture::createFromSurface(at, "bench-atlas");
        SDL_FreeSurface(at);

        // The fixed seed repeats the same scene on each run. The specs are filled in braces, which
        // evaluate from left to right, so the order of the random draws is fixed as well.
        std::mt19937 rng(42);
        std::uniform_real_distribution<float> px(40, 1240), py(40, 728), sc(0.5f, 1.5f), rot(0, 360);
        std::uniform_int_distribution<int> cell(0, kAtlasCells * kAtlasCells - 1), shade(120, 255);
        for (int i = 0; i < kSprites; ++i)
            sprites.push_back({px(rng),
                               py(rng),
                               sc(rng),
                               rot(rng),
                               cell(rng),
                               {static_cast<std::uint8_t>(shade(rng)), static_cast<std::uint8_t>(shade(rng)),
                                static_cast<std::uint8_t>(shade(rng))}});
        // Five labels to a row, 180 units apart, with the second row 480 higher. Label 7 stands at
        // x = 200 + 90 * 2 * 2 = 560, y = 120 + 120 * 4 = 600 and reads "Score 1959".
        for (int i = 0; i < kLabels; ++i)
            labels.push_back({200.0f + 90.0f * static_cast<float>(i % 5) * 2,
                              120.0f + 120.0f * static_cast<float>(i / 5) * 4,
                              "Score " + std::to_string(1000 + 137 * i)});
        buildScene();
        buildBare();
    }

    // The z orders 0, 1 and 2 put background, sprites and labels in the order in which bareFrame
    // draws them; both must change together.
    void buildScene() {
        scene = eng::Scene::create();
        eng::Sprite* bg = eng::Sprite::createWithTexture(background.get());
        bg->setPosition(640, 384);
        scene->addChild(bg, 0);
        for (const SpriteSpec& s : sprites) {
            // The frame's corner in logical units: cell 6 is column 2, row 1, so (128, 64). The
            // atlas has 128 pixels per cell, two per unit.
            const float cx = static_cast<float>(s.cell % kAtlasCells) * 64;
            const float cy = static_cast<float>(s.cell / kAtlasCells) * 64;
            eng::Sprite* sprite = eng::Sprite::createWithSpriteFrame(
                eng::SpriteFrame::create(atlas.get(), {cx, cy, 64, 64}, false, {}, {64, 64}, "cell"));
            sprite->setPosition(s.x, s.y);
            sprite->setScale(s.scale);
            sprite->setRotation(s.rotation);
            sprite->setColor(s.tint);
            scene->addChild(sprite, 1);
        }
        for (const LabelSpec& l : labels) {
            eng::Label* label = eng::Label::createTTF(l.text, kFont, kLabelPoints);
            if (!label) std::abort();
            label->setPosition(l.x, l.y);
            scene->addChild(label, 2);
        }
        eng::Director::shared().runWithScene(scene.get());
    }

    // Straight-line SDL: vertices computed once, premultiplied colours as
    // the engine's textures expect.
    static SDL_Vertex vertex(float x, float y, float u, float v, eng::Color3B c) {
        // The engine's y points up and SDL's points down, so y is mirrored in the 768-unit height:
        // 728 becomes 40.
        return {{x, 768 - y}, {c.r, c.g, c.b, 255}, {u, v}};
    }
    // Appends one rectangle with centre (cx, cy) and half sizes hw and hh to the two lists, which
    // may already hold others.
    static void quad(std::vector<SDL_Vertex>& vs, std::vector<int>& is, float cx, float cy, float hw, float hh,
                     float degreesClockwise, float u0, float v0, float u1, float v1, eng::Color3B c) {
        // With y upwards a positive angle turns anticlockwise, hence the minus. At 90 degrees
        // clockwise the middle of the right edge moves from (cx + hw, cy) to (cx, cy - hw), below
        // the centre.
        const float r = -degreesClockwise * std::numbers::pi_v<float> / 180;
        const float cs = std::cos(r), sn = std::sin(r);
        const auto at = [&](float lx, float ly, float u, float v) {
            return vertex(cx + lx * cs - ly * sn, cy + lx * sn + ly * cs, u, v, c);
        };
        // Indices count from the start of the shared list: the second sprite uses 4, 5, 6, 4, 6,
        // 7.
        const int base = static_cast<int>(vs.size());
        // The lower corners take v1, because v grows downwards in the image while y here grows
        // upwards.
        vs.push_back(at(-hw, -hh, u0, v1));
        vs.push_back(at(hw, -hh, u1, v1));
        vs.push_back(at(hw, hh, u1, v0));
        vs.push_back(at(-hw, hh, u0, v0));
        for (int k : {0, 1, 2, 0, 2, 3}) is.push_back(base + k);
    }

    void buildBare() {
        quad(bgVertices, bgIndices, 640, 384, 640, 384, 0, 0, 0, 1, 1, {255, 255, 255});
        for (const SpriteSpec& s : sprites) {
            // The same cell as in buildScene, as a fraction of the atlas: cell 6 gives u0 = 0.5
            // and v0 = 0.25.
            const float u0 = static_cast<float>(s.cell % kAtlasCells) / kAtlasCells;
            const float v0 = static_cast<float>(s.cell / kAtlasCells) / kAtlasCells;
            // Half of a 64-unit frame is 32, so a sprite at scale 1.5 reaches 48 units from its
            // centre before it is turned.
            quad(spriteVertices, spriteIndices, s.x, s.y, 32 * s.scale, 32 * s.scale, s.rotation, u0, v0,
                 u0 + 1.0f / kAtlasCells, v0 + 1.0f / kAtlasCells, s.tint);
        }
        // The engine's labels were created just before in buildScene and may have started SDL_ttf
        // already.
        if (!TTF_WasInit()) TTF_Init();
        TTF_Font* font = TTF_OpenFont(kFont.c_str(), static_cast<int>(kLabelPoints));
        if (!font) std::abort();
        for (const LabelSpec& l : labels) {
            SDL_Surface* text = TTF_RenderUTF8_Blended(font, l.text.c_str(), {255, 255, 255, 255});
            labelTextures.emplace_back(eng::Texture::createFromSurface(text, "bench-label"));
            std::vector<SDL_Vertex> vs;
            // A label's list holds a single quad starting at vertex 0, so bareFrame uses
            // kQuadIndices for all labels and these indices are dropped.
            std::vector<int> unused;
            // One text pixel is drawn as one logical unit. The surface's size is read here, so it
            // can be freed only afterwards.
            quad(vs, unused, l.x, l.y, static_cast<float>(text->w) / 2, static_cast<float>(text->h) / 2, 0, 0, 0,
                 1, 1, {255, 255, 255});
            labelVertices.push_back(std::move(vs));
            SDL_FreeSurface(text);
        }
        TTF_CloseFont(font);
    }
};

// Must match the order in which World::quad pushes corners and indices, with a base of 0.
const int kQuadIndices[6] = {0, 1, 2, 0, 2, 3};

void syncGpu(SDL_Renderer* sdl) {
    std::uint32_t pixel = 0;
    const SDL_Rect one{0, 0, 1, 1};
    SDL_RenderReadPixels(sdl, &one, SDL_PIXELFORMAT_RGBA32, &pixel, 4);
    benchmark::DoNotOptimize(pixel);
}

void engineFrame(World& w) {
    // The same picture every frame, which the renderer would not send again:
    // this measures drawing it.
    w.window->renderer().invalidate();
    w.window->prepareFrame();
    eng::Director::shared().runFrame(1.0f / 60, &w.window->renderer());
    w.window->present();
    syncGpu(w.window->renderer().sdl());
    // Read after the frame is complete, so the count belongs to the frame just drawn.
    w.engineDrawCalls = w.window->renderer().drawCallsLastFrame();
}

void bareFrame(World& w) {
    SDL_Renderer* sdl = w.window->renderer().sdl();
    // Both loops share one renderer, so a clip rectangle left from an engine frame would cut off
    // this one.
    SDL_RenderSetClipRect(sdl, nullptr);
    SDL_SetRenderDrawColor(sdl, 0, 0, 0, 255);
    SDL_RenderClear(sdl);
    SDL_RenderGeometry(sdl, w.background->handle(), w.bgVertices.data(), static_cast<int>(w.bgVertices.size()),
                       w.bgIndices.data(), static_cast<int>(w.bgIndices.size()));
    SDL_RenderGeometry(sdl, w.atlas->handle(), w.spriteVertices.data(), static_cast<int>(w.spriteVertices.size()),
                       w.spriteIndices.data(), static_cast<int>(w.spriteIndices.size()));
    // One call per label, as each has its own texture. With the background and the atlas that
    // makes the 2 + kLabels = 12 calls reported as draw_calls.
    for (std::size_t i = 0; i < w.labelTextures.size(); ++i)
        SDL_RenderGeometry(sdl, w.labelTextures[i]->handle(), w.labelVertices[i].data(), 4, kQuadIndices, 6);
    // SDL queues render commands; the flush hands them to the driver, as there is no present in
    // this loop.
    SDL_RenderFlush(sdl);
    syncGpu(sdl);
}

void BM_EngineFrame(benchmark::State& state) {
    World& w = World::get();
    for (auto _ : state) engineFrame(w);
    // To look at what is measured: MIRRAPEL_BENCH_SHOT=frame.png.
    if (const char* shot = std::getenv("MIRRAPEL_BENCH_SHOT"))
        if (!w.window->saveScreenshot(shot)) state.SkipWithError("cannot write the shot");
    state.counters["draw_calls"] = static_cast<double>(w.engineDrawCalls);
}
BENCHMARK(BM_EngineFrame)->Unit(benchmark::kMillisecond);

void BM_BareFrame(benchmark::State& state) {
    World& w = World::get();
    for (auto _ : state) bareFrame(w);
    state.counters["draw_calls"] = static_cast<double>(2 + kLabels);
}
BENCHMARK(BM_BareFrame)->Unit(benchmark::kMillisecond);

// CPU seconds of the calling thread: the engine's own cost, without the
// rasteriser's worker threads.
double threadCpuSeconds() {
    // This clock stands still while the thread sleeps or waits, so it can run well behind the wall
    // clock.
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Interleaved so that both see the same machine load; the reported time is
// the engine's, the counters carry the comparison: `ratio` of wall time per
// frame (drawing included), `cpu_ratio` of the main thread's CPU time.
void BM_EngineOverBare(benchmark::State& state) {
    World& w = World::get();
    using Clock = std::chrono::steady_clock;
    std::chrono::duration<double> engine{}, bare{};
    double engineCpu = 0, bareCpu = 0;
    for (auto _ : state) {
        // Three pairs of readings serve two frames: the one between them ends the engine's span
        // and starts the bare one.
        const double c0 = threadCpuSeconds();
        const auto t0 = Clock::now();
        engineFrame(w);
        const auto t1 = Clock::now();
        const double c1 = threadCpuSeconds();
        bareFrame(w);
        const auto t2 = Clock::now();
        const double c2 = threadCpuSeconds();
        engine += t1 - t0;
        bare += t2 - t1;
        engineCpu += c1 - c0;
        bareCpu += c2 - c1;
        // Google Benchmark sees the engine's span alone; the bare frame appears only in the
        // counters.
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["engine_ms"] = engine.count() * 1000 / n;
    state.counters["bare_ms"] = bare.count() * 1000 / n;
    // A ratio of totals, not a mean of per-frame ratios: 30 ms against 20 ms gives 1.5, and one
    // odd frame weighs no more than its own time.
    state.counters["ratio"] = engine.count() / bare.count();
    state.counters["engine_cpu_ms"] = engineCpu * 1000 / n;
    state.counters["bare_cpu_ms"] = bareCpu * 1000 / n;
    // The bare loop's CPU total could be too small for the clock to register; the counter then
    // shows 0 instead of dividing by zero.
    state.counters["cpu_ratio"] = bareCpu > 0 ? engineCpu / bareCpu : 0;
    state.counters["engine_draw_calls"] = static_cast<double>(w.engineDrawCalls);
    state.counters["bare_draw_calls"] = static_cast<double>(2 + kLabels);
}
// The minimum of 3 seconds is counted in manual time, so in engine frames; the bare frames make
// the real run longer.
BENCHMARK(BM_EngineOverBare)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace

BENCHMARK_MAIN();
