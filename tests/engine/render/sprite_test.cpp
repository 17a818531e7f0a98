/*
 * Draws sprites, nine-slice panels and colour layers in a headless window and checks their sizes,
 * pixel colours and draw-call counts. Textures are painted in memory at two pixels per logical
 * unit, so a 40 x 20 image shows as 20 x 10. Tests that probe a sprite or panel place it at (640,
 * 384), the middle of the 1280 x 768 target, and pass the tree to drawTree. They then read the
 * result with shoot, so a shot has to follow the draw it checks. Batch figures come from the
 * renderer and describe the last frame.
 */
#include "engine/render/render_test_support.h"

#include "engine/render/LayerColor.h"
#include "engine/render/NineSlice.h"
#include "engine/render/Sprite.h"

#include <string>

namespace {

using rtest::Rgb;

constexpr SDL_Color kRed{255, 0, 0, 255};
constexpr SDL_Color kGreen{0, 255, 0, 255};
constexpr SDL_Color kBlue{0, 0, 255, 255};
constexpr SDL_Color kWhite{255, 255, 255, 255};

class SpriteTest : public rtest::HeadlessTest {
protected:
    // Draws `root` alone, the way the director draws a scene.
    void drawTree(eng::Node* root) {
        // The visit runs between the renderer's beginFrame and endFrame, inside the window's
        // prepareFrame and present. No director or scene takes part, so a bare node can be drawn.
        window_->prepareFrame();
        renderer().beginFrame();
        root->visit(renderer(), eng::AffineTransform::identity());
        renderer().endFrame();
        window_->present();
    }
};

TEST_F(SpriteTest, ContentSizeIsInLogicalUnits) {
    eng::Texture* texture = rtest::makeTexture(64, 32, [](int, int) { return kWhite; });
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->contentSize(), (eng::Size{32, 16}));

    eng::Sprite* whole = eng::Sprite::createWithTexture(texture);
    EXPECT_EQ(whole->contentSize(), (eng::Size{32, 16}));

    // Rectangles are in logical units too: the 10 x 6 crop becomes the content size directly, and
    // setTextureRect resizes the sprite again.
    eng::Sprite* cropped = eng::Sprite::createWithTexture(texture, {4, 2, 10, 6});
    EXPECT_EQ(cropped->contentSize(), (eng::Size{10, 6}));
    cropped->setTextureRect({0, 0, 20, 16});
    EXPECT_EQ(cropped->contentSize(), (eng::Size{20, 16}));

    // A trimmed frame keeps its untrimmed box.
    eng::SpriteFrame* trimmed = eng::SpriteFrame::create(texture, {0, 0, 8, 8}, false, {1, -1}, {12, 10}, "t.png");
    eng::Sprite* fromFrame = eng::Sprite::createWithSpriteFrame(trimmed);
    EXPECT_EQ(fromFrame->contentSize(), (eng::Size{12, 10}));
    // The rotated flag describes storage only, so the size must stay 5 x 7 and not turn into 7 x
    // 5.
    fromFrame->setSpriteFrame(eng::SpriteFrame::create(texture, {0, 0, 5, 7}, true, {}, {5, 7}, "r.png"));
    EXPECT_EQ(fromFrame->contentSize(), (eng::Size{5, 7}));
}

TEST_F(SpriteTest, CroppedRectShowsOnlyThatPartOfTheTexture) {
    // Left half red, right half blue; the crop keeps the left half, the way
    // the level timer shortens its bar.
    eng::Texture* texture = rtest::makeTexture(40, 20, [](int x, int) { return x < 20 ? kRed : kBlue; });
    eng::Sprite* sprite = eng::Sprite::createWithTexture(texture);
    // The texture is 20 x 10 units, so this rectangle is its red half. At scale 8 it covers 600 to
    // 680 across, which puts a dx of 36 just inside and 44 just outside. Uncropped, the sprite
    // would reach 720 and show blue there.
    sprite->setTextureRect({0, 0, 10, 10});
    sprite->setPosition(640, 384);
    sprite->setScale(8);
    drawTree(sprite);
    const auto shot = shoot();
    for (float dx : {-36.0f, 0.0f, 36.0f})
        EXPECT_TRUE(rtest::near(shot->at(640 + dx, 384), {255, 0, 0})) << dx << shot->at(640 + dx, 384);
    EXPECT_EQ(shot->at(640 + 44, 384), (Rgb{0, 0, 0}));
}

TEST_F(SpriteTest, AtlasFramesShowUprightWhetherStoredRotatedOrNot) {
    // The image as shown: top-left red, top-right green, bottom-left blue,
    // bottom-right white; 20 x 10 logical units (40 x 20 pixels).
    const auto shown = [](int x, int y) {
        const bool left = x < 20, top = y < 10;
        return top ? (left ? kRed : kGreen) : (left ? kBlue : kWhite);
    };
    // Stored turned clockwise: a 20 x 40 pixel region; the image's left edge
    // is now its top.
    const auto turned = [&](int x, int y) { return shown(y, 19 - x); };
    struct Case {
        const char* name;
        int w, h;
        std::function<SDL_Color(int, int)> paint;
        bool rotated;
    };
    // In the rotated case, turned maps a stored pixel back to the shown one: stored (19, 0) reads
    // shown (0, 0), which is red, so the shown top-left corner sits at the stored top right.
    const Case cases[] = {
        {"plain", 40, 20, shown, false},
        {"rotated", 20, 40, turned, true},
    };
    for (const Case& c : cases) {
        eng::Texture* atlas = rtest::makeTexture(c.w, c.h, c.paint, c.name);
        // The rectangle keeps the upright 20 x 10 size in both cases, although the rotated image
        // occupies 10 x 20 units of its atlas.
        eng::SpriteFrame* frame = eng::SpriteFrame::create(atlas, {0, 0, 20, 10}, c.rotated, {}, {20, 10}, c.name);
        eng::Sprite* sprite = eng::Sprite::createWithSpriteFrame(frame);
        EXPECT_EQ(sprite->contentSize(), (eng::Size{20, 10})) << c.name;
        sprite->setPosition(640, 384);
        sprite->setScale(8); // 160 x 80 on screen
        drawTree(sprite);
        const auto shot = shoot();
        // The sprite spans 560 to 720 across and 344 to 424 up, so the four probes are the centres
        // of its quadrants. Here y grows upwards, which makes 404 the top row.
        EXPECT_TRUE(rtest::near(shot->at(600, 404), {255, 0, 0})) << c.name << shot->at(600, 404);
        EXPECT_TRUE(rtest::near(shot->at(680, 404), {0, 255, 0})) << c.name << shot->at(680, 404);
        EXPECT_TRUE(rtest::near(shot->at(600, 364), {0, 0, 255})) << c.name << shot->at(600, 364);
        EXPECT_TRUE(rtest::near(shot->at(680, 364), {255, 255, 255})) << c.name << shot->at(680, 364);
    }
}

TEST_F(SpriteTest, ColourAndOpacityTintTheImage) {
    eng::Texture* white = rtest::makeTexture(8, 8, [](int, int) { return kWhite; });
    // Half-transparent texels too: premultiplied or not, the result must be
    // the same blend.
    eng::Texture* halfWhite = rtest::makeTexture(8, 8, [](int, int) { return SDL_Color{255, 255, 255, 128}; });
    struct Case {
        const char* name;
        eng::Texture* texture;
        eng::Color3B color;
        std::uint8_t opacity;
        Rgb expected;
    };
    // Expected colours are over a black frame: green at opacity 128 gives 255 * 128 / 255 = 128,
    // and texel alpha and opacity both at 128 give 128 * 128 / 255, about 64.
    const Case cases[] = {
        {"opaque white", white, {255, 255, 255}, 255, {255, 255, 255}},
        {"tinted red", white, {255, 0, 0}, 255, {255, 0, 0}},
        {"grey tint of a pressed button", white, {193, 193, 193}, 255, {193, 193, 193}},
        {"half opacity", white, {0, 255, 0}, 128, {0, 128, 0}},
        {"half-transparent texels", halfWhite, {255, 255, 255}, 255, {128, 128, 128}},
        {"both halves", halfWhite, {255, 255, 255}, 128, {64, 64, 64}},
        {"invisible", white, {255, 255, 255}, 0, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        eng::Sprite* sprite = eng::Sprite::createWithTexture(c.texture);
        sprite->setColor(c.color);
        sprite->setOpacity(c.opacity);
        sprite->setPosition(640, 384);
        sprite->setScale(10);
        drawTree(sprite);
        // The shot lives only until the end of this statement; the colour is returned by value, so
        // it outlasts the freed surface.
        const Rgb got = shoot()->at(640, 384);
        EXPECT_TRUE(rtest::near(got, c.expected, 3)) << c.name << ": " << got;
    }
}

TEST_F(SpriteTest, AnOpaquePictureCoversWhatIsUnderItAndBlendsWhenFaded) {
    eng::Texture* white = rtest::makeTexture(
        8, 8, [](int, int) { return kWhite; }, "opaque");
    ASSERT_TRUE(white->isOpaque());
    eng::Texture* holed = rtest::makeTexture(
        8, 8, [](int x, int) { return x == 0 ? SDL_Color{} : kWhite; }, "holed");
    EXPECT_FALSE(holed->isOpaque());
    struct Case {
        const char* name;
        eng::Color3B color;
        std::uint8_t opacity;
        Rgb expected; // over a red layer
    };
    // The texture is opaque in every case, but an opacity below 255 must still blend with the
    // layer. At 128 red stays 255, while green and blue reach 255 * 128 / 255 = 128.
    const Case cases[] = {
        {"as it is", {255, 255, 255}, 255, {255, 255, 255}},
        {"tinted darker, as the play background", {98, 98, 98}, 255, {98, 98, 98}},
        {"half faded", {255, 255, 255}, 128, {255, 128, 128}},
        {"faded out", {255, 255, 255}, 0, {255, 0, 0}},
    };
    for (const Case& c : cases) {
        eng::Node* root = eng::Node::create();
        root->addChild(eng::LayerColor::create({255, 0, 0, 255}));
        eng::Sprite* sprite = eng::Sprite::createWithTexture(white);
        sprite->setColor(c.color);
        sprite->setOpacity(c.opacity);
        sprite->setPosition(640, 384);
        sprite->setScale(10);
        root->addChild(sprite);
        drawTree(root);
        const Rgb got = shoot()->at(640, 384);
        EXPECT_TRUE(rtest::near(got, c.expected, 3)) << c.name << ": " << got;
    }
}

TEST_F(SpriteTest, SpritesOfOneTextureInARowAreOneDrawCall) {
    eng::Texture* a = rtest::makeTexture(
        16, 16, [](int, int) { return kRed; }, "a");
    eng::Texture* b = rtest::makeTexture(
        16, 16, [](int, int) { return kBlue; }, "b");
    struct Case {
        const char* order; // a, b: sprites of those textures; c: a colour layer
        std::size_t calls;
        const char* batches; // the texture of each call as the observer sees it
    };
    // A batch ends where the texture changes, and runs are not merged across the change: aacaa
    // takes three calls although both ends use a. Layers carry no texture, so neighbouring ones
    // also share a call.
    const Case cases[] = {
        {"a", 1, "a"},
        {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", 1,
         "a"},
        {"aaabbb", 2, "ab"},
        {"ababab", 6, "ababab"},
        {"aacaa", 3, "aca"},
        {"cc", 1, "c"},
        {"", 0, ""},
    };
    for (const Case& c : cases) {
        std::string seen;
        std::size_t observedQuads = 0;
        renderer().setBatchObserver([&](const eng::BatchView& batch) {
            seen += batch.texture == a ? 'a' : batch.texture == b ? 'b' : batch.texture ? '?' : 'c';
            // Quads arrive as 4 corners and 6 indices each.
            EXPECT_EQ(batch.vertexCount * 6, batch.indexCount * 4) << c.order;
            observedQuads += static_cast<std::size_t>(batch.indexCount / 6);
        });
        eng::Node* root = eng::Node::create();
        float x = 0;
        for (char kind : std::string(c.order)) {
            // The cast gives both branches a common type, since LayerColor* and Sprite* do not
            // convert to each other.
            eng::Node* child = kind == 'c'
                                   ? static_cast<eng::Node*>(eng::LayerColor::create({9, 9, 9, 255}, {4, 4}))
                                   : eng::Sprite::createWithTexture(kind == 'a' ? a : b);
            child->setPosition(x += 5, 100);
            root->addChild(child);
        }
        drawTree(root);
        // The observer holds references to seen and observedQuads, so it is removed before they go
        // out of scope.
        renderer().setBatchObserver({});
        EXPECT_EQ(renderer().drawCallsLastFrame(), c.calls) << c.order;
        EXPECT_EQ(seen, c.batches) << c.order;
        EXPECT_EQ(renderer().quadsLastFrame(), std::string(c.order).size()) << c.order;
        EXPECT_EQ(observedQuads, std::string(c.order).size()) << c.order;
    }
}

TEST_F(SpriteTest, NineSliceKeepsCornersAndStretchesTheMiddle) {
    // 30 x 30 logical frame: red corners, green edges, blue middle.
    const auto paint = [](int x, int y) {
        const bool edgeX = x < 20 || x >= 40, edgeY = y < 20 || y >= 40;
        if (edgeX && edgeY) return kRed;
        if (edgeX || edgeY) return kGreen;
        return kBlue;
    };
    eng::Texture* texture = rtest::makeTexture(60, 60, paint);
    eng::SpriteFrame* frame = eng::SpriteFrame::create(texture, {0, 0, 30, 30}, false, {}, {30, 30}, "panel.png");
    eng::NineSliceSprite* panel = eng::NineSliceSprite::create(frame, {300, 150});
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->contentSize(), (eng::Size{300, 150}));
    panel->setPosition(640, 384);
    drawTree(panel);
    const auto shot = shoot();
    struct Probe {
        const char* where;
        float dx, dy;
        Rgb expected;
    };
    // The panel reaches 150 units to each side of the centre and 75 up and down, with 10-unit
    // corners. So (-141, -66) is still in a corner, (-134, -70) has passed into the bottom band,
    // and a dy of 80 lies above the panel.
    const Probe probes[] = {
        {"bottom-left corner", -145, -70, {255, 0, 0}},
        {"top-right corner", 145, 70, {255, 0, 0}},
        {"just inside a corner", -141, -66, {255, 0, 0}},
        {"left band", -145, 0, {0, 255, 0}},
        {"top band", 0, 70, {0, 255, 0}},
        {"just past the corner", -134, -70, {0, 255, 0}},
        {"middle", 0, 0, {0, 0, 255}},
        {"middle near the corner", -130, -60, {0, 0, 255}},
        {"outside", 0, 80, {0, 0, 0}},
    };
    for (const Probe& p : probes) {
        const Rgb got = shot->at(640 + p.dx, 384 + p.dy);
        EXPECT_TRUE(rtest::near(got, p.expected, 40)) << p.where << ": " << got;
    }

    // Smaller than its corners: they shrink and still meet, nothing else shows.
    panel->setContentSize({10, 10});
    drawTree(panel);
    const auto small = shoot();
    // Two 10-unit corners would need 20 units, but the panel now reaches only 5 from its centre.
    // Probes 3 away must hit shrunken corners, and the one 7 away is outside.
    EXPECT_TRUE(rtest::near(small->at(640 - 3, 384 - 3), {255, 0, 0}, 40)) << small->at(637, 381);
    EXPECT_TRUE(rtest::near(small->at(640 + 3, 384 + 3), {255, 0, 0}, 40)) << small->at(643, 387);
    EXPECT_EQ(small->at(640 + 7, 384), (Rgb{0, 0, 0}));
}

TEST_F(SpriteTest, ColourLayerFillsTheView) {
    eng::LayerColor* layer = eng::LayerColor::create({0, 0, 255, 255});
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->contentSize(), eng::Director::shared().winSize());
    drawTree(layer);
    const auto shot = shoot();
    // The first two points are opposite corner pixels of the target: a y of 0 reads image row 767
    // and a y of 767 reads row 0.
    for (eng::Vec2 p : {eng::Vec2{0, 0}, eng::Vec2{1279, 767}, eng::Vec2{640, 384}})
        EXPECT_EQ(shot->at(p.x, p.y), (Rgb{0, 0, 255}));
}

} // namespace
