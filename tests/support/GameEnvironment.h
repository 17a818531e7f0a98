#pragma once
// The game's world for tests of scenes and helpers: a fresh engine context
// (director, caches, audio, store, HTTP client, host bridge), a headless
// window and renderer, the silent audio device, a fresh data folder with the
// settings store in it, a fresh game context (the game's holders and the
// desktop host), and the atlases and textures of the asset catalogue loaded
// with their frames registered. tearDown() destroys both contexts, so tests
// do not depend on their order.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace eng {
class Window;
}

class GameEnvironment {
public:
    /// Builds the world; a failure to open the headless window fails the test.
    static void setUp();
    static void tearDown();
    /// The fresh data folder of the current test.
    [[nodiscard]] static const std::string& dataDir();
    /// The headless window (kept open across tests: opening one is slow).
    [[nodiscard]] static eng::Window* window();
    /// Catalogue frames that no loaded atlas provides (empty once the real
    /// assets are complete).
    [[nodiscard]] static const std::vector<std::string>& missingFrames();
};

/// A fixture that wraps each test in setUp / tearDown.
class GameTest : public ::testing::Test {
protected:
    void SetUp() override { GameEnvironment::setUp(); }
    void TearDown() override { GameEnvironment::tearDown(); }
};

/// Drains the main-thread queue until `done` holds, giving worker threads
/// (texture decoding, HTTP) time to deliver. False when `limitSeconds` of
/// real time pass first: a bound so a broken worker fails the test instead
/// of hanging it, never a measure of speed.
bool pumpMainQueueUntil(const std::function<bool()>& done, double limitSeconds = 20);

/// The desktop host's calls of `method` since the last host::takeCalls(),
/// their arguments as JSON texts.
std::vector<std::string> hostCalls(const std::string& method);
