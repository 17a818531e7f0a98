#pragma once
// The application object and the platform loop around it.
//
// A game derives from Application and overrides the hooks; `run` opens the
// window (or the off-screen target with `headless`), calls
// `didFinishLaunching`, and runs frames until the director's end request or
// the window is closed. Minimising the window is "entered the background"
// (the frame loop stops, the music stream pauses); restoring it is "will
// enter the foreground".

#include "engine/core/Math.h"
#include "engine/platform/InputSeam.h"
#include "engine/platform/Window.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

union SDL_Event;

namespace eng {

class Gamepads;
class Window;

/// What the application asks of the drawing surface. The colour sizes go to
/// the window; depth and stencil do not, since every frame is drawn into a
/// colour-only frame target that the window is only copied from.
struct SurfaceAttributes {
    int red = 8, green = 8, blue = 8, alpha = 8, depth = 24, stencil = 8;
};

struct RunOptions {
    bool headless = false; ///< off-screen 1280 x 768 target, silent audio
    std::string title;     ///< window title when a view must be made
    /// A script drives the run: real mouse, key and controller input (and
    /// minimising) is ignored so that it cannot disturb the script; window
    /// closing still ends and a focus loss is still reported. The script's
    /// own virtual controller is heard.
    bool scripted = false;
    WindowSetup window; ///< ignored when headless
};

class Application {
public:
    Application();
    virtual ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    /// The one live application object, or null.
    static Application* current();

    /// Asked once before the drawing surface is made.
    virtual SurfaceAttributes surfaceAttributes() { return {}; }
    /// The launch steps; false aborts the run.
    virtual bool didFinishLaunching() = 0;
    virtual void didEnterBackground() {}
    virtual void willEnterForeground() {}
    /// The platform ends the application (window closed, logout, SIGTERM,
    /// SIGINT); runs once, before the end request. Not run when the game
    /// itself asks the director to end.
    virtual void willTerminate() {}
    /// The window lost the keyboard focus to another one (while it stays
    /// on screen; minimising is the background).
    virtual void didLoseFocus() {}

    /// The view: created on demand by the game's launch steps.
    [[nodiscard]] Window* window() const { return window_.get(); }
    /// Creates the view (window or off-screen target) if there is none.
    Window* ensureWindow(const std::string& title);
    [[nodiscard]] const RunOptions& options() const { return options_; }
    void setOptions(RunOptions o) { options_ = std::move(o); }
    /// The PNG the window manager shows for the window once it is made.
    void setWindowIcon(std::string pngPath) { iconPath_ = std::move(pngPath); }

    /// Real-time loop until the end; returns the process exit status. Game
    /// time advances in the seam's fixed steps, as many as the real time
    /// gone by calls for, then the frame is drawn once.
    int run();
    /// Launches (didFinishLaunching), makes the view if the game did not,
    /// opens the audio device (silent when headless), without running frames
    /// (scripted runs drive frames themselves). False when launching failed
    /// or no view could be made (the window wrote why).
    bool launch();
    /// The platform's events, then one step of the seam's exactly 1/60 s,
    /// presented. Without a view, or with `draw` false, it runs undrawn.
    void step(bool draw = true);
    /// Where every input enters the game and every step is run.
    [[nodiscard]] InputSeam& input() { return input_; }
    /// Draws the current state into the view without advancing anything
    /// (scripted headless runs draw only when a screenshot is asked for).
    void redraw();
    /// Background / foreground as the platform would report them. Entering
    /// the background stops the frame loop and pauses the music stream, then
    /// calls didEnterBackground; coming back restarts the loop and calls
    /// willEnterForeground (the game resumes its music itself). Repeated
    /// calls in the same state do nothing.
    void enterBackground();
    void enterForeground();
    [[nodiscard]] bool isInBackground() const { return background_; }
    /// The platform's end: willTerminate once, then the director's end.
    /// Inputs reach these three (and the background pair) through the seam.
    void requestClose();
    /// The focus went to another window.
    void loseFocus();
    /// The game controllers (opened by launch()).
    [[nodiscard]] Gamepads& gamepads() { return *gamepads_; }
    [[nodiscard]] const Gamepads& gamepads() const { return *gamepads_; }

private:
    /// Handles pending SDL events; input only when `input` is true.
    void pumpEvents(bool input);
    void handleEvent(const SDL_Event& event, bool input);
    /// Asks the texture cache for the picture set that fits the window's
    /// pixels per logical unit.
    void followPixelScale();
    /// Runs `steps` steps through the seam, the last one drawn when `draw`;
    /// stops early at the end request or the background.
    void advance(long steps, bool draw);

    RunOptions options_;
    std::string iconPath_;
    std::unique_ptr<Window> window_;
    InputSeam input_{*this};
    // After the seam, which its keys enter by.
    std::unique_ptr<Gamepads> gamepads_;
    void queueKeyEvent(const SDL_Event& event);
    /// Keys whose press reached the game and whose release has not yet:
    /// a release only reaches it after its press did, as the code its press
    /// had (Shift+Tab stays Shift+Tab when Shift is let go first).
    struct HeldKey {
        std::int32_t sym;
        int code; ///< the KeyCode the press reached the game as
    };
    std::vector<HeldKey> keysDown_;
    bool background_ = false;
    bool mouseDown_ = false;
    bool terminating_ = false;
    bool handShown_ = false;
};

} // namespace eng
