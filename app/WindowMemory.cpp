#include "app/WindowMemory.h"

#include "engine/platform/Settings.h"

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
    if (w >= kMinWidth && h >= kMinHeight) {
        setup.width = w;
        setup.height = h;
    }
    setup.fullscreen = store.getBool(kFullscreen, false);
    setup.display = store.getInteger(kDisplay, -1);
    return setup;
}

void store(const eng::Window& window) {
    if (window.isHeadless()) return;
    const eng::WindowSetup now = window.geometry();
    eng::Settings& store = eng::Settings::shared();
    eng::Settings::Transaction group(store);
    if (now.width >= kMinWidth && now.height >= kMinHeight) {
        store.setInteger(kWidth, now.width);
        store.setInteger(kHeight, now.height);
    }
    store.setBool(kFullscreen, now.fullscreen);
    if (now.display >= 0) store.setInteger(kDisplay, now.display);
    group.commit();
}

} // namespace windowmemory
