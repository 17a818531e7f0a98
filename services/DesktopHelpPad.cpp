/*
 * Builds the help panel for a controller player: a title, one row per entry of kLines with its
 * button pictures beside a sentence, and a footer. The row labels are made first because the box
 * is sized from the widest of them; the contents are then placed from the top down and become
 * children of the panel, which is handed back to the caller.
 */
#include "services/DesktopHelpPad.h"

#include "engine/render/Label.h"
#include "engine/render/LayerColor.h"
#include "engine/render/Sprite.h"
#include "services/Buttons.h"
#include "services/DesktopOverlay.h"

#include <algorithm>
#include <vector>

namespace host::help {
namespace {

struct Line {
    std::vector<const char*> glyphs; ///< atlas frames, left to right
    const char* text;
};

const Line kLines[] = {
    {{"pad-dpad", "pad-stick"}, "move the cursor over the board, the focus over buttons"},
    {{"pad-a"}, "touch the tile under the cursor, press the button"},
    {{"pad-b"}, "pause; in a dialog, close it; in the menu, leave"},
    {{"pad-start"}, "pause the level"},
    {{"pad-y"}, "show a hint"},
    {{"pad-back"}, "this help"},
};

constexpr float kTextSize = 26;
constexpr float kGlyphHeight = 44; // units each glyph is drawn at
constexpr float kLineHeight = 56;
constexpr float kGlyphColumn = 120; // room for two glyphs side by side
constexpr float kPadding = 40;
constexpr float kTitleGap = 64;

} // namespace

eng::Node* makeControllerPanel(eng::Size screen) {
    const std::string& font = overlay::fontFile();
    eng::Label* title = eng::Label::createTTF("Controller", font, kTextSize);
    eng::Label* footer = eng::Label::createTTF(
        "Right on the d-pad: the rules. Any other button, key or click closes the help.", font, kTextSize);
    // Kept index for index with kLines, so a label that could not be made stays in the list as
    // null and the later rows still get their own text.
    std::vector<eng::Label*> texts;
    float textWidth = 0;
    for (const Line& line : kLines) {
        eng::Label* label = eng::Label::createTTF(line.text, font, kTextSize, {}, eng::TextAlign::Left);
        texts.push_back(label);
        if (label) textWidth = std::max(textWidth, label->contentSize().width);
    }
    const float rows = static_cast<float>(std::size(kLines));
    float width = kGlyphColumn + textWidth;
    if (footer) width = std::max(width, footer->contentSize().width);
    // With six rows the height is 2 * 40 + 2 * 64 + 6 * 56 = 544 units, one title gap each for
    // title and footer. Clamping to the screen keeps the centred position from going negative.
    const eng::Size box{std::min(screen.width, kPadding * 2 + width),
                        std::min(screen.height, kPadding * 2 + kTitleGap * 2 + rows * kLineHeight)};
    eng::LayerColor* panel = eng::LayerColor::create({16, 24, 40, 235}, box);
    if (!panel) return nullptr;
    panel->setPosition((screen.width - box.width) / 2, (screen.height - box.height) / 2);

    float y = box.height - kPadding - kTextSize / 2;
    if (title) {
        title->setPosition(box.width / 2, y);
        title->setColor(eng::Color3B::WHITE);
        panel->addChild(title);
    }
    // At 544 units the title is centred at 491, so the rows run from 427 down to 147, above the
    // footer at 53.
    y -= kTitleGap;
    for (std::size_t i = 0; i < std::size(kLines); ++i) {
        const Line& line = kLines[i];
        float x = kPadding;
        for (const char* name : line.glyphs) {
            eng::Sprite* glyph = ui::sprite(name);
            if (!glyph) continue;
            const eng::Size size = glyph->contentSize();
            // Scaled evenly to a common height, so a picture 88 high gets 0.5; the test avoids a
            // division by zero.
            if (size.height > 0) glyph->setScale(kGlyphHeight / size.height);
            glyph->setAnchorPoint({0, 0.5f});
            glyph->setPosition(x, y);
            panel->addChild(glyph);
            // contentSize is unscaled here, so the drawn width needs the scale. Two square
            // pictures take 44 + 8 + 44 = 96 of the column's 120 units.
            x += size.width * glyph->scaleX() + 8;
        }
        if (eng::Label* text = texts[i]) {
            text->setAnchorPoint({0, 0.5f});
            text->setPosition(kPadding + kGlyphColumn, y);
            text->setColor(eng::Color3B::WHITE);
            panel->addChild(text);
        }
        y -= kLineHeight;
    }
    if (footer) {
        footer->setPosition(box.width / 2, kPadding + kTextSize / 2);
        footer->setColor(eng::Color3B::WHITE);
        panel->addChild(footer);
    }
    return panel;
}

} // namespace host::help
