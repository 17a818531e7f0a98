#pragma once
// Keeps an off-screen target from running ahead of the rasteriser. No swap
// paces a headless run, and a scripted run never waits between frames: the
// software rasteriser queued frame after frame (1.7 GB before GL throttled).
// At most one frame stays in flight, as with a double-buffered window:
// presenting frame n waits until frame n - 1 is drawn, so drawing n overlaps
// the game's work on n + 1.

#include <memory>

struct SDL_Renderer;

namespace eng {

class FramePacer {
public:
    explicit FramePacer(SDL_Renderer* sdl);
    ~FramePacer();
    FramePacer(const FramePacer&) = delete;
    FramePacer& operator=(const FramePacer&) = delete;

    /// Call once the frame's drawing has been flushed: waits for the frame
    /// before it (for this one itself where GL fences are not available).
    void frameSubmitted();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace eng
