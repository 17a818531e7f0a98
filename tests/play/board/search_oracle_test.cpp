// The link and move searches against the searches they replaced (the
// oracle): the same answer, route and first pair on boards reached the way a
// game reaches them (deals, matches, shifts, reshuffles) and on random
// boards of few kinds; and the board's tiles by kind in step through it all.

#include "play/BoardFixture.h"
#include "SearchOracle.h"

#include "play/board/Deal.h"
#include "play/board/Shift.h"

#include <cstdlib>
#include <random>
#include <sstream>

namespace boardtest {
namespace {

std::string text(const std::optional<board::LinkPath>& path) {
    if (!path) return "none";
    std::ostringstream out;
    for (Cell q : *path) out << "(" << q.column << "," << q.row << ")";
    return out.str();
}

std::string text(const std::optional<board::Move>& move) {
    if (!move) return "none";
    std::ostringstream out;
    out << "(" << move->first.column << "," << move->first.row << ")-(" << move->second.column << ","
        << move->second.row << ") by " << text(move->path);
    return out.str();
}

std::string picture(const board::Board& b) {
    std::string out;
    for (const std::string& line : pictureOf(b)) out += line + "\n";
    return out;
}

// The board's tiles by kind, recomputed from its cells.
::testing::AssertionResult setsInStep(const board::Board& b) {
    std::array<board::CellSet, board::kKinds> byKind{};
    bool other = false;
    for (int n = 0; n < board::kCells; ++n) {
        const Cell c = board::cellAt(n);
        if (!b.hasTile(c)) continue;
        const int k = b.kind(c);
        if (k >= 0 && k < board::kKinds) {
            byKind[static_cast<std::size_t>(k)].insert(n);
        } else {
            other = true;
        }
    }
    for (int k = 0; k < board::kKinds; ++k) {
        if (b.tilesOfKind(k) != byKind[static_cast<std::size_t>(k)])
            return ::testing::AssertionFailure() << "the tiles of kind " << k << " are out of step";
    }
    if (b.hasOtherKinds() != other) return ::testing::AssertionFailure() << "other kinds out of step";
    return ::testing::AssertionSuccess();
}

// Both searches on `b`: the move, and the link of `pairs` random pairs of
// tiles whatever their kinds.
::testing::AssertionResult agree(const board::Board& b, std::mt19937& rng, int pairs) {
    const std::optional<board::Move> got = board::findMove(b), want = oracle::findMove(b);
    if (text(got) != text(want))
        return ::testing::AssertionFailure() << "move " << text(got) << ", the oracle's " << text(want) << "\n"
                                             << picture(b);
    std::vector<Cell> tiles;
    for (int n = 0; n < board::kCells; ++n) {
        if (b.hasTile(board::cellAt(n))) tiles.push_back(board::cellAt(n));
    }
    for (int i = 0; i < pairs && tiles.size() >= 2; ++i) {
        const Cell from = tiles[rng() % tiles.size()], to = tiles[rng() % tiles.size()];
        const std::string g = text(board::findLink(b, from, to)), w = text(oracle::findLink(b, from, to));
        if (g != w)
            return ::testing::AssertionFailure() << "link (" << from.column << "," << from.row << ")-(" << to.column
                                                 << "," << to.row << ") " << g << ", the oracle's " << w << "\n"
                                                 << picture(b);
    }
    return ::testing::AssertionSuccess();
}

TEST(SearchOracle, AgreesThroughDealsMatchesShiftsAndReshuffles) {
    std::mt19937 rng(27);
    int moves = 0, stuck = 0, partDealt = 0;
    for (int game = 0; game < 60; ++game) {
        std::srand(static_cast<unsigned>(1000 + game));
        const int level = 1 + static_cast<int>(rng() % 80);
        board::Board b = board::undealtBoard();
        const std::vector<int> kinds = board::pairsToDeal(board::kindsForLevel(level));
        // Now and then a deal stopped half-way: undealt tiles take the walk
        // over every cell.
        if (game % 6 == 0) {
            (void)board::deal(b, std::span<const int>(kinds).first(kinds.size() / 2));
            ASSERT_TRUE(setsInStep(b));
            ASSERT_TRUE(agree(b, rng, 20));
            ++partDealt;
            b = board::undealtBoard();
        }
        (void)board::deal(b, kinds);
        const board::ShiftMode mode = board::shiftModeForLevel(level);
        for (int step = 0; step < 80 && !b.isCleared(); ++step) {
            ASSERT_TRUE(setsInStep(b)) << "game " << game << " step " << step;
            ASSERT_TRUE(agree(b, rng, 10)) << "game " << game << " step " << step;
            const std::optional<board::Move> move = board::findMove(b);
            if (!move) {
                ++stuck;
                std::vector<int> left = board::gatherForReshuffle(b);
                ASSERT_TRUE(setsInStep(b));
                (void)board::deal(b, left);
                continue;
            }
            ++moves;
            // Mostly the hint's pair, as a player following it; sometimes any
            // two tiles of a kind, linked or not, to reach boards no hint leads to.
            Cell a = move->first, c = move->second;
            if (rng() % 4 == 0) {
                const int kind = b.kind(a);
                board::CellSet same = b.tilesOfKind(kind);
                std::vector<int> places;
                while (!same.empty()) places.push_back(same.takeFirst());
                a = board::cellAt(places[rng() % places.size()]);
                do {
                    c = board::cellAt(places[rng() % places.size()]);
                } while (c == a);
            }
            b.clear(a);
            b.clear(c);
            (void)board::shiftTiles(b, rng() % 3 == 0 ? board::shiftModeOf(1 + static_cast<int>(rng() % 7)) : mode);
        }
    }
    // Each way through the search must have been taken for this to mean much.
    EXPECT_GT(moves, 2000);
    EXPECT_GT(stuck, 5);
    EXPECT_GT(partDealt, 5);
}

TEST(SearchOracle, AgreesOnRandomBoardsOfFewKinds) {
    std::mt19937 rng(2027);
    for (int i = 0; i < 2000; ++i) {
        // Few kinds on dense boards make many candidate pairs per tile;
        // sparse ones make long reaches and routes through the ring.
        const int density = static_cast<int>(rng() % 101);
        const int kinds = 1 + static_cast<int>(rng() % 48);
        board::Board b;
        for (int n = 0; n < board::kCells; ++n) {
            b.setKind(board::cellAt(n), static_cast<int>(rng() % 48)); // what empty cells last held
            if (static_cast<int>(rng() % 100) < density)
                b.place(board::cellAt(n), static_cast<int>(rng() % kinds));
        }
        // Kinds no deal makes: a test's boards may hold them.
        if (i % 50 == 0) b.place(board::cellAt(static_cast<int>(rng() % 128)), 48 + i % 3);
        ASSERT_TRUE(setsInStep(b)) << "board " << i;
        ASSERT_TRUE(agree(b, rng, 30)) << "board " << i;
    }
}

} // namespace
} // namespace boardtest
