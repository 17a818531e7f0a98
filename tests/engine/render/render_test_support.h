#pragma once
// Shared by the render and window tests: a headless window made current for
// the test, images made in memory, pixels read back from the drawn frame.

#include "engine/director/Director.h"
#include "engine/context/EngineContext.h"
#include "engine/platform/Application.h"
#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "support/TempDir.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace rtest {

struct Rgb {
    int r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, Rgb c) {
    return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

/// True when every channel is within `tolerance`.
inline bool near(Rgb a, Rgb b, int tolerance = 8) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

/// An RGBA surface filled by `paint(x, y)` (pixels, y down).
inline SDL_Surface* makeSurface(int w, int h, const std::function<SDL_Color(int, int)>& paint) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_LockSurface(s);
    for (int y = 0; y < h; ++y) {
        auto* row = static_cast<std::uint8_t*>(s->pixels) + static_cast<std::ptrdiff_t>(y) * s->pitch;
        for (int x = 0; x < w; ++x) {
            const SDL_Color c = paint(x, y);
            row[x * 4 + 0] = c.r;
            row[x * 4 + 1] = c.g;
            row[x * 4 + 2] = c.b;
            row[x * 4 + 3] = c.a;
        }
    }
    SDL_UnlockSurface(s);
    return s;
}

/// An uploaded texture of `w` x `h` pixels painted by `paint`.
inline eng::Texture* makeTexture(int w, int h, const std::function<SDL_Color(int, int)>& paint,
                                 const std::string& key = "test") {
    SDL_Surface* s = makeSurface(w, h, paint);
    eng::Texture* t = eng::Texture::createFromSurface(s, key);
    SDL_FreeSurface(s);
    return t;
}

/// A fresh engine and a headless window that is the current renderer for
/// the test's length.
class HeadlessTest : public ::testing::Test {
protected:
    void SetUp() override {
        window_ = eng::Window::open("render test", true, eng::SurfaceAttributes{});
        ASSERT_NE(window_, nullptr);
        eng::setCurrentRenderer(&window_->renderer());
    }
    void TearDown() override {
        // The scenes go before the window they were drawn in.
        eng::Director::shared().reset();
        eng::setCurrentRenderer(nullptr);
        window_.reset();
    }

    eng::Renderer& renderer() { return window_->renderer(); }

    eng::EngineContext engine;

    /// Runs one frame of the director (draws the running scene).
    void drawFrame() {
        window_->prepareFrame();
        eng::Director::shared().runFrame(1.0f / 60, &window_->renderer());
        window_->present();
    }

    /// The frame's pixel at logical (x, y), read back through a PNG shot
    /// so that the whole path the script's `shot` takes is exercised.
    struct Shot {
        SDL_Surface* surface = nullptr;
        ~Shot() { SDL_FreeSurface(surface); }
        [[nodiscard]] Rgb pixel(int px, int py) const {
            SDL_Color c{};
            SDL_LockSurface(surface);
            const auto* p = static_cast<const std::uint8_t*>(surface->pixels) +
                            static_cast<std::ptrdiff_t>(py) * surface->pitch +
                            static_cast<std::ptrdiff_t>(px) * surface->format->BytesPerPixel;
            Uint32 value = 0;
            std::memcpy(&value, p, static_cast<std::size_t>(surface->format->BytesPerPixel));
            SDL_GetRGBA(value, surface->format, &c.r, &c.g, &c.b, &c.a);
            SDL_UnlockSurface(surface);
            return {c.r, c.g, c.b};
        }
        /// Logical coordinates (origin lower left) on the 1280 x 768 target.
        [[nodiscard]] Rgb at(float x, float y) const {
            return pixel(static_cast<int>(x), surface->h - 1 - static_cast<int>(y));
        }
    };
    std::unique_ptr<Shot> shoot() {
        TempDir dir;
        const std::string file = dir.file("shot.png");
        auto shot = std::make_unique<Shot>();
        EXPECT_TRUE(window_->saveScreenshot(file));
        shot->surface = IMG_Load(file.c_str());
        EXPECT_NE(shot->surface, nullptr) << IMG_GetError();
        return shot;
    }

    std::unique_ptr<eng::Window> window_;
};

} // namespace rtest
