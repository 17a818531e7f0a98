#pragma once
// Text. Two kinds: TrueType (a font file and a point size, rasterised at the
// window's pixel scale so it stays crisp) and bitmap font (a text .fnt file
// with one page image at the content scale factor). Text is UTF-8; a byte
// that is not valid UTF-8 is taken as the Latin-1 character of that value; a
// character the font lacks is skipped. The content size is the text's box
// in logical units (or the given dimensions); the anchor defaults to the
// centre; lines are aligned within the box, the first line at its top. The
// node's colour tints the text.

#include "engine/render/Sprite.h"

#include <memory>
#include <string>

namespace eng {

enum class TextAlign { Left, Center, Right };

class Label : public Node {
public:
    /// Null, with a log line naming the file, when the font cannot be read.
    /// `dimensions` 0 x 0: the box fits the text.
    /// Off: TrueType labels keep their text but make no image and take no
    /// size from it (a run of the rules that draws nothing). On by default.
    static void setRasterising(bool on);
    static Label* createTTF(const std::string& text, const std::string& fontFile, float pointSize,
                            Size dimensions = {}, TextAlign align = TextAlign::Left);
    /// Null, with a log line naming the file, when the .fnt or its page is
    /// missing or malformed.
    static Label* createBMFont(const std::string& fntFile, const std::string& text,
                               TextAlign align = TextAlign::Left);

    void setString(const std::string& text);
    [[nodiscard]] const std::string& string() const { return text_; }
    void setAlignment(TextAlign align);
    [[nodiscard]] TextAlign alignment() const { return align_; }
    /// A copy of the text drawn behind it, offset in logical units, no blur.
    void enableShadow(Color4B color, Size offset);
    /// TrueType: the pixels per logical unit its image was last made at (it
    /// is made again when the window's scale changes). Bitmap fonts: 0.
    [[nodiscard]] float rasterScale() const;
    /// How tall its capitals are drawn ("H", or "0" in a face without
    /// letters), in the label's own units: a bitmap font's with their
    /// outline. 0 when the font has neither. What a check of the smallest
    /// text on a screen measures.
    [[nodiscard]] float capitalHeight() const;

    void visit(Renderer& renderer, const AffineTransform& parentToWorld) override;
    void draw(Renderer& renderer, const AffineTransform& toWorld) override;

    struct Impl;

protected:
    Label();
    ~Label() override;
    template <class T, class... A> friend T* makeAutoreleased(A&&...);
    void relayout();
    std::string text_;
    TextAlign align_ = TextAlign::Left;
    std::unique_ptr<Impl> impl_;
};

} // namespace eng
