#pragma once
// What the play scene's tests share: a running play scene for a chosen
// level and seed, boards drawn as pictures, taps on cells, and reads of the
// board.
//
// Pictures list the rows from the top (row 7) down, 16 characters each:
// '.' is an empty cell, 'A'..'Z' kinds 0..25, 'a'..'v' kinds 26..47, and '#'
// a blocking tile whose kind (47) matters to no test that uses it.

#include "support/GameEnvironment.h"

#include "engine/actions/Actions.h"
#include "engine/director/Director.h"
#include "engine/platform/Audio.h"
#include "engine/platform/Window.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrame.h"
#include "play/screen/DialogGame.h"
#include "play/screen/ObjectTime.h"
#include "play/ScenePlay.h"
#include "play/ScenePlayProbe.h"
#include "play/board/Board.h"
#include "services/AudioManager.h"
#include "services/DesktopHost.h"
#include "services/ResourceManager.h"
#include "state/DataHolder.h"
#include "state/Random.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace boardtest {

inline constexpr float kFrame = 1.0f / 60.0f;

/// Runs `n` frames of the director without drawing.
inline void runFrames(int n) {
    for (int i = 0; i < n; ++i) eng::Director::shared().runFrame(kFrame, nullptr);
}

/// Where test output files go: the build folder.
inline std::filesystem::path buildDir() { return std::filesystem::path(MIRRAPEL_BINARY).parent_path(); }

constexpr int kColumns = board::kColumns;
constexpr int kRows = board::kRows;
constexpr int kBlocker = 47;

using board::Cell;
using Point2 = eng::Vec2;
using Status = ScenePlay::Status;

inline Cell cell(int column, int row) { return {column, row}; }

inline int kindOf(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'v') return 26 + (c - 'a');
    if (c == '#') return kBlocker;
    return -1;
}

inline char charOf(const board::Board& b, Cell c) {
    if (!b.hasTile(c)) return '.';
    const int k = b.kind(c);
    if (k == kBlocker) return '#';
    if (k >= 0 && k < 26) return static_cast<char>('A' + k);
    if (k >= 26 && k < 48) return static_cast<char>('a' + (k - 26));
    return '?';
}

/// The board a picture shows (top row first); empty cells hold kind 0.
inline board::Board boardOf(const std::vector<std::string>& picture) {
    board::Board b;
    for (int r = 0; r < kRows; ++r) {
        const std::string& line = picture.at(static_cast<std::size_t>(kRows - 1 - r));
        for (int c = 0; c < kColumns && c < static_cast<int>(line.size()); ++c) {
            const int kind = kindOf(line[static_cast<std::size_t>(c)]);
            if (kind >= 0) b.place({c, r}, kind);
        }
    }
    return b;
}

/// The board as a picture, top row first.
inline std::vector<std::string> pictureOf(const board::Board& b) {
    std::vector<std::string> out;
    for (int r = kRows - 1; r >= 0; --r) {
        std::string line;
        for (int c = 0; c < kColumns; ++c) line.push_back(charOf(b, {c, r}));
        out.push_back(line);
    }
    return out;
}

/// The frame a sprite shows, without ".png"; empty when it has none.
inline std::string faceOf(const eng::Sprite* s) {
    const eng::SpriteFrame* f = s->spriteFrame();
    if (!f) return {};
    std::string name = f->name();
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0) name.resize(name.size() - 4);
    return name;
}

class BoardTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        DataHolder::load(); // the first-start state of the fresh store
        setGameSeed(7);
        eng::Audio::shared().takePlayed();
        host::takeCalls();
    }

    /// A play scene for the state in DataHolder, running, one frame in.
    static ScenePlay* startPlay() {
        eng::Director::shared().runWithScene(ScenePlay::createScene());
        runFrames(1);
        return ScenePlay::fromScene(eng::Director::shared().runningScene());
    }

    /// Runs frames until the level toast has ended and play has begun.
    static void waitForPlay(ScenePlay* scene) {
        for (int i = 0; i < 600 && scene->flow().status == Status::Intro; ++i) runFrames(1);
    }

    /// A play scene for `level` with a new deal from `seed`, running, with
    /// the level toast over and the deal's flips finished.
    ScenePlay* startLevel(int level, unsigned seed = 7) {
        DataHolder::level = level;
        DataHolder::conti = false;
        setGameSeed(seed);
        play = startPlay();
        if (!play) return nullptr;
        waitForPlay(play);
        runFrames(2);
        return play;
    }

    eng::Sprite* at(int column, int row) const { return play->view().sprite({column, row}); }
    const board::Board& board() const { return play->board(); }
    ScenePlay::Flow& flow() const { return ScenePlayProbe::flow(*play); }

    /// Lays out `picture` (top row first); every tile shows its face at rest.
    void setBoard(const std::vector<std::string>& picture) {
        ASSERT_EQ(picture.size(), static_cast<std::size_t>(kRows));
        for (const std::string& line : picture) ASSERT_EQ(line.size(), static_cast<std::size_t>(kColumns)) << line;
        ScenePlayProbe::setBoard(*play, boardOf(picture));
    }

    /// Every cell full; a kind per cell from `kindAt(column, row)`.
    template <class F> void fillBoard(F&& kindAt) {
        std::vector<std::string> picture(kRows, std::string(kColumns, '.'));
        for (int r = 0; r < kRows; ++r) {
            for (int c = 0; c < kColumns; ++c) {
                const int k = kindAt(c, r);
                picture[static_cast<std::size_t>(kRows - 1 - r)][static_cast<std::size_t>(c)] =
                    k < 0 ? '.' : (k < 26 ? static_cast<char>('A' + k) : static_cast<char>('a' + k - 26));
            }
        }
        setBoard(picture);
    }

    /// The board as a picture, top row first.
    std::vector<std::string> picture() const { return pictureOf(board()); }

    /// Kinds of the tiles and how often each occurs.
    std::map<int, int> kindCounts() const {
        std::map<int, int> counts;
        for (int n = 0; n < board::kCells; ++n) {
            if (board().hasTile(board::cellAt(n))) ++counts[board().kind(board::cellAt(n))];
        }
        return counts;
    }

    std::string occupancy() const {
        std::string out;
        for (int n = 0; n < board::kCells; ++n) out.push_back(board().hasTile(board::cellAt(n)) ? '1' : '0');
        return out;
    }

    /// A touch that begins and ends at `location`, one frame each.
    static void tapAt(Point2 location) {
        eng::Director::shared().queueTouchBegan(location);
        runFrames(1);
        eng::Director::shared().queueTouchEnded(location);
        runFrames(1);
    }

    void tapCell(int column, int row) { tapAt(play->centreOf(cell(column, row))); }

    static void runSeconds(float seconds) { runFrames(static_cast<int>(seconds * 60.0f + 0.5f)); }

    ScenePlay* play = nullptr;
};

/// A full board on which no pair can be joined: neighbours always differ,
/// and no kind occurs twice along one edge of the grid (two tiles on one
/// edge would join through the ring). Kinds 0..31, four tiles each.
inline int noMoveKind(int column, int row) { return (column + 2 * row) % kColumns + (row % 2) * kColumns; }

} // namespace boardtest
