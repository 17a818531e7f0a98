/*
 * Paints a small atlas in memory and builds the demo scene from it. init() cuts the atlas into
 * frames, then adds the backdrop, panel, title, moving sprites, button and press counter; the
 * motion comes from endless actions, so there is no per-frame code here. The button's callback
 * raises presses_ and rewrites counter_. buttonPosition() and presses() let a caller press the
 * button and check the outcome, which needs an init() that succeeded.
 */
#include "examples/demo/DemoScene.h"

#include "engine/actions/Actions.h"
#include "engine/director/Director.h"
#include "engine/input/Menu.h"
#include "engine/render/Label.h"
#include "engine/render/LayerColor.h"
#include "engine/render/NineSlice.h"
#include "engine/render/Sprite.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

namespace demo {

namespace {

// Coverage (0..1) of a rounded rectangle at pixel centre (px, py).
float roundedRect(float px, float py, float x, float y, float w, float h, float r) {
    // Clamping to the rectangle inset by r gives the nearest point of the core, so straight edges
    // and corners share one distance test. With x = 2, w = 60, r = 12 the core spans 14..50: a
    // centre at px = 2.5 on a side is 11.5 away and gets 1, one at 1.5 is 12.5 away and gets 0.
    // Needs w and h of at least 2 * r, or the clamp bounds would cross.
    const float cx = std::clamp(px, x + r, x + w - r);
    const float cy = std::clamp(py, y + r, y + h - r);
    const float d = std::hypot(px - cx, py - cy);
    return std::clamp(r - d + 0.5f, 0.0f, 1.0f);
}

// Writes pixels straight into a surface it does not own. The surface must have 4 bytes per pixel
// in the order R, G, B, A, and the rectangle must lie inside it, as fill() does no clipping.
struct Painter {
    SDL_Surface* surface;
    void fill(int x0, int y0, int w, int h, const std::function<SDL_Color(float, float)>& paint) {
        SDL_LockSurface(surface);
        for (int y = y0; y < y0 + h; ++y) {
            // Rows are stepped by pitch, which is in bytes and may be larger than width * 4.
            auto* row =
                static_cast<std::uint8_t*>(surface->pixels) + static_cast<std::ptrdiff_t>(y) * surface->pitch;
            for (int x = x0; x < x0 + w; ++x) {
                // `paint` sees coordinates relative to the rectangle, at pixel centres: the first
                // pixel is (0.5, 0.5) wherever the rectangle lies in the atlas.
                const SDL_Color c = paint(static_cast<float>(x - x0) + 0.5f, static_cast<float>(y - y0) + 0.5f);
                std::uint8_t* p = row + static_cast<std::ptrdiff_t>(x) * 4;
                p[0] = c.r;
                p[1] = c.g;
                p[2] = c.b;
                p[3] = c.a;
            }
        }
        SDL_UnlockSurface(surface);
    }
};

// Scales alpha alone and leaves the colour at full strength, so edge pixels are not premultiplied.
// Alpha 235 at coverage 0.5 becomes 117.
SDL_Color withCoverage(SDL_Color c, float coverage) {
    c.a = static_cast<std::uint8_t>(static_cast<float>(c.a) * coverage);
    return c;
}

// The demo's own atlas, 256 x 128 pixels at the content scale factor:
// a tile, a ball, a button and a panel.
eng::Texture* makeAtlas() {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 256, 128, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) return nullptr;
    SDL_FillRect(s, nullptr, 0);
    Painter p{s};
    p.fill(0, 0, 64, 64, [](float x, float y) {
        const float outer = roundedRect(x, y, 2, 2, 60, 60, 12);
        const float inner = roundedRect(x, y, 8, 8, 48, 48, 8);
        const SDL_Color face{250, 250, 250, 255};
        const SDL_Color rim{90, 90, 90, 255};
        // Alpha comes from the outer shape in both cases, so the outside edge is smooth while face
        // and rim meet in a hard step.
        return inner > 0 ? withCoverage(face, outer) : withCoverage(rim, outer);
    });
    p.fill(64, 0, 64, 64, [](float x, float y) {
        const float d = std::hypot(x - 32, y - 32);
        // The brightest point sits off-centre at (24, 22), and brightness falls with distance from
        // it: 20 pixels away shade is 0.5 and v is 127. The cap of 0.6 keeps the far side from
        // going black.
        const float shade = 1.0f - std::clamp(std::hypot(x - 24, y - 22) / 40.0f, 0.0f, 0.6f);
        const auto v = static_cast<std::uint8_t>(255 * shade);
        // A disc of radius 30 with a one-pixel soft edge: coverage is 1 up to d = 29.5, 0.5 at 30
        // and 0 from 30.5.
        return withCoverage({v, v, v, 255}, std::clamp(30.5f - d, 0.0f, 1.0f));
    });
    p.fill(128, 0, 128, 64, [](float x, float y) {
        const float c = roundedRect(x, y, 2, 2, 124, 60, 28);
        const bool top = y < 30;
        return withCoverage(top ? SDL_Color{120, 210, 110, 255} : SDL_Color{80, 170, 80, 255}, c);
    });
    p.fill(0, 64, 48, 48, [](float x, float y) {
        const float outer = roundedRect(x, y, 1, 1, 46, 46, 14);
        const float inner = roundedRect(x, y, 5, 5, 38, 38, 10);
        return inner > 0 ? withCoverage({255, 244, 220, 235}, outer) : withCoverage({150, 100, 60, 255}, outer);
    });
    eng::Texture* atlas = eng::Texture::createFromSurface(s, "demo-atlas");
    // Freed whether or not the texture was made; a null atlas goes on to init(), which then fails.
    SDL_FreeSurface(s);
    return atlas;
}

eng::SpriteFrame* frame(eng::Texture* atlas, float x, float y, float w, float h, const char* name) {
    return eng::SpriteFrame::create(atlas, {x, y, w, h}, false, {}, {w, h}, name);
}

} // namespace

DemoScene* DemoScene::create(const std::string& fontFile) { return eng::makeAutoreleased<DemoScene>(fontFile); }

bool DemoScene::init() {
    if (!Scene::init()) return false;
    eng::Texture* atlas = makeAtlas();
    if (!atlas) return false;
    // Frames in logical units: the atlas is drawn at twice its size.
    eng::SpriteFrame* tile = frame(atlas, 0, 0, 32, 32, "tile.png");
    // Frame coordinates are half the painted ones: the ball was filled at x = 64 with a width of
    // 64 and is cut here at x = 32 with a width of 32. Moving a fill in makeAtlas() means moving
    // its frame too.
    eng::SpriteFrame* ball = frame(atlas, 32, 0, 32, 32, "ball.png");
    eng::SpriteFrame* button = frame(atlas, 64, 0, 64, 32, "button.png");
    eng::SpriteFrame* panelFrame = frame(atlas, 0, 32, 24, 24, "panel.png");
    const eng::Size win = eng::Director::shared().winSize();

    addChild(eng::LayerColor::create({40, 60, 110, 255}), 0);

    eng::NineSliceSprite* panel = eng::NineSliceSprite::create(panelFrame, {960, 440});
    panel->setPosition(win.width / 2, 380);
    addChild(panel, 1);

    eng::Label* title = eng::Label::createTTF("Mirrapel engine demo", fontFile_, 52);
    // The title is the first label made, so a font that cannot be loaded ends init() here, before
    // the caption and counter_ are made from the same file.
    if (!title) return false;
    title->setPosition(win.width / 2, 690);
    title->enableShadow({0, 0, 0, 160}, {3, -3});
    addChild(title, 2);

    // A row of tiles: tinted, scaled and turning at their own pace.
    const eng::Color3B tints[] = {{255, 120, 120}, {255, 200, 90},  {250, 250, 120}, {140, 230, 140},
                                  {120, 200, 255}, {170, 140, 255}, {255, 150, 220}, {255, 255, 255}};
    // The centres run from x = 255 to 255 + 7 * 110 = 1025, which puts the middle of the row at
    // 640. `tints` must hold an entry for each pass.
    for (int i = 0; i < 8; ++i) {
        eng::Sprite* s = eng::Sprite::createWithSpriteFrame(tile);
        s->setPosition(255 + 110.0f * static_cast<float>(i), 450);
        s->setColor(tints[i]);
        s->setScale(1.6f + 0.1f * static_cast<float>(i % 3));
        // Each action is a full turn, so repeats join without a jump. Tile 0 takes 2 s and tile 7
        // takes 5.5 s, with neighbours turning in opposite directions.
        s->runAction(eng::act::repeatForever(
            eng::act::rotateBy(2.0f + 0.5f * static_cast<float>(i), i % 2 ? 360.0f : -360.0f)));
        addChild(s, 2);
    }

    eng::Sprite* bouncer = eng::Sprite::createWithSpriteFrame(ball);
    bouncer->setPosition(260, 320);
    bouncer->setColor({255, 170, 60});
    // The second move ends at the starting point (260, 320), so the loop restarts without a jump.
    bouncer->runAction(eng::act::repeatForever(eng::act::sequence({
        eng::act::easeBackOut(eng::act::moveTo(1.2f, {1020, 320})),
        eng::act::easeBounceOut(eng::act::moveTo(1.2f, {260, 320})),
    })));
    addChild(bouncer, 3);

    eng::Sprite* blinker = eng::Sprite::createWithSpriteFrame(tile);
    blinker->setPosition(640, 320);
    blinker->setScale(1.2f);
    // The quick tint runs between the fades, while the sprite is invisible, so the change of
    // colour is not seen; the slow tint then brings it back to white for the next round.
    blinker->runAction(eng::act::repeatForever(
        eng::act::sequence({eng::act::fadeOut(0.6f), eng::act::tintTo(0.01f, {120, 255, 200}),
                            eng::act::fadeIn(0.6f), eng::act::tintTo(0.6f, {255, 255, 255})})));
    addChild(blinker, 2);

    eng::Sprite* normal = eng::Sprite::createWithSpriteFrame(button);
    eng::Sprite* pressed = eng::Sprite::createWithSpriteFrame(button);
    pressed->setColor({193, 193, 193});
    // counter_ is still null here and is read only when the callback runs, so it has to be set
    // before the first press.
    button_ = eng::MenuItemSprite::create(normal, pressed, [this](eng::MenuItem*) {
        ++presses_;
        counter_->setString("Presses: " + std::to_string(presses_));
    });
    eng::Label* caption = eng::Label::createTTF("Press", fontFile_, 16);
    // Placed in the button's own unscaled space; as a child, the caption grows with the button's
    // scale of 2.2.
    caption->setPosition(button_->contentSize().width / 2, button_->contentSize().height / 2);
    caption->enableShadow({0, 60, 0, 200}, {1, -1});
    button_->addChild(caption, 1);
    button_->setPosition(win.width / 2, 210);
    button_->setScale(2.2f);
    eng::Menu* menu = eng::Menu::create();
    // With the menu at the origin, the button's position can be given in scene coordinates.
    menu->setPosition(0, 0);
    menu->addItem(button_);
    addChild(menu, 3);

    counter_ = eng::Label::createTTF("Presses: 0", fontFile_, 30, {400, 0}, eng::TextAlign::Center);
    counter_->setPosition(win.width / 2, 100);
    counter_->setColor({255, 240, 200});
    addChild(counter_, 2);
    return true;
}

// position() is relative to the menu, so the menu does the conversion.
eng::Vec2 DemoScene::buttonPosition() const { return button_->parent()->convertToWorldSpace(button_->position()); }

} // namespace demo
