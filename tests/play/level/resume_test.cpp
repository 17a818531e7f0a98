// Resuming a saved board, and refusing a save it cannot be built from.

#include "play/BoardFixture.h"

#include "engine/render/Label.h"

#include <climits>
#include <functional>
#include <utility>

namespace boardtest {
namespace {

// The two halves of a saved board, both in cell order: cell n lies in column n / 8 and row n % 8.
// Tests damage them separately before they become the stored text.
struct Save {
    std::vector<int> kinds;
    std::string visible;
};

// Kinds in pairs on neighbouring cells of a column, every tile present.
Save pairedSave() {
    Save s;
    // Cells 0 and 1 get kind 0, cells 58 and 59 kind 29, and cells 60 and 61 start again at 0. The
    // 64 pairs thus use 30 kinds, each an even number of times.
    for (int n = 0; n < 128; ++n) s.kinds.push_back((n / 2) % 30);
    s.visible.assign(128, '1');
    return s;
}

// Puts a comma after the last number too, since the reader drops whatever follows the last comma.
std::string saveText(const std::vector<int>& kinds) {
    std::string out;
    for (int k : kinds) out += std::to_string(k) + ",";
    return out;
}

// Moves on by one character after each hit, so overlapping hits would count separately. It expects
// a non-empty search text.
int countOf(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Gives each test a scene built from a save of its own, with counters that differ from those of a
// new deal, so the two outcomes can be told apart.
class ResumeTest : public BoardTest {
protected:
    /// Starts a play scene on `save`, with level 3, shift mode 5 stored,
    /// 7 hints and 42 seconds left; returns what went to stderr.
    std::string resume(const Save& save) {
        // DataHolder has to be filled before startPlay, because the board is built from it while
        // the scene is being set up.
        DataHolder::conti = true;
        DataHolder::level = 3;
        DataHolder::moveType = 5;
        DataHolder::change = 7;
        DataHolder::time = 42;
        DataHolder::save_str = saveText(save.kinds);
        DataHolder::save_bool = save.visible;
        ::testing::internal::CaptureStderr();
        play = startPlay();
        return ::testing::internal::GetCapturedStderr();
    }
};

TEST_F(ResumeTest, AValidSaveComesBackAndABrokenOneIsDealtAnew) {
    struct Case {
        const char* what;
        std::function<void(Save&)> damage;
        bool resumed;
    };
    // A save is accepted when both texts cover 128 cells, every kind read lies in 0 to 47, even on
    // an empty cell, and the tiles present pair up. Emptying cell 20 alone leaves kind 10 on cells
    // 21, 80 and 81: three tiles, so the save is refused. The row with -1 empties cells 2 and 3
    // together, which keeps the pairs whole and leaves the range as the only reason.
    const Case cases[] = {
        {"a whole save", [](Save&) {}, true},
        {"both tiles of a pair removed", [](Save& s) { s.visible[10] = s.visible[11] = '0'; }, true},
        {"a removed tile's kind is not counted",
         [](Save& s) {
             s.visible[0] = s.visible[1] = '0';
             s.kinds[0] = 47;
         },
         true},
        {"entries past the 128th are ignored",
         [](Save& s) {
             s.kinds.push_back(99);
             s.kinds.push_back(5);
             s.visible += "10";
         },
         true},
        {"127 fields", [](Save& s) { s.kinds.pop_back(); }, false},
        {"no fields at all", [](Save& s) { s.kinds.clear(); }, false},
        {"127 presence flags", [](Save& s) { s.visible.pop_back(); }, false},
        {"a kind past the 48 faces", [](Save& s) { s.kinds[40] = 48; }, false},
        {"a negative kind on an empty cell",
         [](Save& s) {
             s.kinds[2] = -1;
             s.visible[2] = '0';
             s.visible[3] = '0';
         },
         false},
        {"one tile of a pair removed", [](Save& s) { s.visible[20] = '0'; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        eng::Director::shared().reset();
        Save save = pairedSave();
        c.damage(save);
        const std::string errors = resume(save);
        ASSERT_TRUE(play);
        EXPECT_TRUE(DataHolder::conti) << "the flag in memory stays as it was";
        // Exactly one message for a refusal, and none for a resumed board.
        EXPECT_EQ(countOf(errors, "saved board refused"), c.resumed ? 0 : 1) << errors;
        if (c.resumed) {
            for (int n = 0; n < 128; ++n) {
                const eng::Sprite* s = at(n / 8, n % 8);
                // Compared for empty cells as well: a removed tile keeps its saved kind on the
                // board.
                EXPECT_EQ(board().kind(board::cellAt(n)), save.kinds[static_cast<std::size_t>(n)]) << "cell " << n;
                EXPECT_EQ(board().hasTile(board::cellAt(n)), save.visible[static_cast<std::size_t>(n)] == '1')
                    << "cell " << n;
                EXPECT_EQ(s->isVisible(), save.visible[static_cast<std::size_t>(n)] == '1') << "cell " << n;
            }
            // Stays 0 because nothing was dealt; the refused branch expects the 30 kinds of a new
            // deal.
            EXPECT_EQ(play->flow().kindsDealt, 0);
            EXPECT_EQ(DataHolder::moveType, 5) << "a resumed board keeps its stored mode";
            EXPECT_EQ(play->screen().timer->getTimePresent(), 42);
            EXPECT_EQ(play->screen().levelLabel->string(), "3");
            EXPECT_EQ(play->screen().changeLabel->string(), "7");
        } else {
            // Nothing of a refused save is kept: the board is full again and the clock has its 600
            // seconds, not the saved 42.
            EXPECT_EQ(occupancy(), std::string(128, '1'));
            EXPECT_EQ(play->flow().kindsDealt, 30);
            EXPECT_EQ(DataHolder::moveType, 3) << "a new deal takes the level's mode";
            EXPECT_EQ(play->screen().timer->getTimePresent(), 600);
        }
    }
}

TEST_F(ResumeTest, AStoredTimeOutsideTheLevelsSecondsIsClamped) {
    // Both ends of 0 to 600 are allowed as they are; 601 and -1 are the first values past them,
    // and the int limits show that clamping does not overflow.
    const std::pair<int, int> cases[] = {{INT_MAX, 600}, {601, 600}, {-1, 0}, {INT_MIN, 0}, {0, 0}, {600, 600}};
    for (const auto& [stored, shown] : cases) {
        SCOPED_TRACE(stored);
        eng::Director::shared().reset();
        DataHolder::conti = true;
        DataHolder::time = stored;
        DataHolder::save_str = saveText(pairedSave().kinds);
        DataHolder::save_bool = pairedSave().visible;
        play = startPlay();
        ASSERT_TRUE(play);
        EXPECT_EQ(play->screen().timer->getTimePresent(), shown);
        // Memory may still hold the raw number from the save, so saving has to write the clamped
        // one back.
        play->saveData();
        EXPECT_EQ(DataHolder::time, shown);
    }
}

TEST_F(ResumeTest, TilesTurnOverToTheirSavedFacesAfterHalfASecond) {
    Save save = pairedSave();
    // Cells 6 and 7 are a pair of kind 3, so the save stays valid with them gone.
    save.visible[6] = save.visible[7] = '0';
    resume(save);
    ASSERT_TRUE(play);
    EXPECT_EQ(faceOf(at(0, 0)), "item");
    // The back still shows at half a second; the further 0.6 seconds leave time for the turn
    // itself.
    runSeconds(0.5f);
    EXPECT_EQ(faceOf(at(0, 0)), "item");
    runSeconds(0.6f);
    for (int n = 0; n < 128; ++n) {
        const eng::Sprite* s = at(n / 8, n % 8);
        // Removed tiles are included: they take their saved face too, though only visible ones are
        // checked for colour.
        EXPECT_EQ(faceOf(s), faceName(save.kinds[static_cast<std::size_t>(n)]));
        EXPECT_EQ(s->scaleX(), 1.0f);
        if (s->isVisible()) {
            EXPECT_EQ(s->color(), eng::Color3B::WHITE);
        }
    }
}

TEST_F(ResumeTest, ABoardWithoutAMoveIsReshuffledAndTakesTouchesAtOnce) {
    Save save;
    // noMoveKind lays out a full board on which no two tiles can be linked, so the resumed board
    // has to be reshuffled before play.
    for (int n = 0; n < 128; ++n) save.kinds.push_back(noMoveKind(n / 8, n % 8));
    save.visible.assign(128, '1');
    resume(save);
    ASSERT_TRUE(play);
    EXPECT_EQ(occupancy(), std::string(128, '1'));
    std::map<int, int> expected;
    for (int k : save.kinds) ++expected[k];
    // A reshuffle only moves kinds about; the number of tiles of each kind must stay as saved.
    EXPECT_EQ(kindCounts(), expected);
    EXPECT_TRUE(ScenePlayProbe::searchMove(*play));
    // A result of 0 from rfind with start 0 means that the text begins with LEVEL.
    EXPECT_EQ(play->toastText().rfind("LEVEL", 0), 0u) << "the level toast replaces the NOT MOVE toast";
    // The reshuffle ends waiting for a first tile during set-up, so the level
    // intro takes touches.
    EXPECT_EQ(play->flow().status, ScenePlay::Status::ChooseFirst);
    tapCell(4, 4);
    EXPECT_EQ(play->flow().status, ScenePlay::Status::ChooseSecond);
}

// With no tiles left there is no odd count to object to, so the save is accepted, and the level
// counts as won and not as a board without moves.
TEST_F(ResumeTest, AnEmptySavedBoardIsAWonLevel) {
    Save save = pairedSave();
    save.visible.assign(128, '0');
    resume(save);
    ASSERT_TRUE(play);
    ASSERT_NE(play->screen().dialog, nullptr);
    EXPECT_EQ(play->screen().dialog->type(), DialogGame::Type::Won);
    EXPECT_EQ(occupancy(), std::string(128, '0'));
}

} // namespace
} // namespace boardtest
