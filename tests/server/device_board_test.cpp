// The compact board of the PostgreSQL store against a plain map and the
// rank rule counted out, on random raises, repeats, lower scores and
// removals.

#include "server/hscore/DeviceBoard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <vector>

namespace hscore::testing {
namespace {

// Drives a DeviceBoard and a simple reference model through the same seeded random operations and
// compares them after every step. The model keeps one best score per token, with the count at
// which it was reached, and works out ranks and top lists from scratch by scanning or sorting.
// Expected results are computed from the model before it is updated, so both sides must change in
// the same step. Each case starts with a fresh board and ends by emptying it and using it once
// more.
struct Plain {
    std::map<DeviceBoard::Token, DeviceBoard::Best> rows;

    // A strict order: a higher score comes first, and of equal scores the one reached earlier. A
    // pair is never before itself.
    static bool before(const DeviceBoard::Best& a, const DeviceBoard::Best& b) {
        return a.best > b.best || (a.best == b.best && a.reached < b.reached);
    }
    // One more than the rows strictly before the pair, which need not be on the board. With rows
    // (5,2), (5,4) and (3,1), the pair (5,4) gets rank 2 and (3,1) gets rank 3.
    std::int64_t rankOf(DeviceBoard::Best at) const {
        std::int64_t above = 0;
        for (const auto& [token, row] : rows) above += before(row, at) ? 1 : 0;
        return above + 1;
    }
    std::vector<std::pair<DeviceBoard::Token, std::int32_t>> first(std::size_t limit) const {
        std::vector<std::pair<DeviceBoard::Token, DeviceBoard::Best>> all(rows.begin(), rows.end());
        std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return before(a.second, b.second); });
        std::vector<std::pair<DeviceBoard::Token, std::int32_t>> out;
        for (std::size_t i = 0; i < all.size() && i < limit; ++i)
            out.emplace_back(all[i].first, all[i].second.best);
        return out;
    }
};

TEST(DeviceBoard, MatchesAPlainMapAndTheCountedRank) {
    struct Case {
        const char* what;
        unsigned seed;
        int devices;
        int scores;      // scores drawn from 0..scores-1: few means many ties
        int removeEvery; // one operation in this many takes a device off
        bool oneHome;    // tokens that differ only past their first eight bytes
    };
    const Case cases[] = {
        {"ties and repeats over few devices", 1, 40, 6, 0, false},
        {"a board that grows its table several times", 2, 3000, 1000000, 0, false},
        {"removals among raises", 3, 500, 50, 7, false},
        {"every token in one probe chain, with removals", 4, 300, 20, 5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::mt19937 random(c.seed);
        const auto tokenOf = [&](int device) {
            DeviceBoard::Token t{};
            // With oneHome the device number goes into bytes 8 and 9, leaving the first eight
            // bytes zero for every device. Two bytes keep tokens distinct: device 299 gives 43 and
            // 1.
            const int at = c.oneHome ? 8 : 0;
            t[at] = static_cast<unsigned char>(device);
            t[at + 1] = static_cast<unsigned char>(device >> 8);
            t[11] ^= static_cast<unsigned char>(device * 37);
            return t;
        };
        DeviceBoard board;
        Plain plain;
        std::int64_t reached = 0;
        for (int step = 0; step < 6000; ++step) {
            const int device = static_cast<int>(random() % static_cast<unsigned>(c.devices));
            const DeviceBoard::Token token = tokenOf(device);
            // A removeEvery of 0 must be tested first, as the modulo would otherwise divide by
            // zero.
            if (c.removeEvery > 0 && random() % static_cast<unsigned>(c.removeEvery) == 0) {
                EXPECT_EQ(board.erase(token), plain.rows.erase(token) == 1);
            } else {
                const auto score = static_cast<std::int32_t>(random() % static_cast<unsigned>(c.scores));
                const auto held = plain.rows.find(token);
                // An equal score is no raise, so the device keeps its earlier reached value and
                // its place among ties.
                const bool raises = held == plain.rows.end() || score > held->second.best;
                // Counts refused raises too, so no two rows share a value and the sorted order has
                // no full ties.
                ++reached;
                EXPECT_EQ(board.raise(token, score, reached), raises);
                if (raises) plain.rows[token] = DeviceBoard::Best{score, reached};
            }
            ASSERT_EQ(board.size(), plain.rows.size());
            const auto found = board.find(token);
            const auto held = plain.rows.find(token);
            // Must stop the test on a mismatch, since held is dereferenced below whenever found is
            // set.
            ASSERT_EQ(found.has_value(), held != plain.rows.end());
            if (found) {
                EXPECT_EQ(found->best, held->second.best);
                EXPECT_EQ(found->reached, held->second.reached);
                EXPECT_EQ(board.rankOf(found->best, found->reached), plain.rankOf(held->second));
            }
            // A pair on no device, between the others.
            const DeviceBoard::Best probe{static_cast<std::int32_t>(random() % static_cast<unsigned>(c.scores)),
                                          static_cast<std::int64_t>(random() % static_cast<unsigned>(reached + 1))};
            EXPECT_EQ(board.rankOf(probe.best, probe.reached), plain.rankOf(probe));
        }
        // The steps above look up only the device just touched; this finds rows that operations on
        // other devices lost or changed.
        for (const auto& [token, row] : plain.rows) {
            const auto found = board.find(token);
            ASSERT_TRUE(found);
            EXPECT_EQ(board.rankOf(found->best, found->reached), plain.rankOf(row));
        }
        EXPECT_EQ(board.first(25), plain.first(25));
        // A limit past the size yields the whole board in order.
        EXPECT_EQ(board.first(plain.rows.size() + 5), plain.first(plain.rows.size() + 5));
        board.clear();
        EXPECT_EQ(board.size(), 0U);
        EXPECT_FALSE(board.find(tokenOf(0)));
        EXPECT_TRUE(board.first(5).empty());
        EXPECT_TRUE(board.raise(tokenOf(0), 3, 1));
        EXPECT_EQ(board.rankOf(3, 1), 1);
    }
}

} // namespace
} // namespace hscore::testing
