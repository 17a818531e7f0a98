/*
 * Builds labels on one of two engines, TTFText or BMText, chosen by the factory and recorded in
 * impl_->isTTF. The factories and the text and alignment setters end in relayout, which has the
 * engine lay out the text and takes the content size from the result. visit makes a TrueType image
 * again when the renderer's scale has changed, and draw uploads a waiting image before using it.
 * Bitmap fonts are parsed once and shared between labels, each label holding its own list of page
 * textures.
 */
#include "engine/render/Label.h"

#include "engine/render/TextureSource.h"
#include "engine/core/Log.h"
#include "engine/core/Files.h"
#include "engine/render/LabelImpl.h"
#include "engine/render/Quad.h"

#include <map>

namespace eng {

namespace {

// Parsed .fnt files by full path: many labels share one font.
std::map<std::string, std::shared_ptr<const BMFontInfo>>& parsedFonts() {
    static std::map<std::string, std::shared_ptr<const BMFontInfo>> fonts;
    return fonts;
}

// Keeps the slash so that a page name can be appended: "fonts/a.fnt" gives "fonts/", and a bare
// "a.fnt" gives an empty string.
std::string folderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

Color4B scaledAlpha(Color4B c, std::uint8_t opacity) {
    // Adding 127 rounds to the nearest value: 200 at opacity 127 is 99.6 and becomes 100, where
    // plain division would give 99. Opacity 255 leaves the alpha unchanged.
    c.a = static_cast<std::uint8_t>((c.a * opacity + 127) / 255);
    return c;
}

} // namespace

Label::Label() : impl_(std::make_unique<Impl>()) { setAnchorPoint({0.5f, 0.5f}); }
// Defined here because the unique_ptr needs the complete Impl to destroy it, and Label.h only
// declares that type.
Label::~Label() = default;

Label* Label::createTTF(const std::string& text, const std::string& fontFile, float pointSize, Size dimensions,
                        TextAlign align) {
    const std::string full = files::assetPath(fontFile);
    std::string why;
    if (!TTFText::canOpen(full, why)) {
        log::error("label", "cannot read font " + fontFile + ": " + why);
        return nullptr;
    }
    Label* label = makeAutoreleased<Label>();
    if (!label) return nullptr;
    // The fields are filled in directly, so the text is rasterised once, by the relayout at the
    // end. isTTF is already true by default.
    TTFText& t = label->impl_->ttf;
    t.fontPath = full;
    t.fontName = fontFile;
    t.pointSize = pointSize;
    t.dimensions = dimensions;
    label->align_ = align;
    label->text_ = text;
    label->relayout();
    return label;
}

Label* Label::createBMFont(const std::string& fntFile, const std::string& text, TextAlign align) {
    const std::string full = files::assetPath(fntFile);
    std::shared_ptr<const BMFontInfo> font;
    if (auto it = parsedFonts().find(full); it != parsedFonts().end()) {
        font = it->second;
    } else {
        // An empty path counts as unreadable and is never opened.
        const auto bytes = full.empty() ? std::nullopt : files::readFile(full);
        if (!bytes) {
            log::error("label", "cannot read bitmap font " + fntFile);
            return nullptr;
        }
        std::string why;
        auto parsed = parseBMFont(*bytes, &why);
        if (!parsed) {
            log::error("label", "malformed bitmap font " + fntFile + ": " + why);
            return nullptr;
        }
        font = std::make_shared<const BMFontInfo>(std::move(*parsed));
    }
    std::vector<RefPtr<Texture>> pages;
    // Textures are added in page id order, because draw uses a glyph's page number as the index
    // into this list.
    for (const std::string& page : font->pages) {
        // The cache names the file in its log line when a page is missing.
        Texture* texture = textureForPath(folderOf(fntFile) + page);
        if (!texture) return nullptr;
        pages.emplace_back(texture);
    }
    // Stored only once the pages have loaded, so a font with a missing page is read afresh on the
    // next call. For a font that came from the map, emplace changes nothing. It must come before
    // `font` is moved into the label below.
    parsedFonts().emplace(full, font);

    Label* label = makeAutoreleased<Label>();
    if (!label) return nullptr;
    label->impl_->isTTF = false;
    label->impl_->bm.font = std::move(font);
    label->impl_->bm.pages = std::move(pages);
    label->align_ = align;
    label->text_ = text;
    label->relayout();
    return label;
}

void Label::setString(const std::string& text) {
    // Equal text returns early, which spares a new rasterisation when a caller sets the same
    // string repeatedly.
    if (text == text_) return;
    text_ = text;
    relayout();
}

void Label::setAlignment(TextAlign align) {
    if (align == align_) return;
    align_ = align;
    relayout();
}

// Needs no relayout: the shadow is added in draw and does not enlarge the content size.
void Label::enableShadow(Color4B color, Size offset) {
    impl_->shadow = true;
    impl_->shadowColor = color;
    impl_->shadowOffset = offset;
}

float Label::rasterScale() const { return impl_->isTTF ? impl_->ttf.rasterScale : 0.0f; }

float Label::capitalHeight() const {
    if (impl_->isTTF) return impl_->ttf.capitalHeight();
    if (!impl_->bm.font) return 0;
    // Tries H first and the digit only when H is absent. The height is in page pixels, and
    // kLayoutScale brings it to the label's units.
    for (char32_t cp : {U'H', U'0'}) {
        const auto it = impl_->bm.font->glyphs.find(cp);
        if (it != impl_->bm.font->glyphs.end()) return static_cast<float>(it->second.height) / kLayoutScale;
    }
    return 0;
}

// Each given dimension overrides the text's own size on its axis alone: dimensions 200 x 0 around
// text of 120 x 30 make a box of 200 x 30. Empty text has size zero, so only the given dimensions
// remain.
void Label::relayout() {
    Size box;
    if (impl_->isTTF) {
        TTFText& t = impl_->ttf;
        t.rasterise(text_, align_, currentTextScale());
        box = t.textSize;
        if (t.dimensions.width > 0) box.width = t.dimensions.width;
        if (t.dimensions.height > 0) box.height = t.dimensions.height;
    } else {
        impl_->bm.layout(text_, align_);
        box = impl_->bm.textSize;
    }
    setContentSize(box);
}

void Label::visit(Renderer& renderer, const AffineTransform& parentToWorld) {
    // Re-rasterised before the transform is taken, because the box may
    // change by a pixel when the window's scale does.
    if (impl_->isTTF && isVisible() && impl_->ttf.rasterScale != renderer.pixelsPerUnit() &&
        renderer.pixelsPerUnit() > 0) {
        // rasterise records the scale before anything in it can fail, so empty text or a failed
        // render is not tried again on each visit. A hidden label skips this and catches up once
        // it is visible. One made at scale 1 before a renderer existed is redone here if the real
        // scale differs.
        TTFText& t = impl_->ttf;
        t.rasterise(text_, align_, renderer.pixelsPerUnit());
        Size box = t.textSize;
        if (t.dimensions.width > 0) box.width = t.dimensions.width;
        if (t.dimensions.height > 0) box.height = t.dimensions.height;
        setContentSize(box);
    }
    Node::visit(renderer, parentToWorld);
}

void Label::draw(Renderer& renderer, const AffineTransform& toWorld) {
    const Color4B color = vertexColor(*this);
    // The shadow fades with the label, since its own alpha is multiplied by that of the text
    // colour.
    const Color4B shadow = scaledAlpha(impl_->shadowColor, color.a);
    const Vec2 shadowShift{impl_->shadowOffset.width, impl_->shadowOffset.height};

    if (impl_->isTTF) {
        TTFText& t = impl_->ttf;
        // Rasterising leaves only a surface; the texture is made here, when there is a renderer.
        // Empty text leaves no texture, and nothing is drawn.
        t.upload();
        if (!t.texture) return;
        const Size box = contentSize();
        float x = 0;
        // Places the whole image in the box; the lines within it were aligned by rasterise. Text
        // wider than the box overhangs both sides when centred: 120 in 100 starts at -10.
        if (align_ == TextAlign::Center) x = (box.width - t.textSize.width) / 2;
        if (align_ == TextAlign::Right) x = box.width - t.textSize.width;
        // y grows upwards, so this puts the image at the top of the box: height 30 in a box of 50
        // starts at y 20.
        const Rect local{x, box.height - t.textSize.height, t.textSize.width, t.textSize.height};
        const Size whole = t.texture->contentSize();
        const Rect all{0, 0, whole.width, whole.height};
        if (impl_->shadow) {
            const Rect shifted{local.origin + shadowShift, local.size};
            drawImageQuad(renderer, toWorld, t.texture.get(), all, false, shifted, 0, 0, 1, 1, shadow);
        }
        drawImageQuad(renderer, toWorld, t.texture.get(), all, false, local, 0, 0, 1, 1, color);
        return;
    }

    BMText& b = impl_->bm;
    const auto drawGlyphs = [&](Vec2 shift, Color4B c) {
        for (const BMText::Glyph& g : b.glyphs) {
            // Guards the index into pages. The next check passes over glyphs without an area,
            // which have nothing to draw.
            if (g.page < 0 || static_cast<std::size_t>(g.page) >= b.pages.size()) continue;
            if (g.local.size.width <= 0 || g.local.size.height <= 0) continue;
            drawImageQuad(renderer, toWorld, b.pages[static_cast<std::size_t>(g.page)].get(), g.texRect, false,
                          Rect{g.local.origin + shift, g.local.size}, 0, 0, 1, 1, c);
        }
    };
    // The shadow gets a full pass of its own first, so that no glyph's shadow falls over a
    // neighbour already drawn.
    if (impl_->shadow) drawGlyphs(shadowShift, shadow);
    drawGlyphs({}, color);
}

} // namespace eng
