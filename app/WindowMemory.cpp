/*
 * Carries the window's geometry between runs through the shared settings store. load turns the
 * stored values into a setup for the window, and store writes the current geometry back under the
 * same keys. Both apply the same minimum size, so a size below it is neither saved nor restored.
 */
#include "app/WindowMemory.h"

#include "engine/platform/Settings.h"

#include <cstdint>
#include <utility>

namespace windowmemory {

namespace {
constexpr const char* kWidth = "window_width";
constexpr const char* kHeight = "window_height";
constexpr const char* kFullscreen = "window_fullscreen";
constexpr const char* kDisplay = "window_display";
} // namespace

eng::WindowSetup load() {
    const eng::Settings& store = eng::Settings::shared();
    eng::WindowSetup setup;
    setup.minWidth = kMinWidth;
    setup.minHeight = kMinHeight;
    const int w = store.getInteger(kWidth, 0);
    const int h = store.getInteger(kHeight, 0);
    // Width and height are accepted only as a pair: 800 x 300 fails on the height, so neither
    // value is used.
    if (w >= kMinWidth && h >= kMinHeight) {
        setup.width = w;
        setup.height = h;
    }
    setup.fullscreen = store.getBool(kFullscreen, false);
    // -1 stands for no stored display; store writes only numbers from 0 up.
    setup.display = store.getInteger(kDisplay, -1);
    return setup;
}

void store(const eng::Window& window) {
    if (window.isHeadless()) return;
    const eng::WindowSetup now = window.geometry();
    const auto number = [](const char* key, int value) {
        return eng::Settings::Entry{key, eng::Settings::Value{std::int64_t{value}}};
    };
    eng::Settings::Group group{number(kFullscreen, now.fullscreen ? 1 : 0)};
    if (now.width >= kMinWidth && now.height >= kMinHeight) {
        group.push_back(number(kWidth, now.width));
        group.push_back(number(kHeight, now.height));
    }
    if (now.display >= 0) group.push_back(number(kDisplay, now.display));
    // Settled by the store's closing, which follows at once; a size that
    // cannot be stored is only a size.
    eng::Settings::shared().write(std::move(group), nullptr);
}

} // namespace windowmemory
