#pragma once
// The game's world beside the engine's (engine/context/EngineContext.h):
// every holder the game keeps for a whole run is made, reset and destroyed
// here. The resource manager is an object this context owns and serves to
// ResourceManager::getInstance(); the holders whose fields the game reads
// as statics (DataHolder's values, AudioManager's switches), the desktop
// host with its record of calls, the highscore submission address and the
// game's seed are put back to their start values when a context is made and
// again when it goes. So a test makes a fresh context and resets nothing by
// hand, and a holder added to the game is added here.
//
// Made after the engine context (the desktop host registers with its host
// bridge) and destroyed before it.

#include <memory>

class ResourceManager;

class GameContext {
public:
    /// Every holder at its start values, the desktop host installed.
    GameContext();
    /// The scenes first (their exits still reach the holders), then the
    /// desktop host and every holder, back to their start values.
    ~GameContext();
    GameContext(const GameContext&) = delete;
    GameContext& operator=(const GameContext&) = delete;

    [[nodiscard]] ResourceManager& resources();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
