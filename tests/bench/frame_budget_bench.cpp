// Whole-frame cost of the game's real scenes, headless, each next to a bare
// SDL floor measured in the same loop:
//
//   BM_PlayFrame       the play scene of a fresh level: full board, header,
//                      clouds, the darkening layer
//   BM_PlayPauseFrame  the same with the pause dialog open (tiles turned)
//   BM_MenuFrame       the menu with its animations going: logo bounce (set
//                      off again whenever it lands), ticker, bee, clouds, the
//                      play button's pulse
//
// A scene frame is what the application's loop does: prepare the window, run
// the director's frame with the renderer, present. The floor is the same
// frame's quads (recorded from the renderer as they were sent to SDL) drawn
// with one SDL_RenderGeometry call per texture. Both end with a one-pixel
// read-back so that the GPU work (Mesa's llvmpipe under the off-screen
// driver) is inside the measured time.
//
// Every iteration is one scene frame and one floor frame; the percentiles
// are over those per-frame samples. Counters: scene_p50_ms, scene_p99_ms,
// scene_max_ms; engine_p50_ms and engine_p99_ms (the scene frame until its
// drawing is queued in SDL: steps, actions, visit, batching);
// floor_cpu_p50_ms (the floor frame until the same point);
// floor_p50_ms, floor_p99_ms, floor_max_ms; ratio (scene median over floor median);
// draw_calls (the most SDL calls in one scene frame), floor_calls; quads
// (the most in one scene frame) and floor_quads (the recorded frame's);
// allocs_per_frame (the game's heap allocations in a scene frame).

#include "engine/actions/Actions.h"
#include "engine/director/Director.h"
#include "engine/core/Ref.h"
#include "engine/core/Scene.h"
#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/Texture.h"
#include "frontend/SceneMenu.h"
#include "play/ScenePlay.h"
#include "state/DataHolder.h"
#include "state/Random.h"
#include "bench/CountingAllocator.h"
#include "support/GameEnvironment.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <new>
#include <string>
#include <vector>

namespace {

constexpr float kFrame = 1.0f / 60.0f;
// 15 s of game time per run: well inside a level's 600 s, long enough for
// the clouds and the bee to cross the screen.
constexpr int kMeasuredFrames = 900;

// --- the world ------------------------------------------------------------------

/// The game's test world, made on first use (before any scene is built).
eng::Window& window() {
    static bool ready = false;
    if (!ready) {
        GameEnvironment::setUp();
        if (!GameEnvironment::window() || !GameEnvironment::missingFrames().empty()) {
            std::fprintf(stderr, "frame budget: no headless window or atlases incomplete\n");
            std::exit(1);
        }
        setGameSeed(7);
        ready = true;
    }
    return *GameEnvironment::window();
}

void syncGpu(SDL_Renderer* sdl) {
    std::uint32_t pixel = 0;
    const SDL_Rect one{0, 0, 1, 1};
    SDL_RenderReadPixels(sdl, &one, SDL_PIXELFORMAT_RGBA32, &pixel, 4);
    benchmark::DoNotOptimize(pixel);
}

using Clock = std::chrono::steady_clock;

/// One frame of the application's loop; returns when the GPU is done (a
/// headless present waits for that itself; the read-back keeps the bench
/// honest should it not). With `cpuMs`, the time until the frame is queued
/// in SDL: the engine's own work, before GL and the rasteriser.
void sceneFrame(eng::Window& w, double* cpuMs = nullptr) {
    // A frame that shows what the one before showed is not sent again; the
    // floor draws every frame, so every scene frame is drawn too.
    w.renderer().invalidate();
    const auto t0 = Clock::now();
    w.prepareFrame();
    eng::Director::shared().runFrame(kFrame, &w.renderer());
    if (cpuMs) *cpuMs = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    w.present();
    syncGpu(w.renderer().sdl());
}

// --- the floor --------------------------------------------------------------------

/// One frame's geometry regrouped by texture, in order of first use.
struct Floor {
    struct Group {
        eng::RefPtr<eng::Texture> texture; // kept alive: labels replace theirs
        std::vector<SDL_Vertex> vertices;
        std::vector<int> indices;
    };
    std::vector<Group> groups;
    int blendMode = SDL_BLENDMODE_BLEND;
    std::size_t quads = 0;

    /// Runs one scene frame and records every batch it sends.
    static Floor record(eng::Window& w) {
        Floor floor;
        floor.blendMode = w.renderer().blendMode();
        w.renderer().setBatchObserver([&floor](const eng::BatchView& b) {
            auto it = std::find_if(floor.groups.begin(), floor.groups.end(),
                                   [&](const Group& g) { return g.texture.get() == b.texture; });
            if (it == floor.groups.end()) {
                floor.groups.push_back(Group{b.texture, {}, {}});
                it = std::prev(floor.groups.end());
            }
            const int base = static_cast<int>(it->vertices.size());
            it->vertices.insert(it->vertices.end(), b.vertices, b.vertices + b.vertexCount);
            for (int i = 0; i < b.indexCount; ++i) it->indices.push_back(base + b.indices[i]);
        });
        sceneFrame(w);
        w.renderer().setBatchObserver({});
        for (const Group& g : floor.groups) floor.quads += g.indices.size() / 6;
        return floor;
    }

    /// Draws the recorded quads; `cpuMs` as for sceneFrame.
    void draw(SDL_Renderer* sdl, double* cpuMs = nullptr) const {
        const auto t0 = Clock::now();
        SDL_RenderSetClipRect(sdl, nullptr);
        SDL_SetRenderDrawColor(sdl, 0, 0, 0, 255);
        SDL_RenderClear(sdl);
        SDL_SetRenderDrawBlendMode(sdl, static_cast<SDL_BlendMode>(blendMode));
        for (const Group& g : groups)
            SDL_RenderGeometry(sdl, g.texture ? g.texture->handle() : nullptr, g.vertices.data(),
                               static_cast<int>(g.vertices.size()), g.indices.data(),
                               static_cast<int>(g.indices.size()));
        if (cpuMs) *cpuMs = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        SDL_RenderFlush(sdl);
        syncGpu(sdl);
    }
};

// --- measuring --------------------------------------------------------------------

double percentile(std::vector<double> samples, double p) {
    if (samples.empty()) return 0;
    std::sort(samples.begin(), samples.end());
    // Nearest rank: the smallest sample with at least p of them at or below it.
    const auto rank = static_cast<std::size_t>(std::ceil(p * static_cast<double>(samples.size())));
    return samples[std::clamp<std::size_t>(rank, 1, samples.size()) - 1];
}

/// Interleaves scene and floor frames; `between` runs after each scene
/// frame (outside the timing) to keep an animation going; `name` names the
/// optional shot.
void measure(benchmark::State& state, const char* name, const std::function<void()>& between = {}) {
    eng::Window& w = window();
    const Floor floor = Floor::record(w);
    std::vector<double> sceneMs, floorMs, cpuMs, floorCpuMs;
    for (auto* v : {&sceneMs, &floorMs, &cpuMs, &floorCpuMs}) v->reserve(kMeasuredFrames);
    std::size_t calls = 0, quads = 0;
    long sceneAllocations = 0;
    for (auto _ : state) {
        double cpu = 0, floorCpu = 0;
        const long allocatedBefore = bench::allocationCount();
        const auto t0 = Clock::now();
        sceneFrame(w, &cpu);
        const auto t1 = Clock::now();
        sceneAllocations += bench::allocationCount() - allocatedBefore;
        floor.draw(w.renderer().sdl(), &floorCpu);
        const auto t2 = Clock::now();
        sceneMs.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        floorMs.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
        cpuMs.push_back(cpu);
        floorCpuMs.push_back(floorCpu);
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        calls = std::max(calls, w.renderer().drawCallsLastFrame());
        quads = std::max(quads, w.renderer().quadsLastFrame());
        if (between) between();
    }
    const double sceneMedian = percentile(sceneMs, 0.5);
    const double floorMedian = percentile(floorMs, 0.5);
    state.counters["scene_p50_ms"] = sceneMedian;
    state.counters["scene_p99_ms"] = percentile(sceneMs, 0.99);
    state.counters["scene_max_ms"] = percentile(sceneMs, 1.0);
    state.counters["engine_p50_ms"] = percentile(cpuMs, 0.5);
    state.counters["engine_p99_ms"] = percentile(cpuMs, 0.99);
    state.counters["floor_cpu_p50_ms"] = percentile(floorCpuMs, 0.5);
    state.counters["floor_p50_ms"] = floorMedian;
    state.counters["floor_p99_ms"] = percentile(floorMs, 0.99);
    state.counters["floor_max_ms"] = percentile(floorMs, 1.0);
    state.counters["ratio"] = floorMedian > 0 ? sceneMedian / floorMedian : 0;
    state.counters["draw_calls"] = static_cast<double>(calls);
    state.counters["floor_calls"] = static_cast<double>(floor.groups.size());
    state.counters["quads"] = static_cast<double>(quads);
    state.counters["floor_quads"] = static_cast<double>(floor.quads);
    state.counters["allocs_per_frame"] =
        static_cast<double>(sceneAllocations) / static_cast<double>(state.iterations());
    // To look at what is measured: MIRRAPEL_BENCH_SHOT=prefix writes one PNG per case.
    if (const char* shot = std::getenv("MIRRAPEL_BENCH_SHOT")) {
        sceneFrame(w);
        if (!w.saveScreenshot(std::string(shot) + name + ".png")) state.SkipWithError("cannot write the shot");
    }
}

void drawFrames(int n) {
    eng::Window& w = window();
    for (int i = 0; i < n; ++i) sceneFrame(w);
}

/// A new play scene for the level the test store holds (the first), run
/// until the intro toast has gone.
ScenePlay* startLevel() {
    window();
    eng::Director::shared().reset();
    DataHolder::load();
    eng::Director::shared().runWithScene(ScenePlay::createScene());
    drawFrames(1);
    ScenePlay* play = ScenePlay::fromScene(eng::Director::shared().runningScene());
    if (!play) return nullptr;
    for (int i = 0; i < 600 && play->flow().status == ScenePlay::Status::Intro; ++i) drawFrames(1);
    // The score's run-up and the first cloud steps settle.
    drawFrames(30);
    return play->flow().status == ScenePlay::Status::Intro ? nullptr : play;
}

void BM_PlayFrame(benchmark::State& state) {
    if (!startLevel()) {
        state.SkipWithError("the level never started");
        return;
    }
    measure(state, "play");
}
BENCHMARK(BM_PlayFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kMeasuredFrames);

void BM_PlayPauseFrame(benchmark::State& state) {
    ScenePlay* play = startLevel();
    if (!play) {
        state.SkipWithError("the level never started");
        return;
    }
    play->createDialog(ScenePlay::DialogType::Pause);
    // The dialog slides in and the tiles turn over: half a second each.
    drawFrames(60);
    measure(state, "play-pause");
}
BENCHMARK(BM_PlayPauseFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kMeasuredFrames);

eng::Sprite* findLogo(eng::Node* root) {
    for (eng::Node* child : root->children()) {
        if (auto* sprite = dynamic_cast<eng::Sprite*>(child);
            sprite && sprite->spriteFrame() && sprite->spriteFrame()->name() == "logo.png")
            return sprite;
        if (eng::Sprite* found = findLogo(child)) return found;
    }
    return nullptr;
}

void BM_MenuFrame(benchmark::State& state) {
    window();
    eng::Director::shared().reset();
    eng::Director::shared().runWithScene(SceneMenu::createScene());
    drawFrames(1);
    eng::Sprite* logo = findLogo(eng::Director::shared().runningScene());
    if (!logo) {
        state.SkipWithError("the menu has no logo");
        return;
    }
    // Past the button slides and the first drop; from here the logo is set
    // off again whenever it lands.
    for (int i = 0; i < 600 && logo->numberOfRunningActions() != 0; ++i) drawFrames(1);
    const eng::Vec2 landed = logo->position();
    measure(state, "menu", [logo, landed] {
        if (logo->numberOfRunningActions() != 0) return;
        // The menu's own drop: from above the screen onto its place in 1 s.
        logo->setPosition(landed.x, 1152);
        logo->runAction(eng::act::easeBounceOut(eng::act::moveTo(1.0f, landed)));
    });
}
BENCHMARK(BM_MenuFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kMeasuredFrames);

} // namespace

BENCHMARK_MAIN();
