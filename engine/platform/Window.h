#pragma once
// The view: an SDL window (resizable, high-DPI, letterboxed show-all) or, in
// headless runs, an off-screen target of 1280 x 768 pixels. Maps window
// pixels to logical coordinates and back. Frames are drawn into a target
// texture of the output's pixel size, so that a screenshot can read the last
// frame at any time; a window shows it on present.

#include "engine/core/Math.h"

#include <memory>
#include <string>

namespace eng {

class Renderer;
struct SurfaceAttributes;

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
    static std::unique_ptr<Window> open(const std::string& title, bool headless,
                                        const SurfaceAttributes& attributes);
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
