#include "engine/platform/Window.h"

#include "engine/director/Director.h"
#include "engine/core/Log.h"
#include "engine/platform/Application.h"
#include "engine/platform/PngWriter.h"
#include "engine/render/Renderer.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_opengl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace eng {

namespace {
constexpr int kHeadlessWidth = 1280;
constexpr int kHeadlessHeight = 768;

void setGlAttributes(const SurfaceAttributes& a) {
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, a.red);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, a.green);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, a.blue);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, a.alpha);
    // Frames are drawn into the frame target, which has colour only, and the
    // window's surface is only copied into: a depth and stencil buffer there
    // is never read, and it cost 4 bytes a pixel (3.8 MB at 1280 x 768,
    // 15 MB at 2560 x 1536). The application's depth and stencil sizes are
    // therefore not asked of the window.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
}
// Destroys a frame target. SDL's GL renderers keep one framebuffer object
// per target size until the renderer goes, and each holds on to the last
// texture attached to it, so a destroyed target of a size no longer in use
// kept its pixels: a whole frame's worth for every size the window had been
// dragged through. Detaching it first lets GL free them with the texture.
void destroyTarget(SDL_Renderer* sdl, SDL_Texture* target) {
    SDL_RendererInfo info{};
    const bool gl = SDL_GetRendererInfo(sdl, &info) == 0 && info.name &&
                    (std::strcmp(info.name, "opengl") == 0 || std::strcmp(info.name, "opengles2") == 0);
    using Attach = void(APIENTRY*)(GLenum, GLenum, GLenum, GLuint, GLint);
    Attach attach = nullptr;
    if (gl) {
        attach = reinterpret_cast<Attach>(SDL_GL_GetProcAddress("glFramebufferTexture2D"));
        if (!attach) attach = reinterpret_cast<Attach>(SDL_GL_GetProcAddress("glFramebufferTexture2DEXT"));
    }
    if (attach && SDL_SetRenderTarget(sdl, target) == 0) {
        // Bound now, with everything queued for it drawn: its framebuffer is
        // the one to empty. SDL attaches the texture again whenever a target
        // of that size is bound, so its own bookkeeping stays right.
        SDL_RenderFlush(sdl);
        attach(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
        SDL_SetRenderTarget(sdl, nullptr);
    }
    SDL_DestroyTexture(target);
}

// Without a display SDL falls back to its off-screen driver by itself; a
// windowed run would then go on invisibly for ever. Only when somebody asked
// for that driver by name (the tests do) is it taken as the display.
bool isRealDisplay() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver) return false;
    const std::string name = driver;
    if (name != "offscreen" && name != "dummy") return true;
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    return asked && name == asked;
}
} // namespace

struct Window::Impl {
    SDL_Window* window = nullptr;
    SDL_Renderer* sdl = nullptr;
    SDL_Texture* target = nullptr;
    int targetW = 0, targetH = 0;
    std::unique_ptr<Renderer> renderer;
    Size logical{1280, 768};
    bool headless = false;
    int windowedW = 0, windowedH = 0; // the last size while not full screen
    // The target holds a picture the window has not shown (a resize's
    // carried-over frame, or the window lost what it showed): the next
    // present shows it even when no frame was drawn.
    bool presentDue = false;
    SDL_Cursor* hand = nullptr;
    SDL_Cursor* arrow = nullptr;

    ~Impl() {
        if (renderer && currentRenderer() == renderer.get()) setCurrentRenderer(nullptr);
        renderer.reset(); // before SDL frees the renderer and with it every texture
        if (hand) SDL_FreeCursor(hand);
        if (arrow) SDL_FreeCursor(arrow);
        if (target) SDL_DestroyTexture(target); // the renderer's framebuffers go with it
        if (sdl) SDL_DestroyRenderer(sdl);
        if (window) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }

    [[nodiscard]] SDL_Point outputSize() const {
        if (headless) return {kHeadlessWidth, kHeadlessHeight};
        // Not SDL_GetRendererOutputSize: while the frame target is bound it
        // reports the target's size, and a resized window would go unnoticed.
        SDL_Point p{0, 0};
        SDL_GetWindowSizeInPixels(window, &p.x, &p.y);
        return p;
    }

    // (Re)makes the target at the output's size; false when SDL cannot.
    bool syncTarget() {
        const SDL_Point out = outputSize();
        if (target && out.x == targetW && out.y == targetH) return true;
        if (out.x <= 0 || out.y <= 0) return target != nullptr; // minimised
        if (renderer) renderer->flush();
        SDL_Texture* old = target;
        const SDL_Point oldSize{targetW, targetH};
        SDL_SetRenderTarget(sdl, nullptr);
        target = SDL_CreateTexture(sdl, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, out.x, out.y);
        if (!target) {
            if (old) destroyTarget(sdl, old);
            targetW = targetH = 0;
            return false;
        }
        targetW = out.x;
        targetH = out.y;
        SDL_SetTextureBlendMode(target, SDL_BLENDMODE_NONE);
        // Copied to the window pixel for pixel: nearest is the same picture
        // as linear there, and the software rasteriser copies it faster.
        SDL_SetTextureScaleMode(target, SDL_ScaleModeNearest);
        SDL_SetRenderTarget(sdl, target);
        if (old) {
            carryOver(old, oldSize);
            destroyTarget(sdl, old);
            SDL_SetRenderTarget(sdl, target);
        }
        if (renderer) renderer->invalidate(); // not the frame the renderer drew
        return true;
    }

    // The last frame, scaled into the new target as its fit places it: a
    // frame that is not drawn (a picture-set switch under way) still shows
    // something whole at the new size.
    void carryOver(SDL_Texture* old, SDL_Point oldSize) {
        const auto rect = [](const Rect& r) {
            return SDL_Rect{static_cast<int>(std::lround(r.origin.x)), static_cast<int>(std::lround(r.origin.y)),
                            static_cast<int>(std::lround(r.size.width)),
                            static_cast<int>(std::lround(r.size.height))};
        };
        const Size from{static_cast<float>(oldSize.x), static_cast<float>(oldSize.y)};
        const Size to{static_cast<float>(targetW), static_cast<float>(targetH)};
        const SDL_Rect src = rect(ShowAllFit::compute(from, logical).viewport);
        const SDL_Rect dst = rect(ShowAllFit::compute(to, logical).viewport);
        SDL_RenderSetClipRect(sdl, nullptr);
        SDL_SetRenderDrawColor(sdl, 0, 0, 0, 255);
        SDL_RenderClear(sdl);
        SDL_SetTextureScaleMode(old, SDL_ScaleModeLinear);
        SDL_RenderCopy(sdl, old, &src, &dst);
        presentDue = true;
    }

    void followWindowedSize() {
        if (headless) return;
        const Uint32 flags = SDL_GetWindowFlags(window);
        // Full screen or maximised, the size is the screen's; the size to
        // come back to is the one it had before.
        if (flags & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MAXIMIZED | SDL_WINDOW_MINIMIZED)) return;
        SDL_GetWindowSize(window, &windowedW, &windowedH);
    }

    [[nodiscard]] ShowAllFit fit() const {
        const SDL_Point out = target ? SDL_Point{targetW, targetH} : outputSize();
        return ShowAllFit::compute({static_cast<float>(out.x), static_cast<float>(out.y)}, logical);
    }
};

int Window::displayThatFits(const std::vector<Size>& usable, int preferred, int width, int height) {
    const auto fits = [&](int i) {
        return i >= 0 && static_cast<std::size_t>(i) < usable.size() &&
               static_cast<float>(width) <= usable[static_cast<std::size_t>(i)].width &&
               static_cast<float>(height) <= usable[static_cast<std::size_t>(i)].height;
    };
    if (fits(preferred)) return preferred;
    for (int i = 0; static_cast<std::size_t>(i) < usable.size(); ++i) {
        if (fits(i)) return i;
    }
    return -1;
}

std::unique_ptr<Window> Window::open(const std::string& title, bool headless, const SurfaceAttributes& attributes,
                                     const WindowSetup& setup) {
    if (headless) {
        // Overrides SDL_VIDEODRIVER too: a headless run never reaches for a display.
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    }
    if (!headless && !SDL_getenv("SDL_VIDEODRIVER") && !SDL_getenv("DISPLAY") && !SDL_getenv("WAYLAND_DISPLAY")) {
        // Said before SDL probes, whose display libraries print their own noise.
        log::error("window", "no display found; without a display, run with --headless");
        return nullptr;
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        log::error("window", std::string("cannot open a window (") + SDL_GetError() +
                                 "); without a display, run with --headless");
        return nullptr;
    }
    if (!headless && !isRealDisplay()) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        log::error("window", "no display found; without a display, run with --headless");
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->headless = headless;
    impl->logical = Director::shared().winSize();
    setGlAttributes(attributes);

    int w = kHeadlessWidth, h = kHeadlessHeight;
    int display = 0;
    Uint32 flags = SDL_WINDOW_HIDDEN;
    if (!headless) {
        flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
        std::vector<Size> usable;
        for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
            SDL_Rect r{0, 0, 0, 0};
            SDL_GetDisplayUsableBounds(i, &r);
            usable.push_back({static_cast<float>(r.w), static_cast<float>(r.h)});
        }
        const bool remembered = setup.width > 0 && setup.height > 0;
        const int fitting = remembered ? displayThatFits(usable, setup.display, setup.width, setup.height) : -1;
        if (fitting >= 0) {
            // The size of the last run, on a display that holds it.
            display = fitting;
            w = setup.width;
            h = setup.height;
        } else if (!usable.empty() && usable[0].width > 0 && usable[0].height > 0) {
            // Fit the first window on small screens, keeping the game's shape.
            const float room = std::min(0.9f * usable[0].width / static_cast<float>(w),
                                        0.9f * usable[0].height / static_cast<float>(h));
            if (room < 1) {
                w = static_cast<int>(static_cast<float>(w) * room);
                h = static_cast<int>(static_cast<float>(h) * room);
            }
        }
        w = std::max(w, setup.minWidth);
        h = std::max(h, setup.minHeight);
    }
    impl->window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED_DISPLAY(display),
                                    SDL_WINDOWPOS_CENTERED_DISPLAY(display), w, h, flags);
    if (!impl->window) {
        log::error("window", std::string("cannot open a window (") + SDL_GetError() +
                                 "); without a display, run with --headless");
        return nullptr;
    }
    Uint32 rflags = SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE;
    if (!headless) rflags |= SDL_RENDERER_PRESENTVSYNC;
    impl->sdl = SDL_CreateRenderer(impl->window, -1, rflags);
    if (!impl->sdl) {
        log::error("window", std::string("no accelerated renderer (") + SDL_GetError() + "), drawing in software");
        impl->sdl = SDL_CreateRenderer(impl->window, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
    }
    if (!impl->sdl) {
        log::error("window", std::string("cannot create a renderer: ") + SDL_GetError());
        return nullptr;
    }
    if (!impl->syncTarget()) {
        log::error("window", std::string("cannot create the frame target: ") + SDL_GetError());
        return nullptr;
    }
    impl->renderer = std::make_unique<Renderer>(impl->sdl);
    impl->windowedW = w;
    impl->windowedH = h;
    if (!headless) {
        if (setup.minWidth > 0 && setup.minHeight > 0)
            SDL_SetWindowMinimumSize(impl->window, setup.minWidth, setup.minHeight);
        SDL_ShowWindow(impl->window);
        if (setup.fullscreen) SDL_SetWindowFullscreen(impl->window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
    std::unique_ptr<Window> window(new Window(std::move(impl)));
    window->prepareFrame();
    return window;
}

Window::Window(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Window::~Window() = default;

void Window::setIcon(const std::string& pngPath) {
    if (impl_->headless) return;
    SDL_Surface* icon = IMG_Load(pngPath.c_str());
    if (!icon) {
        log::error("window", "no window icon: cannot read '" + pngPath + "' (" + IMG_GetError() + ")");
        return;
    }
    SDL_SetWindowIcon(impl_->window, icon);
    SDL_FreeSurface(icon);
}

void Window::setLogicalSize(Size logical) {
    impl_->logical = logical;
    Director::shared().setDesignSize(logical);
    prepareFrame();
}

Size Window::logicalSize() const { return impl_->logical; }

Size Window::pixelSize() const {
    const SDL_Point out = impl_->outputSize();
    return {static_cast<float>(out.x), static_cast<float>(out.y)};
}

ShowAllFit Window::fit() const { return impl_->fit(); }

Renderer& Window::renderer() { return *impl_->renderer; }

bool Window::isHeadless() const { return impl_->headless; }

void Window::toggleFullscreen() {
    if (impl_->headless) return;
    SDL_SetWindowFullscreen(impl_->window, isFullscreen() ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

bool Window::isFullscreen() const {
    return !impl_->headless &&
           (SDL_GetWindowFlags(impl_->window) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
}

WindowSetup Window::geometry() const {
    // Now, in case the last resize is still on its way as an event.
    impl_->followWindowedSize();
    WindowSetup g;
    g.width = impl_->windowedW;
    g.height = impl_->windowedH;
    g.fullscreen = isFullscreen();
    g.display = impl_->headless ? -1 : SDL_GetWindowDisplayIndex(impl_->window);
    return g;
}

void Window::noteResized() { impl_->followWindowedSize(); }

void Window::setHandCursor(bool hand) {
    if (impl_->headless) return;
    SDL_Cursor*& cursor = hand ? impl_->hand : impl_->arrow;
    if (!cursor) cursor = SDL_CreateSystemCursor(hand ? SDL_SYSTEM_CURSOR_HAND : SDL_SYSTEM_CURSOR_ARROW);
    if (cursor) SDL_SetCursor(cursor);
}

void Window::prepareFrame() {
    impl_->syncTarget();
    const ShowAllFit f = impl_->fit();
    impl_->renderer->setViewport(impl_->logical, f.viewport, f.scale);
}

void Window::invalidate() {
    impl_->renderer->invalidate();
    impl_->presentDue = true;
}

Vec2 Window::windowToLogical(Vec2 windowPoint) const {
    // With high DPI the window's points and the output's pixels differ.
    int ww = 0, wh = 0;
    SDL_GetWindowSize(impl_->window, &ww, &wh);
    const Size px = pixelSize();
    const float sx = ww > 0 ? px.width / static_cast<float>(ww) : 1.0f;
    const float sy = wh > 0 ? px.height / static_cast<float>(wh) : 1.0f;
    return impl_->fit().frameToLogical({windowPoint.x * sx, windowPoint.y * sy}, impl_->logical);
}

void Window::present() {
    Impl& m = *impl_;
    // The same picture as the frame before, or none drawn (a picture-set
    // switch under way): the window shows it already, unless it lost it.
    const bool due = m.presentDue;
    m.presentDue = false;
    if (!m.renderer->lastFrameDrawn() && !due) return;
    if (m.headless) {
        // Nobody looks: hand the queued drawing to GL and keep the target.
        SDL_RenderFlush(m.sdl);
        // No swap paces an off-screen target. A scripted run, which never
        // waits between frames, queued frames in the software rasteriser
        // faster than it drew them (1.7 GB before GL throttled); reading one
        // pixel waits until this frame is drawn. Letting one frame overlap
        // the next through a GL fence measured no faster.
        Uint32 pixel = 0;
        const SDL_Rect one{0, 0, 1, 1};
        SDL_RenderReadPixels(m.sdl, &one, SDL_PIXELFORMAT_ARGB8888, &pixel, 4);
        return;
    }
    SDL_SetRenderTarget(m.sdl, nullptr);
    SDL_RenderCopy(m.sdl, m.target, nullptr, nullptr);
    SDL_RenderPresent(m.sdl);
    SDL_SetRenderTarget(m.sdl, m.target);
}

bool Window::saveScreenshot(const std::string& pngPath) {
    Impl& m = *impl_;
    if (!m.target) {
        log::error("window", "no frame to save as " + pngPath);
        return false;
    }
    m.renderer->flush();
    std::string error;
    std::unique_ptr<PngWriter> png = PngWriter::open(pngPath, m.targetW, m.targetH, error);
    if (!png) {
        log::error("window", "cannot write " + pngPath + ": " + error);
        return false;
    }
    SDL_SetRenderTarget(m.sdl, m.target);
    // Read and written a band at a time: the whole frame read into one
    // picture first was a frame's worth more at the peak (2.8 MB at 1x),
    // and SDL reads each call's rectangle into a buffer of its own first.
    constexpr int kBand = 64;
    const int pitch = m.targetW * 3;
    std::vector<std::uint8_t> band(static_cast<std::size_t>(pitch) * kBand);
    for (int y = 0; y < m.targetH; y += kBand) {
        const SDL_Rect rect{0, y, m.targetW, std::min(kBand, m.targetH - y)};
        if (SDL_RenderReadPixels(m.sdl, &rect, SDL_PIXELFORMAT_RGB24, band.data(), pitch) != 0) {
            log::error("window", "cannot read the frame for " + pngPath + ": " + SDL_GetError());
            return false; // the writer removes the unfinished file
        }
        if (!png->writeRows(band.data(), rect.h, pitch)) break;
    }
    if (!png->finish()) {
        log::error("window", "cannot write " + pngPath + ": " + png->error());
        return false;
    }
    return true;
}

} // namespace eng
