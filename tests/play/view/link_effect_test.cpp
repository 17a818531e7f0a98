// The link effect of a match: bars along the path and the spinning pair.

#include "play/BoardFixture.h"

#include "engine/platform/Window.h"
#include "engine/render/NineSlice.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <set>

namespace boardtest {
namespace {

// Makes matches on boards set by hand and checks the effect they leave on the play scene. The
// fixture finds the effect's nodes among the scene's children, and match() stops one frame after
// the second touch, while the effect is still fresh. The first test compares the bars' geometry
// and follows the effect until it is gone. The other two draw a frame through the environment's
// window and save it, and the last one reads pixels back from the saved picture.
struct Bar {
    eng::Vec2 centre;
    eng::Size size;
    float rotation;
};

// Effect nodes are known only by local z-order and type: bars at 2, the spinning pair at 1
// together with the tiles. Another node put at one of these orders could be counted as part of the
// effect.
class LinkEffectTest : public BoardTest {
protected:
    // The bars: nine-slice children above the board, the toast panel aside.
    std::vector<eng::Node*> barNodes() const {
        std::vector<eng::Node*> out;
        for (eng::Node* child : play->children()) {
            if (child->localZOrder() == 2 && child != play->screen().toast &&
                dynamic_cast<eng::NineSliceSprite*>(child))
                out.push_back(child);
        }
        return out;
    }
    std::vector<Bar> bars() const {
        std::vector<Bar> out;
        for (eng::Node* n : barNodes()) out.push_back({n->position(), n->contentSize(), n->rotation()});
        return out;
    }
    // The spinning pair: children among the tiles that are no cells.
    std::vector<eng::Sprite*> spinners() const {
        std::set<const eng::Node*> cells;
        // Cells are numbered up each column in turn: with 8 rows, n = 26 is column 3, row 2.
        for (int n = 0; n < board::kCells; ++n) cells.insert(at(n / kRows, n % kRows));
        std::vector<eng::Sprite*> out;
        for (eng::Node* child : play->children()) {
            if (child->localZOrder() == 1 && !cells.count(child)) out.push_back(dynamic_cast<eng::Sprite*>(child));
        }
        return out;
    }
    std::vector<eng::Node*> effectNodes() const {
        std::vector<eng::Node*> out = barNodes();
        for (eng::Sprite* s : spinners()) out.push_back(s);
        return out;
    }
    // The first tile gets a whole tap, the second only the start of a touch, which is enough to
    // make the match. Running a single frame keeps the effect near its beginning, so the lifetimes
    // measured afterwards hardly shift.
    void match(Cell a, Cell b) {
        tapCell(a.column, a.row);
        eng::Director::shared().queueTouchBegan(play->centreOf(b));
        runFrames(1);
    }
};

TEST_F(LinkEffectTest, BarsFollowThePathFromCentreToCentre) {
    // A bar lies at the midpoint of its segment and is as long as the segment. From (3,2) at x 296
    // to (4,2) at x 372 that is centre 334, length 76. For row -1 the drawn line at y 6 counts,
    // not the cell's 8: from y 84 the bar is 78 long with its centre at 45.
    struct Case {
        const char* what;
        std::vector<std::string> board;
        Cell a, b;
        std::vector<Bar> bars;
    };
    // Screen centres with the board at y 84: x = 68 + 76 c, y = 84 + 76 r.
    const Case cases[] = {
        {"neighbours: one bar, turned a quarter",
         {"................", "................", "................", "................", "................",
          "...DD...........", "................", "................"},
         cell(3, 2),
         cell(4, 2),
         {{{334, 236}, {5, 76}, 90}}},
        {"one turn: two bars",
         {"................", "................", "................", ".....D..........", "................",
          "..D.............", "................", "................"},
         cell(2, 2),
         cell(5, 4),
         {{{220, 312}, {5, 152}, 0}, {{334, 388}, {5, 228}, 90}}},
        // The ring's row -1 is at y 8, drawn at y 6; column 16 is at x 1284,
        // off the screen, drawn at x 1274.
        {"two turns through row -1",
         {"................", "................", "................", "................", "................",
          "................", "################", "###D#####D######"},
         cell(3, 0),
         cell(9, 0),
         {{{296, 45}, {5, 78}, 180}, {{524, 6}, {5, 456}, 90}, {{752, 45}, {5, 78}, 0}}},
        {"through column 16",
         {"................", "...............D", "...............#", "...............#", "...............#",
          "...............#", "..............#D", "................"},
         cell(15, 1),
         cell(15, 6),
         {{{1241, 160}, {5, 66}, 90}, {{1274, 350}, {5, 380}, 0}, {{1241, 540}, {5, 66}, -90}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All cases run in one test body, so each starts its level anew; bars left from the case
        // before would spoil the counts.
        eng::Director::shared().reset();
        ASSERT_TRUE(startLevel(1));
        setBoard(c.board);
        match(c.a, c.b);
        // Shows that the pair was accepted as a match; without that the bar counts below would
        // mean nothing.
        ASSERT_EQ(play->flow().status, ScenePlay::Status::Settling);
        const std::vector<Bar> got = bars();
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

        // The waits add up to 0.25, 0.35 and 0.55 s, which puts the checks on both sides of the
        // bars' 0.3 s and past the pair's 0.5 s.
        runSeconds(0.25f);
        EXPECT_EQ(bars().size(), c.bars.size());
        runSeconds(0.1f);
        EXPECT_TRUE(bars().empty()) << "bars live 0.3 s";
        EXPECT_EQ(spinners().size(), 2u);
        // The pair is still on the scene here, so the pointers taken earlier can be read. After
        // the next wait the sprites are gone, and spin must not be used again.
        EXPECT_LT(spin[0]->opacity(), 255);
        runSeconds(0.2f);
        EXPECT_TRUE(effectNodes().empty()) << "the pair is gone after 0.5 s";
    }
}

TEST_F(LinkEffectTest, OffScreenFrameShowsTheBoardWithItsLinkBars) {
    ASSERT_TRUE(startLevel(4, 11));
    // Clear a corridor so the match below takes two turns through the ring.
    std::vector<std::string> board = picture();
    // Strings run from the top row down, so board[7] is row 0 and board[6] the row above it.
    board[7][2] = 'D';  // (2,0)
    board[7][11] = 'D'; // (11,0)
    board[0][5] = '.';
    board[6][2] = 'E';
    setBoard(board);
    match(cell(2, 0), cell(11, 0));
    ASSERT_EQ(play->flow().status, ScenePlay::Status::Settling);
    ASSERT_TRUE(play->flow().link);
    // Four points are the two tiles and the two turns between them, which makes three bars.
    ASSERT_EQ(play->flow().link->count, 4);
    runFrames(3); // the bars are drawn; the pair has begun to spin away

    eng::Window* window = GameEnvironment::window();
    ASSERT_NE(window, nullptr);
    // This frame is given the window's renderer, so it is the one the screenshot shows.
    eng::Director::shared().runFrame(kFrame, &window->renderer());
    const std::filesystem::path shot = buildDir() / "board-link-bars.png";
    ASSERT_TRUE(window->saveScreenshot(shot.string())) << shot;
    // A PNG of one flat colour at this size packs much smaller, so this shows that something was
    // drawn, not that it is right.
    EXPECT_GT(std::filesystem::file_size(shot), 10000u);
}

// A shot taken while the bars of a ring match show: along the ring's segment
// the pixels are the bar's warm light, inside the screen and, on the top
// ring, over the header's score plate.
TEST_F(LinkEffectTest, ShotShowsEveryRingPathInsideTheScreen) {
    struct Probe {
        int x, y; // logical, origin lower left
    };
    struct Case {
        const char* ring;
        std::vector<std::string> board;
        Cell a, b;
        std::vector<Probe> probes; // on the ring segment
    };
    // The # cells shut the ways inside the grid, so a link with two turns has to go round through
    // the ring. The probes lie 6 units from the screen's edge: x 6 or 1274 of 1280, y 6 or 762 of
    // 768. A bar 5 wide centred on 6 covers 3.5 to 8.5, wholly on the screen.
    const Case cases[] = {
        {"left",
         {"................", "D...............", "#...............", "#...............", "#...............",
          "#...............", "D#..............", "................"},
         cell(0, 1),
         cell(0, 6),
         {{6, 200}, {6, 350}, {6, 500}}},
        {"right",
         {"................", "...............D", "...............#", "...............#", "...............#",
          "...............#", "..............#D", "................"},
         cell(15, 1),
         cell(15, 6),
         {{1274, 200}, {1274, 350}, {1274, 500}}},
        {"top",
         {"###D#####D######", "################", "................", "................", "................",
          "................", "................", "................"},
         cell(3, 7),
         cell(9, 7),
         {{320, 762}, {430, 762}, {700, 762}}},
        {"bottom",
         {"................", "................", "................", "................", "................",
          "................", "################", "###D#####D######"},
         cell(3, 0),
         cell(9, 0),
         {{320, 6}, {524, 6}, {700, 6}}},
    };
    eng::Window* window = GameEnvironment::window();
    ASSERT_NE(window, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ring);
        eng::Director::shared().reset();
        ASSERT_TRUE(startLevel(1));
        setBoard(c.board);
        match(c.a, c.b);
        ASSERT_EQ(play->flow().status, ScenePlay::Status::Settling);
        // With the frame of match() and the drawn one this makes four frames, about 0.07 s, well
        // within the bars' 0.3 s.
        runFrames(2);
        eng::Director::shared().runFrame(kFrame, &window->renderer());
        const std::filesystem::path shot = buildDir() / (std::string("ring-link-") + c.ring + ".png");
        ASSERT_TRUE(window->saveScreenshot(shot.string())) << shot;

        SDL_Surface* loaded = IMG_Load(shot.string().c_str());
        ASSERT_NE(loaded, nullptr) << IMG_GetError();
        // A fixed format of three bytes a pixel, red first, lets the probes index the pixels
        // whatever layout the PNG was loaded in. The conversion makes a new surface, so the loaded
        // one can go at once.
        SDL_Surface* image = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGB24, 0);
        SDL_FreeSurface(loaded);
        ASSERT_NE(image, nullptr);
        // The size must hold before pixels are read, because the probe arithmetic counts on 1280
        // by 768.
        ASSERT_EQ(image->w, 1280);
        ASSERT_EQ(image->h, 768);
        for (const Probe& p : c.probes) {
            // The surface's rows run from the top down while probes count from the bottom, so y
            // 762 is row 5. The pitch is used because a row may be padded beyond its pixels.
            const auto* px = static_cast<const std::uint8_t*>(image->pixels) + (767 - p.y) * image->pitch + p.x * 3;
            // The bar's core is white-yellow, its edge orange; the darkened
            // sky, the grass and the header plates are none of that.
            EXPECT_GT(px[0], 200) << "red at (" << p.x << ", " << p.y << ")";
            EXPECT_GT(px[1], 120) << "green at (" << p.x << ", " << p.y << ")";
            // The bytes widen to int before the subtraction, so a bluish pixel gives a negative
            // number and fails instead of wrapping round.
            EXPECT_GT(px[0] - px[2], 40) << "warmth at (" << p.x << ", " << p.y << ")";
        }
        SDL_FreeSurface(image);
    }
}

} // namespace
} // namespace boardtest
