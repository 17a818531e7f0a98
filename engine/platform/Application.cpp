#include "engine/platform/Application.h"

#include "engine/cache/TextureCache.h"
#include "engine/core/Log.h"
#include "engine/director/Director.h"
#include "engine/platform/Audio.h"
#include "engine/platform/Gamepads.h"
#include "engine/platform/QuitSignals.h"
#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace eng {

namespace {
Application* gCurrent = nullptr;

// A long stall (a debugger, a dragged window) must not turn into a burst of
// steps that runs the level's clock on unseen: at most this much is caught up.
constexpr double kLongestStep = 0.25;
} // namespace

Application::Application()
    : gamepads_(std::make_unique<Gamepads>([this](KeyCode key, bool down) {
          input_.post({down ? InputSeam::Kind::KeyDown : InputSeam::Kind::KeyUp, {}, key});
      })) {
    gCurrent = this;
    // A controller gone in the middle of a level is, to the game, the
    // player looking away: it pauses as a focus loss does, and a replay
    // keeps it as one.
    gamepads_->onRemoved([this] { input_.post({InputSeam::Kind::FocusLost}); });
#if defined(__GLIBC__)
    // Decoded images (up to 16 MB each) are freed once uploaded. glibc raises
    // its mmap threshold after the first such free and serves the next ones
    // from the heap, which keeps their pages resident for good: about 30 MB
    // after loading. A fixed threshold hands them back to the system.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
}

Application::~Application() {
    gamepads_->shutdown();
    if (gCurrent == this) gCurrent = nullptr;
    if (window_ && currentRenderer() == &window_->renderer()) setCurrentRenderer(nullptr);
}

Application* Application::current() { return gCurrent; }

Window* Application::ensureWindow(const std::string& title) {
    if (window_) return window_.get();
    window_ = Window::open(title.empty() ? options_.title : title, options_.headless, surfaceAttributes(),
                           options_.window);
    if (window_) {
        setCurrentRenderer(&window_->renderer());
        if (!iconPath_.empty()) window_->setIcon(iconPath_);
        // Before the first load: the pictures come from the set that fits.
        followPixelScale();
    }
    return window_.get();
}

bool Application::launch() {
    if (!didFinishLaunching()) return false;
    // A game whose launch steps made no view still gets one.
    if (!ensureWindow(options_.title)) return false;
    // Opened once there is a view, so that a run without a display ends with
    // the window's message alone. Opening again is harmless.
    Audio::shared().init(options_.headless);
    // The game plays on without controllers when SDL has none to give.
    (void)gamepads_->init(options_.scripted);
    return true;
}

namespace {
// With --verbose, once a second: how many frames the loop ran, how many
// were drawn and presented (a frame like the one before is not), and how
// much of the window the drawn ones drew again.
struct FrameRate {
    Uint64 since = 0;
    int frames = 0, drawn = 0;
    double share = 0; // summed over the drawn frames
    void count(const Renderer* renderer, Size pixels, Uint64 now, Uint64 frequency) {
        if (since == 0) since = now;
        ++frames;
        if (renderer && renderer->lastFrameDrawn()) {
            ++drawn;
            const double area = static_cast<double>(pixels.width) * static_cast<double>(pixels.height);
            if (area > 0) share += static_cast<double>(renderer->pixelsDrawnLastFrame()) / area;
        }
        if (now - since < frequency) return;
        const double seconds = static_cast<double>(now - since) / static_cast<double>(frequency);
        const int percent = drawn > 0 ? static_cast<int>(std::lround(100 * share / drawn)) : 0;
        log::verbose("loop", std::to_string(frames) + " frames, " + std::to_string(drawn) + " drawn, in " +
                                 std::to_string(seconds).substr(0, 4) + " s, " + std::to_string(percent) +
                                 "% of the window's pixels each");
        since = now;
        frames = drawn = 0;
        share = 0;
    }
};
} // namespace

int Application::run() {
    if (!launch()) return 1;
    FrameRate rate;
    Director& director = Director::shared();
    const Uint64 frequency = SDL_GetPerformanceFrequency();
    Uint64 last = SDL_GetPerformanceCounter();
    // Real time not yet turned into steps; it may run half a step ahead, so
    // that frames presented at the display's rate jitter around one step
    // each instead of alternating between none and two.
    double owed = 0;
    while (!director.isEndRequested()) {
        if (background_ || !director.isAnimating()) {
            // Stopped loop: sleep until the platform says something.
            SDL_WaitEventTimeout(nullptr, 100);
            pumpEvents(true);
            last = SDL_GetPerformanceCounter();
            continue;
        }
        const double interval = director.animationInterval();
        double elapsed = static_cast<double>(SDL_GetPerformanceCounter() - last) / static_cast<double>(frequency);
        if (elapsed < interval) {
            // Vsync usually paces the window already; this covers headless
            // runs, displays faster than the game's rate and frames that
            // present nothing. Decoded images are uploaded meanwhile.
            TextureCache::shared().uploadWhileWaiting(interval - elapsed);
            elapsed = static_cast<double>(SDL_GetPerformanceCounter() - last) / static_cast<double>(frequency);
        }
        last = SDL_GetPerformanceCounter();
        owed += std::min(elapsed, kLongestStep);
        auto steps = static_cast<long>(std::floor(owed / InputSeam::kStep + 0.5));
        owed -= static_cast<double>(steps) * InputSeam::kStep;
        pumpEvents(true);
        Audio::shared().update();
        // A replay being watched may run faster than it was played, or stand.
        if (InputSeam::Source* source = input_.source()) steps *= source->speed();
        if (steps > 0) advance(steps, true);
        else redraw();
        if (log::isVerbose())
            rate.count(window_ ? &window_->renderer() : nullptr, window_ ? window_->pixelSize() : Size{}, last,
                       frequency);
    }
    const int status = director.endedWithFailure() ? 1 : 0;
    director.reset();
    return status;
}

void Application::step(bool draw) {
    pumpEvents(!options_.scripted);
    Audio::shared().update();
    advance(1, draw);
}

void Application::advance(long steps, bool draw) {
    Director& director = Director::shared();
    for (long i = 0; i < steps && !director.isEndRequested() && !background_; ++i) {
        // A held direction repeats in game time, each repeat posted before
        // the step it falls in.
        gamepads_->advance(InputSeam::kStep);
        if (i + 1 < steps || !window_ || !draw) {
            input_.step(nullptr);
            continue;
        }
        if (window_->logicalSize() != director.winSize()) window_->setLogicalSize(director.winSize());
        window_->prepareFrame();
        followPixelScale();
        input_.step(&window_->renderer());
        window_->present();
        if (director.pointerWantsHand() != handShown_) {
            handShown_ = director.pointerWantsHand();
            window_->setHandCursor(handShown_);
        }
    }
}

void Application::followPixelScale() {
    // The game area drawn at most one pixel a unit shows the 1x pictures as
    // they are; above it the 2x ones. The cache loads the other set in the
    // background and swaps it in at the start of a frame.
    const float scale = window_->fit().scale;
    if (scale > 0) TextureCache::shared().setContentScale(scale > 1.0f ? 2.0f : 1.0f);
}

void Application::redraw() {
    if (!window_) return;
    Director& director = Director::shared();
    if (window_->logicalSize() != director.winSize()) window_->setLogicalSize(director.winSize());
    window_->prepareFrame();
    director.drawFrame(window_->renderer());
    window_->present();
}

void Application::enterBackground() {
    if (background_) return;
    background_ = true;
    Director::shared().stopAnimation();
    if (Audio::shared().musicState() == MusicState::Playing) Audio::shared().pauseMusic();
    didEnterBackground();
}

void Application::enterForeground() {
    if (!background_) return;
    background_ = false;
    Director::shared().startAnimation();
    willEnterForeground();
}

void Application::requestClose() {
    if (!terminating_) {
        terminating_ = true;
        willTerminate();
    }
    Director::shared().end();
}

void Application::loseFocus() { didLoseFocus(); }

void Application::pumpEvents(bool input) {
    if (quitsignals::pending()) {
        quitsignals::clear();
        input_.post({InputSeam::Kind::Close});
    }
    if (!window_) return;
    SDL_Event event;
    while (SDL_PollEvent(&event)) handleEvent(event, input);
}

namespace {

// The keys a game may give a meaning; any other is Other.
KeyCode keyCodeOf(SDL_Keycode key) {
    switch (key) {
    case SDLK_ESCAPE: return KeyCode::Escape;
    case SDLK_AC_BACK:
    case SDLK_BACKSPACE: return KeyCode::Back;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return KeyCode::Enter;
    case SDLK_SPACE: return KeyCode::Space;
    case SDLK_LEFT: return KeyCode::Left;
    case SDLK_RIGHT: return KeyCode::Right;
    case SDLK_UP: return KeyCode::Up;
    case SDLK_DOWN: return KeyCode::Down;
    case SDLK_p: return KeyCode::P;
    case SDLK_h: return KeyCode::H;
    case SDLK_r: return KeyCode::R;
    case SDLK_F1: return KeyCode::F1;
    case SDLK_TAB: return KeyCode::Tab;
    default: return KeyCode::Other;
    }
}

// Shift, Ctrl and the like only change what another key types.
bool isModifier(SDL_Keycode key) {
    switch (key) {
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
    case SDLK_LCTRL:
    case SDLK_RCTRL:
    case SDLK_LALT:
    case SDLK_RALT:
    case SDLK_LGUI:
    case SDLK_RGUI:
    case SDLK_CAPSLOCK:
    case SDLK_NUMLOCKCLEAR:
    case SDLK_MODE: return true;
    default: return false;
    }
}

bool repeats(KeyCode key) {
    return key == KeyCode::Left || key == KeyCode::Right || key == KeyCode::Up || key == KeyCode::Down ||
           key == KeyCode::Tab || key == KeyCode::BackTab;
}

} // namespace

void Application::queueKeyEvent(const SDL_Event& event) {
    using K = InputSeam::Kind;
    const SDL_Keycode sym = event.key.keysym.sym;
    const bool down = event.type == SDL_KEYDOWN;
    const bool alt = (event.key.keysym.mod & KMOD_ALT) != 0;
    if (down && !event.key.repeat && (sym == SDLK_F11 || (alt && (sym == SDLK_RETURN || sym == SDLK_KP_ENTER)))) {
        window_->toggleFullscreen();
        return;
    }
    // The game acts on a release, so a release whose press it never heard
    // (Alt+Enter's Enter let go after Alt, a key held when the window got
    // the focus) must not reach it.
    const auto held =
        std::find_if(keysDown_.begin(), keysDown_.end(), [sym](const HeldKey& k) { return k.sym == sym; });
    if (!down) {
        if (held == keysDown_.end()) return;
        const auto code = static_cast<KeyCode>(held->code);
        keysDown_.erase(held);
        input_.post({K::KeyUp, {}, code});
        return;
    }
    if (alt) return; // Alt+F4 and friends belong to the window manager
    // Keys without a meaning still reach the game as Other: "any key" is one.
    if (isModifier(sym)) return;
    KeyCode key = keyCodeOf(sym);
    if (key == KeyCode::Tab && (event.key.keysym.mod & KMOD_SHIFT) != 0) key = KeyCode::BackTab;
    if (event.key.repeat) {
        // Held arrows walk on; any other held key acts once.
        if (!repeats(key)) return;
        input_.post({K::KeyDown, {}, key});
        input_.post({K::KeyUp, {}, key});
        return;
    }
    if (held == keysDown_.end()) keysDown_.push_back({sym, static_cast<int>(key)});
    input_.post({K::KeyDown, {}, key});
}

void Application::handleEvent(const SDL_Event& event, bool input) {
    using K = InputSeam::Kind;
    switch (event.type) {
    case SDL_QUIT:
    case SDL_APP_TERMINATING: input_.post({K::Close}); return;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE: input_.post({K::Close}); return;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            // Like closing, the desktop's doing, not the player's input.
            input_.post({K::FocusLost});
            return;
        case SDL_WINDOWEVENT_LEAVE:
            if (input) input_.post({K::PointerLeft});
            return;
        case SDL_WINDOWEVENT_SIZE_CHANGED: window_->noteResized(); return;
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN:
            if (input) input_.post({K::Background});
            return;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
            window_->invalidate();
            if (input) input_.post({K::Foreground});
            return;
        case SDL_WINDOWEVENT_EXPOSED:
            // What the window showed is gone: present a frame again.
            window_->invalidate();
            return;
        default: return;
        }
    case SDL_RENDER_TARGETS_RESET:
        // The frame target's pixels are gone: the next frame is drawn whole,
        // not only where it changed.
        window_->invalidate();
        return;
    default: break;
    }
    // Scripted runs open only the script's own controller.
    if (gamepads_->handle(event)) return;
    if (!input) return;
    switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
        if (event.button.button != SDL_BUTTON_LEFT || mouseDown_) return;
        mouseDown_ = true;
        input_.post({K::TouchBegan, window_->windowToLogical({static_cast<float>(event.button.x),
                                                              static_cast<float>(event.button.y)})});
        return;
    case SDL_MOUSEMOTION: {
        const Vec2 at =
            window_->windowToLogical({static_cast<float>(event.motion.x), static_cast<float>(event.motion.y)});
        input_.post({mouseDown_ ? K::TouchMoved : K::Pointer, at});
        return;
    }
    case SDL_MOUSEBUTTONUP: {
        if (event.button.button != SDL_BUTTON_LEFT || !mouseDown_) return;
        mouseDown_ = false;
        const Vec2 at =
            window_->windowToLogical({static_cast<float>(event.button.x), static_cast<float>(event.button.y)});
        input_.post({K::TouchEnded, at});
        input_.post({K::Pointer, at});
        return;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: queueKeyEvent(event); return;
    case SDL_TEXTINPUT:
        // "?" is a character, typed with different keys on different layouts.
        if (std::string_view(event.text.text) == "?") {
            input_.post({K::KeyDown, {}, KeyCode::Question});
            input_.post({K::KeyUp, {}, KeyCode::Question});
        }
        return;
    default: return;
    }
}

} // namespace eng
