/*
 * Sets up the game on launch and passes the platform's life-cycle calls on to the director, the
 * audio and the play scene. start() must come first: it fills gOwner, which instance() reads and
 * shutdown() empties. Launch gives the view and the director the same 1280 x 768 logical size
 * before the loading scene is created and run.
 */
#include "app/AppDelegate.h"

#include "engine/director/Director.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/platform/Window.h"
#include "frontend/SceneLoading.h"
#include "play/ScenePlay.h"
#include "services/AudioManager.h"

namespace {

constexpr float kDesignWidth = 1280;
constexpr float kDesignHeight = 768;
constexpr double kFrameInterval = 1.0 / 60.0;

// The one application object, as the host's start entry leaves it.
std::unique_ptr<AppDelegate> gOwner;

} // namespace

AppDelegate& AppDelegate::start() {
    eng::log::error("main", "native start entry: creating the application");
    // The new object is built before the old one is destroyed, so on a second start both exist for
    // a moment; references to the old one dangle afterwards.
    gOwner = std::make_unique<AppDelegate>();
    return *gOwner;
}

AppDelegate* AppDelegate::instance() { return gOwner.get(); }

void AppDelegate::shutdown() { gOwner.reset(); }

eng::SurfaceAttributes AppDelegate::surfaceAttributes() {
    return {.red = 8, .green = 8, .blue = 8, .alpha = 8, .depth = 24, .stencil = 8};
}

bool AppDelegate::didFinishLaunching() {
    // An existing view is reused as it is, title included.
    eng::Window* view = window() ? window() : ensureWindow("Mirrapel");
    if (!view) return false;

    eng::Director& director = eng::Director::shared();
    view->setLogicalSize({kDesignWidth, kDesignHeight});
    director.setDesignSize({kDesignWidth, kDesignHeight});
    director.setAnimationInterval(kFrameInterval);
    director.runWithScene(SceneLoading::createScene());
    return true;
}

void AppDelegate::didEnterBackground() {
    eng::Director::shared().stopAnimation();
    AudioManager::stopAllSound();
}

void AppDelegate::willEnterForeground() {
    eng::Director::shared().startAnimation();
    AudioManager::resumeMusic();
}

void AppDelegate::willTerminate() {
    // In any scene but play the pointer is null and nothing is stored.
    if (ScenePlay* play = ScenePlay::fromScene(eng::Director::shared().runningScene())) play->storeOnClose();
}

void AppDelegate::didLoseFocus() {
    if (ScenePlay* play = ScenePlay::fromScene(eng::Director::shared().runningScene())) play->pauseWhenAway();
}
