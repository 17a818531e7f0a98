#pragma once
// Batched textured-triangle drawing on SDL's renderer. Quads of one texture
// drawn in a row make one batch, one SDL_RenderGeometry call; a texture
// change or a flush ends the batch. Coordinates are logical; the renderer
// maps them to window pixels (show-all letterbox, y flipped).
//
// A frame's batches go to SDL when the frame ends, and only when they differ
// from the frame before (geometry, colours, textures and their images, the
// viewport): a frame in which nothing moved leaves the target as it is, and
// the window need not present it again. A frame that differs only in places
// redraws only those places: the target still holds the rest.

#include "engine/core/Math.h"

#include <cstddef>
#include <functional>
#include <memory>

struct SDL_Renderer;
struct SDL_Vertex;

namespace eng {

class Texture;

/// One corner of a quad.
struct Vertex {
    Vec2 position; ///< world (logical) coordinates
    Vec2 uv;       ///< texture coordinates 0..1
    Color4B color; ///< multiplied into the texel
};

/// One batch as it was handed to SDL_RenderGeometry (vertices in pixels).
struct BatchView {
    Texture* texture; ///< null: solid colour
    const SDL_Vertex* vertices;
    int vertexCount;
    const int* indices;
    int indexCount;
};

class Renderer {
public:
    explicit Renderer(SDL_Renderer* sdl);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    /// Logical size and the pixel viewport it is fitted into (show-all).
    void setViewport(Size logical, Rect pixelViewport, float pixelsPerUnit);
    [[nodiscard]] float pixelsPerUnit() const;
    /// Queues a quad (4 corners: bottom-left, bottom-right, top-right, top-left).
    /// `texture` null draws a solid colour.
    void drawQuad(Texture* texture, const Vertex corners[4]);
    /// Ends the pending batch: within a frame it goes to SDL at the frame's
    /// end (see endFrame), outside one at once.
    void flush();
    /// Starts a frame: clears to black (the bars) and clips to the viewport.
    void beginFrame();
    /// Closes the frame: sends its batches to SDL unless the frame is the
    /// same as the one before (a second call only flushes); presentation is
    /// the window's job.
    void endFrame();
    /// A frame that is not drawn at all (the pictures it would use are
    /// being swapped): nothing is sent, the target keeps the last frame, and
    /// lastFrameDrawn() is false. The next frame is compared with that one.
    void skipFrame();
    /// False when the last frame was the same picture as the one before, or
    /// skipped, and nothing was sent to SDL.
    [[nodiscard]] bool lastFrameDrawn() const;
    /// Pixels of the target the last frame cleared and drew again: the
    /// whole viewport, or only where it differed from the frame before
    /// (0 when it was not sent at all).
    [[nodiscard]] std::size_t pixelsDrawnLastFrame() const;
    /// The target no longer holds the last frame (made anew, drawn into by
    /// others): the next frame is sent whatever it holds.
    void invalidate();
    /// Batches (SDL_RenderGeometry calls when drawn) of the last complete frame.
    [[nodiscard]] std::size_t drawCallsLastFrame() const;
    /// Quads queued during the last complete frame.
    [[nodiscard]] std::size_t quadsLastFrame() const;
    /// Sees every batch just before it is sent (benches replay a frame's
    /// geometry with it); an empty function stops watching.
    void setBatchObserver(std::function<void(const BatchView&)> observer);
    [[nodiscard]] SDL_Renderer* sdl() const;
    /// True when textures and vertex colours are premultiplied by alpha (the
    /// GL renderers); false on a renderer without custom blend modes.
    [[nodiscard]] bool premultipliedAlpha() const;
    /// The blend mode every texture of this renderer is given.
    [[nodiscard]] int blendMode() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

/// The renderer of the running window (null before the window exists, e.g.
/// in pure unit tests: texture uploads then fail cleanly).
Renderer* currentRenderer();
void setCurrentRenderer(Renderer* renderer);

} // namespace eng
