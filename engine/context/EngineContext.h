#pragma once
// The engine's world: the main-thread queue, the caches, the director (with
// its scheduler, actions and input dispatch), audio, the settings store, the
// HTTP client, the host bridge and the link opener's record. One context is created and destroyed
// explicitly (the game in main(), a test per case); while it exists it is
// what every `X::shared()` returns, and destroying it tears all of that down
// in order, so nothing carries over into the next one.

#include <memory>

namespace eng {

class AnimationCache;
class Audio;
class Director;
class HostBridge;
class HttpClient;
class MainQueue;
class Settings;
class SpriteFrameCache;
class TextureCache;

class EngineContext {
public:
    EngineContext();
    /// Stops the workers, releases the scenes and every cached object,
    /// closes the store and the audio device.
    ~EngineContext();
    EngineContext(const EngineContext&) = delete;
    EngineContext& operator=(const EngineContext&) = delete;

    [[nodiscard]] MainQueue& mainQueue();
    [[nodiscard]] TextureCache& textures();
    [[nodiscard]] SpriteFrameCache& spriteFrames();
    [[nodiscard]] AnimationCache& animations();
    [[nodiscard]] Director& director();
    [[nodiscard]] Audio& audio();
    [[nodiscard]] Settings& settings();
    [[nodiscard]] HttpClient& http();
    [[nodiscard]] HostBridge& host();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace eng
