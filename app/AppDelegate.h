#pragma once
// The game's application object: fixes the logical screen, the frame rate
// and the first scene, and reacts to going to the background and back.

#include "engine/platform/Application.h"

#include <memory>

class AppDelegate : public eng::Application {
public:
    eng::SurfaceAttributes surfaceAttributes() override;
    bool didFinishLaunching() override;
    void didEnterBackground() override;
    void willEnterForeground() override;
    /// A level in play is stored as the pause dialog's home button does.
    void willTerminate() override;
    /// Play pauses, as if the player had pressed pause (also when a game
    /// controller goes away: the platform reports it as a focus loss).
    void didLoseFocus() override;

    /// The native start entry: logs it and replaces the one application
    /// object held by the file-scope owner. Returns the new object.
    static AppDelegate& start();
    /// The object the owner holds, or null.
    static AppDelegate* instance();
    /// Destroys the held object (at exit).
    static void shutdown();
};
