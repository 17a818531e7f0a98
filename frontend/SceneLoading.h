#pragma once
// The first scene of every start: a white screen with the splash picture
// while the atlases and shared textures load off the main thread. It also
// advances the launch counter of the rate prompt. In the first frame in which
// every load has arrived it preloads the sounds, registers the atlas frames
// and replaces itself with the menu, once. It takes no input.

#include "engine/core/Scene.h"

class SceneLoading : public eng::Layer {
public:
    /// A new scene holding a new loading layer (the bare scene when the layer
    /// cannot be made).
    static eng::Scene* createScene();
    /// The loading layer of `scene`, or null.
    static SceneLoading* fromScene(eng::Scene* scene);

    /// Engine hook: initialize(), loadTextures(), then the per-frame step.
    bool init() override;
    /// Advances the launch counter and shows the white layer and the splash.
    void initialize();
    /// Starts the five asynchronous texture loads (three atlases, two textures).
    void loadTextures();
    /// Preloads the music and the eleven effects (synchronous).
    static void loadSound();
    /// Waits for the loads, then switches to the menu exactly once.
    void update(float dt) override;

    /// True until the switch to the menu has been requested.
    bool isLoading = false;

protected:
    SceneLoading() = default;
    ~SceneLoading() override;
    template <class T, class... A> friend T* eng::makeAutoreleased(A&&...);
};
