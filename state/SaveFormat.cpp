/*
 * Turns a board into the two texts of a save and back. Writing goes through textOf and group;
 * reading goes through read, which splits both texts with readKinds and readTiles, then checks
 * lengths, kinds and pairs before it hands out any cells. The parsers themselves accept anything,
 * so read is where a bad board is turned away.
 */
#include "state/SaveFormat.h"

#include "state/StoreEntry.h"

#include <climits>
#include <cstdint>

namespace save {

namespace {
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
} // namespace

int toInt(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && isSpace(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Gathered as a magnitude in 64 bits and capped once it passes what an
    // int can hold, so any number of digits is safe.
    constexpr std::int64_t kCap = static_cast<std::int64_t>(INT_MAX) + 1;
    std::int64_t magnitude = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // Capping after each digit keeps the next product near 21 billion at most, far inside 64
        // bits.
        magnitude = magnitude * 10 + (text[i] - '0');
        if (magnitude > kCap) magnitude = kCap;
    }
    // The cap is one above INT_MAX so that its negative is exactly INT_MIN, -2147483648; a
    // positive number at the cap falls to INT_MAX below.
    if (negative) return static_cast<int>(-magnitude);
    return magnitude > INT_MAX ? INT_MAX : static_cast<int>(magnitude);
}

Text textOf(const Cells& cells) {
    Text text;
    for (std::size_t i = 0; i < cells.kinds.size(); ++i) {
        text.kinds += std::to_string(cells.kinds[i]);
        text.kinds += ',';
        text.tiles += cells.tiles[i] ? '1' : '0';
    }
    return text;
}

// "3,,12,7" gives 3, 0 and 12: the empty field reads as 0 and the unclosed 7 is dropped.
std::vector<int> readKinds(std::string_view text) {
    std::vector<int> kinds;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != ',') continue;
        kinds.push_back(toInt(text.substr(start, i - start)));
        start = i + 1;
    }
    return kinds;
}

std::vector<bool> readTiles(std::string_view text) {
    std::vector<bool> tiles;
    tiles.reserve(text.size());
    // Each character is parsed alone, so only '1' can give 1; a lone sign or space gives 0.
    for (char c : text) tiles.push_back(toInt(std::string_view(&c, 1)) == 1);
    return tiles;
}

Read read(std::string_view kindText, std::string_view tileText) {
    const std::vector<int> kinds = readKinds(kindText);
    const std::vector<bool> tiles = readTiles(tileText);
    const std::size_t cells = kCells;
    // Both lengths are checked before the loop, which indexes the two lists up to 127.
    if (kinds.size() < cells) {
        return {std::nullopt, "save_str holds " + std::to_string(kinds.size()) + " fields, 128 needed"};
    }
    if (tiles.size() < cells) {
        return {std::nullopt, "save_bool holds " + std::to_string(tiles.size()) + " cells, 128 needed"};
    }
    Cells read;
    std::array<int, kKinds> onBoard{};
    for (std::size_t n = 0; n < cells; ++n) {
        // Every cell's kind names a face, hidden or not: a kind past the 48
        // faces cannot be drawn.
        if (kinds[n] < 0 || kinds[n] >= kKinds) {
            return {std::nullopt,
                    "cell " + std::to_string(n) + " holds kind " + std::to_string(kinds[n]) + ", outside 0..47"};
        }
        read.kinds[n] = kinds[n];
        read.tiles[n] = tiles[n];
        // Only cells with a tile count, and the range check above keeps the index inside the
        // array. Kind 5 on three cells, one of them empty, counts 2 and passes; with all three
        // holding tiles it is refused.
        if (tiles[n]) ++onBoard[static_cast<std::size_t>(kinds[n])];
    }
    for (std::size_t k = 0; k < onBoard.size(); ++k) {
        if (onBoard[k] % 2 != 0) {
            return {std::nullopt,
                    "kind " + std::to_string(k) + " is on " + std::to_string(onBoard[k]) + " tiles, not in pairs"};
        }
    }
    return {read, {}};
}

eng::Settings::Group group(const Values& v) {
    // "conti" true never stands beside an older board: the whole save is one group.
    return {stored::entry(keys::kConti, true),
            stored::entry(keys::kLevel, v.level),
            stored::entry(keys::kMoveType, v.moveType),
            stored::entry(keys::kChange, v.change),
            stored::entry(keys::kScore, v.score),
            stored::entry(keys::kTime, v.secondsLeft),
            stored::entry(keys::kSaveBool, v.board.tiles),
            stored::entry(keys::kSaveStr, v.board.kinds),
            stored::entry(keys::kWin, false)};
}

} // namespace save
