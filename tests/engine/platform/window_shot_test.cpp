#include "engine/render/render_test_support.h"

#include "engine/core/Scene.h"
#include "engine/render/LayerColor.h"
#include "engine/render/Sprite.h"

#include <SDL_opengl.h>

namespace {

using rtest::Rgb;

class WindowShotTest : public rtest::HeadlessTest {};

TEST_F(WindowShotTest, HeadlessTargetIsTheLogicalScreen) {
    EXPECT_TRUE(window_->isHeadless());
    EXPECT_EQ(window_->pixelSize(), (eng::Size{1280, 768}));
    EXPECT_FLOAT_EQ(window_->fit().scale, 1.0f);
    EXPECT_FLOAT_EQ(renderer().pixelsPerUnit(), 1.0f);
    // Full screen and resizing mean nothing without a screen.
    window_->toggleFullscreen();
    EXPECT_FALSE(window_->isFullscreen());
}

TEST_F(WindowShotTest, ShotShowsWhatWasDrawnWithYUp) {
    // A red block low on the left and a sprite whose upper half is green and
    // lower half blue; everything else stays black.
    eng::Scene* scene = eng::Scene::create();
    eng::LayerColor* red = eng::LayerColor::create({255, 0, 0, 255}, {200, 100});
    red->setPosition(100, 50);
    scene->addChild(red);
    eng::Texture* twoTone = rtest::makeTexture(20, 20, [](int, int y) {
        return y < 10 ? SDL_Color{0, 255, 0, 255} : SDL_Color{0, 0, 255, 255};
    });
    eng::Sprite* sprite = eng::Sprite::createWithTexture(twoTone);
    sprite->setScale(10); // 100 x 100 units around its centre
    sprite->setPosition(900, 500);
    scene->addChild(sprite);
    eng::Director::shared().runWithScene(scene);
    drawFrame();

    const auto shot = shoot();
    ASSERT_EQ(shot->surface->w, 1280);
    ASSERT_EQ(shot->surface->h, 768);
    struct Probe {
        const char* where;
        eng::Vec2 logical;
        Rgb expected;
    };
    const Probe probes[] = {
        {"inside the red block", {200, 100}, {255, 0, 0}},
        {"red block's lower-left corner", {101, 51}, {255, 0, 0}},
        {"below the red block", {200, 45}, {0, 0, 0}},
        {"where a y-down mapping would put it", {200, 668}, {0, 0, 0}},
        {"upper half of the sprite", {900, 530}, {0, 255, 0}},
        {"lower half of the sprite", {900, 470}, {0, 0, 255}},
        {"far corner", {1270, 760}, {0, 0, 0}},
    };
    for (const Probe& p : probes) {
        const Rgb got = shot->at(p.logical.x, p.logical.y);
        EXPECT_TRUE(rtest::near(got, p.expected)) << p.where << ": " << got;
    }
    // The image rows run top-down: the red block sits in the bottom rows.
    EXPECT_EQ(shot->pixel(200, 767 - 100), (Rgb{255, 0, 0}));
}

TEST_F(WindowShotTest, BandsStayBlackOutsideTheFit) {
    // A renderer fitted into a narrower viewport clips whatever lies outside.
    window_->prepareFrame();
    renderer().setViewport({1280, 768}, {160, 0, 960, 576}, 0.75f);
    renderer().beginFrame();
    eng::LayerColor* fill = eng::LayerColor::create({255, 255, 255, 255}, {2000, 2000});
    fill->setPosition(-300, -300);
    fill->visit(renderer(), eng::AffineTransform::identity());
    renderer().endFrame();
    window_->present();
    const auto shot = shoot();
    EXPECT_EQ(shot->pixel(100, 100), (Rgb{0, 0, 0}));  // left band
    EXPECT_EQ(shot->pixel(1200, 100), (Rgb{0, 0, 0})); // right band
    EXPECT_EQ(shot->pixel(640, 700), (Rgb{0, 0, 0}));  // below the viewport
    EXPECT_EQ(shot->pixel(640, 300), (Rgb{255, 255, 255}));
}

TEST_F(WindowShotTest, UnwritableShotFailsWithALogLine) {
    testing::internal::CaptureStderr();
    EXPECT_FALSE(window_->saveScreenshot("/nonexistent-folder/shot.png"));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("/nonexistent-folder/shot.png"), std::string::npos) << err;
}

} // namespace

namespace {

// The frames are drawn into the colour-only frame target: a depth or
// stencil buffer behind the window, 4 bytes a pixel at its size, would never
// be read, however much of one the application asks for.
TEST(WindowSurface, TheWindowHasNoDepthOrStencilBufferWhateverTheApplicationAsks) {
    eng::EngineContext engine;
    const eng::SurfaceAttributes asked{.red = 8, .green = 8, .blue = 8, .alpha = 8, .depth = 24, .stencil = 8};
    auto window = eng::Window::open("surface test", true, asked);
    ASSERT_NE(window, nullptr);
    ASSERT_NE(SDL_GL_GetCurrentContext(), nullptr);
    // Asked of GL itself, of the window's own framebuffer: the one bound is
    // the frame target's.
    using Bind = void(APIENTRY*)(GLenum, GLuint);
    using GetInteger = void(APIENTRY*)(GLenum, GLint*);
    using GetAttachment = void(APIENTRY*)(GLenum, GLenum, GLenum, GLint*);
    auto bind = reinterpret_cast<Bind>(SDL_GL_GetProcAddress("glBindFramebuffer"));
    auto getInteger = reinterpret_cast<GetInteger>(SDL_GL_GetProcAddress("glGetIntegerv"));
    auto attachment =
        reinterpret_cast<GetAttachment>(SDL_GL_GetProcAddress("glGetFramebufferAttachmentParameteriv"));
    ASSERT_TRUE(bind && getInteger && attachment);
    GLint target = 0;
    getInteger(GL_DRAW_FRAMEBUFFER_BINDING, &target);
    bind(GL_FRAMEBUFFER, 0);
    GLint colour = -1, depth = -1, stencil = -1;
    attachment(GL_FRAMEBUFFER, GL_BACK_LEFT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &colour);
    attachment(GL_FRAMEBUFFER, GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &depth);
    attachment(GL_FRAMEBUFFER, GL_STENCIL, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &stencil);
    bind(GL_FRAMEBUFFER, static_cast<GLuint>(target));
    EXPECT_EQ(colour, GL_FRAMEBUFFER_DEFAULT) << "the question reached the window's framebuffer";
    EXPECT_EQ(depth, GL_NONE);
    EXPECT_EQ(stencil, GL_NONE);
}

} // namespace
