// The link effect of a match: bars along the path and the spinning pair.

#include "BoardFixture.h"

#include "engine/platform/Window.h"
#include "engine/render/NineSlice.h"

#include <cmath>
#include <filesystem>
#include <set>

namespace boardtest {
namespace {

// What a test compares of one bar. The second size value is the length along the path, so an
// unrotated bar stands upright.
struct Bar {
    eng::Vec2 centre;
    eng::Size size;
    float rotation;
};

// Picks out the effect's nodes by exclusion: children of the layer at z order 1 that are not cell
// sprites. Nine-slice sprites among them count as bars and the rest as the spinning pair. The
// order of the layer's children is kept, and the tests depend on it to match bars with path
// segments and spinners with the first and second tile.
class LinkEffectTest : public BoardTest {
protected:
    // Children of the layer that are neither cells nor there before the match.
    std::vector<eng::Node*> effectNodes() const {
        std::set<const eng::Node*> cells;
        // The flat index runs column by column, so the quotient is the column and the remainder
        // the row.
        for (int n = 0; n < board::kCells; ++n) cells.insert(at(n / kRows, n % kRows));
        std::vector<eng::Node*> out;
        for (eng::Node* child : play->children()) {
            if (child->localZOrder() == 1 && !cells.count(child)) out.push_back(child);
        }
        return out;
    }
    std::vector<Bar> bars() const {
        std::vector<Bar> out;
        for (eng::Node* n : effectNodes()) {
            if (dynamic_cast<eng::NineSliceSprite*>(n)) out.push_back({n->position(), n->contentSize(), n->rotation()});
        }
        return out;
    }
    std::vector<eng::Sprite*> spinners() const {
        std::vector<eng::Sprite*> out;
        for (eng::Node* n : effectNodes()) {
            if (!dynamic_cast<eng::NineSliceSprite*>(n)) out.push_back(dynamic_cast<eng::Sprite*>(n));
        }
        return out;
    }
    // Exactly one frame follows the second touch, so the effect is still at its start when the
    // checks read it.
    void match(Cell a, Cell b) {
        tapCell(a.column, a.row);
        eng::Director::shared().queueTouchBegan(play->centreOf(b));
        runFrames(1);
    }
};

// Each bar lies midway between two path points and is as long as their distance. From (3,0) to
// (3,-1) the centres are (296,84) and (296,8), giving a bar at (296,46) of length 76. Rotation
// follows the direction of travel: 0 up, 90 right, 180 down, -90 left.
TEST_F(LinkEffectTest, BarsFollowThePathFromCentreToCentre) {
    struct Case {
        const char* what;
        std::vector<std::string> board;
        Cell a, b;
        std::vector<Bar> bars;
    };
    // Screen centres with the board at y 84: x = 68 + 76 c, y = 84 + 76 r.
    const Case cases[] = {
        {"neighbours: one bar, turned a quarter",
         {"................", "................", "................", "................",
          "................", "...DD...........", "................", "................"},
         cell(3, 2), cell(4, 2), {{{334, 236}, {5, 76}, 90}}},
        {"one turn: two bars",
         {"................", "................", "................", ".....D..........",
          "................", "..D.............", "................", "................"},
         cell(2, 2), cell(5, 4), {{{220, 312}, {5, 152}, 0}, {{334, 388}, {5, 228}, 90}}},
        {"two turns through row -1",
         {"................", "................", "................", "................",
          "................", "................", "################", "###D#####D######"},
         cell(3, 0), cell(9, 0),
         {{{296, 46}, {5, 76}, 180}, {{524, 8}, {5, 456}, 90}, {{752, 46}, {5, 76}, 0}}},
        {"through column 16",
         {"................", "...............D", "...............#", "...............#",
          "...............#", "...............#", "..............#D", "................"},
         cell(15, 1), cell(15, 6),
         {{{1246, 160}, {5, 76}, 90}, {{1284, 350}, {5, 380}, 0}, {{1246, 540}, {5, 76}, -90}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        eng::Director::shared().reset();
        ASSERT_TRUE(startLevel(1));
        setBoard(c.board);
        match(c.a, c.b);
        // Shows that the match was accepted, without which there would be no effect to measure.
        ASSERT_EQ(play->flow().status, ScenePlay::Status::Settling);
        const std::vector<Bar> got = bars();
        // Stops the test on a mismatch, since the loop indexes both lists by the same number.
        ASSERT_EQ(got.size(), c.bars.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            // Bars are added in path order.
            EXPECT_EQ(got[i].centre, c.bars[i].centre) << i;
            EXPECT_EQ(got[i].size, c.bars[i].size) << i;
            EXPECT_NEAR(got[i].rotation, c.bars[i].rotation, 1e-3f) << i;
        }
        const std::vector<eng::Sprite*> spin = spinners();
        ASSERT_EQ(spin.size(), 2u);
        EXPECT_EQ(spin[0]->position(), play->centreOf(c.a));
        EXPECT_EQ(spin[1]->position(), play->centreOf(c.b));
        EXPECT_EQ(faceOf(spin[0]), "item-4") << "the pair's kind, though its cells are hidden";
        EXPECT_EQ(faceOf(spin[1]), "item-4");

        // The checks fall on either side of each lifetime: at about 0.25 s the bars are still
        // there, at 0.35 s they are gone while the pair is fading, and at 0.55 s the pair is gone
        // as well.
        runSeconds(0.25f);
        EXPECT_EQ(bars().size(), c.bars.size());
        runSeconds(0.1f);
        EXPECT_TRUE(bars().empty()) << "bars live 0.3 s";
        EXPECT_EQ(spinners().size(), 2u);
        // The pointer taken before the wait is still good here, because both spinners were just
        // found alive; it must not be used after the next wait.
        EXPECT_LT(spin[0]->opacity(), 255);
        runSeconds(0.2f);
        EXPECT_TRUE(effectNodes().empty()) << "the pair is gone after 0.5 s";
    }
}

// Runs a match on a nearly full board and saves the picture. The image is not compared with
// another; the checks cover the route and that a file of plausible size was written.
TEST_F(LinkEffectTest, OffScreenFrameShowsTheBoardWithItsLinkBars) {
    ASSERT_TRUE(startLevel(4, 11));
    // Clear a corridor so the match below takes two turns through the ring.
    std::vector<std::string> board = picture();
    board[7][2] = 'D';  // (2,0)
    board[7][11] = 'D'; // (11,0)
    board[0][5] = '.';
    board[6][2] = 'E';
    setBoard(board);
    match(cell(2, 0), cell(11, 0));
    ASSERT_EQ(play->flow().status, ScenePlay::Status::Settling);
    ASSERT_TRUE(play->flow().link);
    // Four points are two ends and two corners, hence three bars. The optional is checked first
    // because it is dereferenced here.
    ASSERT_EQ(play->flow().link->count, 4);
    runFrames(3); // the bars are drawn; the pair has begun to spin away

    eng::Window* window = GameEnvironment::window();
    ASSERT_NE(window, nullptr);
    // This frame is given the window's renderer, so its drawing is there for the screenshot that
    // follows.
    eng::Director::shared().runFrame(kFrame, &window->renderer());
    const std::filesystem::path shot = buildDir() / "board-link-bars.png";
    ASSERT_TRUE(window->saveScreenshot(shot.string())) << shot;
    // A rough floor: an image of one flat colour compresses to far less.
    EXPECT_GT(std::filesystem::file_size(shot), 10000u);
}

} // namespace
} // namespace boardtest
