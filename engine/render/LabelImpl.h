#pragma once
// The inside of a Label: one of two text engines behind the same node.

#include "engine/render/BMFont.h"
#include "engine/render/Label.h"
#include "engine/render/Texture.h"

#include <memory>
#include <string>
#include <vector>

struct SDL_Surface;

namespace eng {

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const;
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

/// TrueType text rasterised as one white image, tinted when drawn.
struct TTFText {
    std::string fontPath; ///< full path
    std::string fontName; ///< as given, for log lines
    float pointSize = 0;
    Size dimensions;
    /// Pixels per logical unit the current image was made at (0: none yet).
    float rasterScale = 0;
    SurfacePtr pending;      ///< made, not uploaded yet
    RefPtr<Texture> texture; ///< uploaded image
    Size textSize;           ///< logical size of the image

    /// Opens the font (at a nominal size) to check it can be read; the reason
    /// in `why` when not.
    [[nodiscard]] static bool canOpen(const std::string& fullPath, std::string& why);
    /// Rasterises `text` at `scale`; false (no image) for empty text.
    bool rasterise(const std::string& text, TextAlign align, float scale);
    /// Uploads the pending image (needs a renderer).
    void upload();
    /// The ink height of "H" (or "0") at one pixel a unit, in units.
    [[nodiscard]] float capitalHeight() const;
};

/// Glyph quads laid out from a parsed .fnt and its page textures.
struct BMText {
    std::shared_ptr<const BMFontInfo> font;
    std::vector<RefPtr<Texture>> pages;
    struct Glyph {
        Rect local;   ///< in the label's box, logical units
        Rect texRect; ///< in the page, logical units
        int page;
    };
    std::vector<Glyph> glyphs;
    Size textSize;

    void layout(const std::string& text, TextAlign align);
};

struct Label::Impl {
    bool isTTF = true;
    TTFText ttf;
    BMText bm;
    bool shadow = false;
    Color4B shadowColor{0, 0, 0, 255};
    Size shadowOffset;
};

/// The pixels-per-unit text should be made at now: the current renderer's,
/// or 1 before there is one.
[[nodiscard]] float currentTextScale();

} // namespace eng
