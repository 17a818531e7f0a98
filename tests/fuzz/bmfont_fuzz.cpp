// The bitmap-font description (.fnt text). A font the parser accepts must
// hold what its contract promises, and laying out text with it (every glyph
// it has, kerning pairs, line breaks, stray bytes) must give finite boxes.

#include "FuzzWorld.h"

#include "engine/render/BMFont.h"
#include "engine/render/LabelImpl.h"
#include "engine/render/Utf8.h"

#include <cmath>
#include <memory>
#include <string>

namespace {

bool finite(const eng::Rect& r) {
    return std::isfinite(r.origin.x) && std::isfinite(r.origin.y) && std::isfinite(r.size.width) &&
           std::isfinite(r.size.height);
}

void checkFont(const eng::BMFontInfo& font) {
    FUZZ_CHECK(font.lineHeight > 0);
    FUZZ_CHECK(font.scaleW > 0 && font.scaleH > 0);
    FUZZ_CHECK(!font.pages.empty());
    for (const std::string& page : font.pages) FUZZ_CHECK(!page.empty());
    FUZZ_CHECK(!font.glyphs.empty());
    for (const auto& [id, g] : font.glyphs) {
        FUZZ_CHECK(id <= 0x10FFFF);
        FUZZ_CHECK(g.page >= 0 && static_cast<std::size_t>(g.page) < font.pages.size());
        FUZZ_CHECK(g.x >= 0 && g.y >= 0 && g.width >= 0 && g.height >= 0);
    }
}

void checkLayout(const std::shared_ptr<const eng::BMFontInfo>& font, const std::string& text) {
    for (eng::TextAlign align : {eng::TextAlign::Left, eng::TextAlign::Center, eng::TextAlign::Right}) {
        eng::BMText laid;
        laid.font = font;
        laid.layout(text, align);
        FUZZ_CHECK(std::isfinite(laid.textSize.width) && laid.textSize.width >= 0);
        FUZZ_CHECK(std::isfinite(laid.textSize.height) && laid.textSize.height > 0);
        for (const eng::BMText::Glyph& g : laid.glyphs) {
            FUZZ_CHECK(finite(g.local) && finite(g.texRect));
            FUZZ_CHECK(g.page >= 0 && static_cast<std::size_t>(g.page) < font->pages.size());
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string why;
    auto parsed = eng::parseBMFont(fuzzworld::text(data, size), &why);
    if (!parsed) {
        FUZZ_CHECK(why.rfind("line ", 0) == 0);
        return 0;
    }
    FUZZ_CHECK(why.empty());
    checkFont(*parsed);

    // Every glyph once, then the kerning pairs, then the game's own kind of
    // text with a line break and a byte that is not UTF-8.
    std::string text;
    std::size_t n = 0;
    for (const auto& entry : parsed->glyphs) {
        if (++n > 256) break;
        eng::utf8::append(text, entry.first);
    }
    text += '\n';
    n = 0;
    for (const auto& entry : parsed->kerning) {
        if (++n > 64) break;
        eng::utf8::append(text, static_cast<char32_t>(entry.first >> 32));
        eng::utf8::append(text, static_cast<char32_t>(entry.first & 0xFFFFFFFFu));
    }
    text += "\nLEVEL 12\n0123456789 \xff";
    checkLayout(std::make_shared<const eng::BMFontInfo>(std::move(*parsed)), text);
    return 0;
}
