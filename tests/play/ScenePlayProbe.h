#pragma once
// The tests' one way into a play scene's private state: to put a scene into
// a state that play would take long to reach (a status, a clock, a board)
// and to run one of its steps alone. Reading goes through the scene's own
// accessors.

#include "engine/render/Sprite.h"
#include "play/ScenePlay.h"
#include "play/view/TileActions.h"

struct ScenePlayProbe {
    static ScenePlay::Flow& flow(ScenePlay& s) { return s.flow_; }
    static PlayScreen& screen(ScenePlay& s) { return s.screen_; }

    /// Lays out `board` with every tile at rest showing its face.
    static void setBoard(ScenePlay& s, const board::Board& b) {
        s.board_ = b;
        for (int n = 0; n < board::kCells; ++n) {
            const board::Cell c = board::cellAt(n);
            eng::Sprite* tile = s.view_.sprite(c);
            tile->stopAllActions();
            tile->setScale(1);
            tile->setColor(eng::Color3B::WHITE);
            tile->setPosition(s.view_.centreOf(c));
            tile->setVisible(b.hasTile(c));
            if (b.hasTile(c)) tile->setSpriteFrame(tiles::frame(faceName(b.kind(c))));
        }
    }
    /// Gives a bare layer `board` and the sprites that show it.
    static void buildBoard(ScenePlay& s, const board::Board& b) {
        s.board_ = b;
        s.view_.build(s, b);
    }
    /// Changes the board alone, the sprites left as they are.
    static board::Board& board(ScenePlay& s) { return s.board_; }

    static bool searchMove(ScenePlay& s) { return s.searchMove(); }
    static void reshuffle(ScenePlay& s) { s.reshuffle(); }
    static void dealKinds(ScenePlay& s, const std::vector<int>& kinds) { s.dealKinds(kinds); }
    static void waitForFirstTile(ScenePlay& s) { s.waitForFirstTile(); }
    static void takeFirstTile(ScenePlay& s) { s.takeFirstTile(); }
    static void startShift(ScenePlay& s) { s.startShift(); }
    static void updateScore(ScenePlay& s, float /*dt*/) { s.screen_.countScoreUp(); }
    static void showToast(ScenePlay& s, ScenePlay::Toast t) { s.screen_.showToast(t); }
    static void postHighscoreSubmit(ScenePlay& s) { s.screen_.postHighscoreSubmit(); }
    static void drawLinkEffect(ScenePlay& s) { s.drawLinkEffect(); }
    static void addCombo(ScenePlay& s) { s.addCombo(); }
    static void updateCombo(ScenePlay& s, float dt) { s.updateCombo(dt); }
    static void setWinSize(ScenePlay& s, eng::Size size) { s.winSize_ = size; }
    static void buildHeader(ScenePlay& s) { s.screen_.buildHeader(); }
    static void buildOverlay(ScenePlay& s) { s.screen_.buildOverlay(); }
};
