#pragma once
// The view: an SDL window (resizable, high-DPI, letterboxed show-all) or, in
// headless runs, an off-screen target of 1280 x 768 pixels. Maps window
// pixels to logical coordinates and back. Frames are drawn into a target
// texture of the output's pixel size, so that a screenshot can read the last
// frame at any time; a window shows it on present.

#include "engine/core/Math.h"

#include <memory>
#include <string>
#include <vector>

namespace eng {

class Renderer;
struct SurfaceAttributes;

/// How a real window opens: the smallest size the player may give it and
/// the size and full-screen state of an earlier run (0 x 0: the default).
struct WindowSetup {
    int minWidth = 0, minHeight = 0;
    int width = 0, height = 0;
    bool fullscreen = false;
    int display = -1; ///< the display it was on, -1 unknown
};

/// The show-all fit of a logical size into a frame: one uniform scale, the
/// scaled area centred, bands on the two sides that do not fill.
struct ShowAllFit {
    float scale = 1;
    Rect viewport; ///< in frame pixels, origin at the top-left of the frame
    static ShowAllFit compute(Size frame, Size logical);
    /// Frame pixel (origin top-left, y down) to logical (origin bottom-left, y up).
    [[nodiscard]] Vec2 frameToLogical(Vec2 pixel, Size logical) const;
};

class Window {
public:
    /// Null, with a clear message on stderr, when no display can be opened.
    /// A real window takes `setup`'s minimum size, and its remembered size
    /// and full-screen state on the display that size fits.
    static std::unique_ptr<Window> open(const std::string& title, bool headless,
                                        const SurfaceAttributes& attributes, const WindowSetup& setup = {});
    /// The display index whose usable area holds `width` x `height`:
    /// `preferred` when it does, else the first that does, else -1.
    /// `usable` lists each display's usable size.
    static int displayThatFits(const std::vector<Size>& usable, int preferred, int width, int height);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    void setLogicalSize(Size logical);
    [[nodiscard]] Size logicalSize() const;
    [[nodiscard]] Size pixelSize() const;
    [[nodiscard]] ShowAllFit fit() const;
    [[nodiscard]] Renderer& renderer();
    [[nodiscard]] bool isHeadless() const;
    /// The picture the window manager shows for the window (a PNG); a file
    /// that cannot be read leaves a log line and no icon. Nothing headless.
    void setIcon(const std::string& pngPath);
    /// Desktop fullscreen on / off (nothing in headless runs).
    void toggleFullscreen();
    [[nodiscard]] bool isFullscreen() const;
    /// The size it has when not full screen (window points), whether it is
    /// full screen, and its display: what the next run should restore.
    [[nodiscard]] WindowSetup geometry() const;
    /// The platform resized it (SDL's size-changed event).
    void noteResized();
    /// The hand pointer (over something that takes a click) or the arrow.
    void setHandCursor(bool hand);
    /// Follows a resize and hands the current fit to the renderer; call
    /// before drawing a frame.
    void prepareFrame();
    /// A point in window coordinates (SDL mouse events) to logical ones.
    [[nodiscard]] Vec2 windowToLogical(Vec2 windowPoint) const;
    /// Shows the drawn frame; headless, returns once it is drawn. Nothing
    /// when the renderer found the frame the same as the one before.
    void present();
    /// The window lost what it showed (uncovered, restored): the next frame
    /// is drawn and presented whatever it holds.
    void invalidate();
    /// Writes the last drawn frame as a PNG of the target's pixel size (RGB,
    /// opaque). False, with a log line, when it cannot be read or written.
    [[nodiscard]] bool saveScreenshot(const std::string& pngPath);

    struct Impl;

private:
    explicit Window(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

} // namespace eng
