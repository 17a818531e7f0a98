// The game context: whatever a run left in the game's holders is gone when
// it ends, so the next context starts as a process does; and it serves its
// resource manager only while it lives.

#include "engine/context/EngineContext.h"
#include "game/GameContext.h"
#include "services/AudioManager.h"
#include "services/BuildSettings.h"
#include "services/DesktopHost.h"
#include "services/ResourceManager.h"
#include "state/DataHolder.h"
#include "state/Random.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Both tests bring game contexts up and down inside one engine context, which the fixture builds
// before each test body and destroys after it. State set under one context is looked for under the
// next through the same static accessors.
class GameContextTest : public ::testing::Test {
protected:
    eng::EngineContext engine_;
};

TEST_F(GameContextTest, WhatARunLeftInTheHoldersIsGoneWhenItsContextEnds) {
    // Read before any context exists, so the last URL check compares with the build's own value,
    // not a literal.
    const std::string builtUrl = settings::HighscoreSubmitUrl();
    {
        // The inner block ends this context before the next is built; every value set here differs
        // from the one expected later.
        GameContext game;
        DataHolder::level = 9;
        DataHolder::score = 420;
        DataHolder::conti = true;
        DataHolder::save_str = "1,";
        AudioManager::SOUND_ENABLE = true;
        AudioManager::MUSIC_ENABLE = true;
        // Recording has to be on first, or the call below would leave nothing behind to detect.
        host::setRecording(true);
        host::record("showToast", "[\"left over\",false]");
        settings::setHighscoreSubmitUrl("http://127.0.0.1:9/elsewhere");
        setGameSeed(3);
    }
    GameContext next;
    EXPECT_EQ(DataHolder::level, 0);
    EXPECT_EQ(DataHolder::score, 0);
    EXPECT_FALSE(DataHolder::conti);
    EXPECT_TRUE(DataHolder::save_str.empty());
    EXPECT_FALSE(AudioManager::SOUND_ENABLE);
    EXPECT_FALSE(AudioManager::MUSIC_ENABLE);
    EXPECT_TRUE(host::callsSinceTake().empty());
    // An empty list alone would not show that the recording flag was reset, so another call is
    // made.
    host::record("showToast", "[\"not recording\",false]");
    EXPECT_TRUE(host::callsSinceTake().empty()) << "recording starts off, as in a game that is not scripted";
    EXPECT_EQ(settings::HighscoreSubmitUrl(), builtUrl);
    EXPECT_NE(seedForGame(), 3u) << "the seed is the time's again";
}

TEST_F(GameContextTest, ItsResourceManagerIsServedWhileItLives) {
    {
        GameContext game;
        EXPECT_EQ(ResourceManager::getInstance(), &game.resources());
    }
    // The block above has destroyed the context; the death test makes this call in a child
    // process, so the abort spares the test run.
    EXPECT_DEATH((void)ResourceManager::getInstance(),
                 "^mirrapel: engine: the resource manager used without a game context\n$");
}

} // namespace
