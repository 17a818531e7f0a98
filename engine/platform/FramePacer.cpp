#include "engine/platform/FramePacer.h"

#include <SDL.h>
#include <SDL_opengl.h>

#include <cstring>

namespace eng {

struct FramePacer::Impl {
    SDL_Renderer* sdl = nullptr;
    PFNGLFENCESYNCPROC fenceSync = nullptr;
    PFNGLCLIENTWAITSYNCPROC clientWaitSync = nullptr;
    PFNGLDELETESYNCPROC deleteSync = nullptr;
    GLsync inFlight = nullptr;

    [[nodiscard]] bool hasFences() const { return fenceSync && clientWaitSync && deleteSync; }

    void waitFor(GLsync sync) const {
        // A second at a time, so a lost context cannot hang the run.
        constexpr GLuint64 kSecond = 1'000'000'000;
        for (int tries = 0; tries < 30; ++tries) {
            const GLenum r = clientWaitSync(sync, GL_SYNC_FLUSH_COMMANDS_BIT, kSecond);
            if (r != GL_TIMEOUT_EXPIRED) return;
        }
    }

    // Without fences: one pixel read back waits for everything drawn so far.
    void readOnePixel() const {
        Uint32 pixel = 0;
        const SDL_Rect one{0, 0, 1, 1};
        SDL_RenderReadPixels(sdl, &one, SDL_PIXELFORMAT_ARGB8888, &pixel, 4);
    }
};

FramePacer::FramePacer(SDL_Renderer* sdl) : impl_(std::make_unique<Impl>()) {
    impl_->sdl = sdl;
    SDL_RendererInfo info{};
    // Fences are GL's own; SDL's GL renderer keeps its context current on
    // this thread, and a fence changes none of the state SDL tracks.
    if (sdl && SDL_GetRendererInfo(sdl, &info) == 0 && info.name &&
        std::strcmp(info.name, "opengl") == 0 && SDL_GL_GetCurrentContext()) {
        impl_->fenceSync = reinterpret_cast<PFNGLFENCESYNCPROC>(SDL_GL_GetProcAddress("glFenceSync"));
        impl_->clientWaitSync =
            reinterpret_cast<PFNGLCLIENTWAITSYNCPROC>(SDL_GL_GetProcAddress("glClientWaitSync"));
        impl_->deleteSync = reinterpret_cast<PFNGLDELETESYNCPROC>(SDL_GL_GetProcAddress("glDeleteSync"));
    }
}

FramePacer::~FramePacer() {
    // Before the renderer and its context go.
    if (impl_->inFlight && SDL_GL_GetCurrentContext()) impl_->deleteSync(impl_->inFlight);
}

void FramePacer::frameSubmitted() {
    Impl& m = *impl_;
    if (!m.sdl) return;
    if (!m.hasFences()) {
        m.readOnePixel();
        return;
    }
    GLsync previous = m.inFlight;
    m.inFlight = m.fenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    if (previous) {
        m.waitFor(previous);
        m.deleteSync(previous);
    }
    // No fence made (out of memory): fall back to waiting for this frame.
    if (!m.inFlight) m.readOnePixel();
}

} // namespace eng
