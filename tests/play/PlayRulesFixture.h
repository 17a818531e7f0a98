#pragma once
// What the level, rule and screen tests share: the game's world of
// GameEnvironment (a headless window, silent audio, a fresh store, the
// desktop host, every atlas), the first-start state loaded from the empty
// store, a fixed seed, and helpers to run frames and a play scene.

#include "engine/director/Director.h"
#include "engine/core/Ref.h"
#include "engine/platform/Audio.h"
#include "engine/platform/Settings.h"
#include "play/screen/ObjectTime.h"
#include "play/ScenePlay.h"
#include "play/ScenePlayProbe.h"
#include "services/AssetCatalogue.h"
#include "services/AudioManager.h"
#include "services/DesktopHost.h"
#include "state/DataHolder.h"
#include "state/Random.h"
#include "support/GameEnvironment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rulestest {

inline constexpr float kFrame = 1.0f / 60.0f;

/// Runs `n` frames of the director without drawing.
inline void runFrames(int n, float dt = kFrame) {
    for (int i = 0; i < n; ++i) eng::Director::shared().runFrame(dt, nullptr);
}

class PlayRulesTest : public ::testing::Test {
protected:
    void SetUp() override {
        GameEnvironment::setUp();
        DataHolder::load();
        setGameSeed(7);
        eng::Audio::shared().takePlayed();
        host::takeCalls();
    }

    void TearDown() override { GameEnvironment::tearDown(); }

    /// A bare play layer: no screen and no board until the test builds them.
    static ScenePlay* bareLayer() { return eng::makeAutoreleased<ScenePlay>(); }

    /// Builds a real play scene for the state in DataHolder and runs it.
    static ScenePlay* startPlay() {
        eng::Director::shared().runWithScene(ScenePlay::createScene());
        runFrames(1);
        return ScenePlay::fromScene(eng::Director::shared().runningScene());
    }

    /// Runs frames until the level toast has ended and play has begun.
    static void waitForPlay(ScenePlay* play) {
        for (int i = 0; i < 600 && play->flow().status == ScenePlay::Status::Intro; ++i) runFrames(1);
        ASSERT_NE(play->flow().status, ScenePlay::Status::Intro) << "the level intro never ended";
    }
};

/// A bare play layer whose 16 x 8 cells all hold a tile of kind 0, and
/// which holds a timer: enough for saving and ending a level.
inline eng::RefPtr<ScenePlay> layerWithPlainBoard() {
    eng::RefPtr<ScenePlay> layer = eng::makeAutoreleased<ScenePlay>();
    board::Board full;
    for (int n = 0; n < board::kCells; ++n) full.place(board::cellAt(n), 0);
    ScenePlayProbe::buildBoard(*layer, full);
    ScenePlayProbe::screen(*layer).timer = ObjectTime::create();
    layer->addChild(layer->screen().timer);
    return layer;
}

} // namespace rulestest
