/*
 * Turns a board into two texts and back. Writing and reading both walk the cells in cellAt order,
 * so a field's index alone says which cell it belongs to. Reading parses both texts, checks their
 * lengths, then fills a fresh board while counting the tiles of each kind, and gives up at the
 * first fault.
 */
#include "play/board/SavedBoard.h"

#include "play/board/SaveText.h"

#include <array>

namespace board {

SavedText saveText(const Board& board) {
    SavedText text;
    for (int i = 0; i < kCells; ++i) {
        const Cell c = cellAt(i);
        text.kinds += std::to_string(board.kind(c));
        text.kinds += ',';
        text.tiles += board.hasTile(c) ? '1' : '0';
    }
    return text;
}

std::vector<int> readSavedKinds(std::string_view text) {
    std::vector<int> kinds;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != ',') continue;
        // An empty field still counts and reads as 0: "12,,5," gives 12, 0, 5, while "3,4" gives
        // only 3.
        kinds.push_back(savetext::toInt(text.substr(start, i - start)));
        start = i + 1;
    }
    return kinds;
}

std::vector<bool> readSavedTiles(std::string_view text) {
    std::vector<bool> tiles;
    tiles.reserve(text.size());
    for (char c : text) tiles.push_back(savetext::toInt(std::string_view(&c, 1)) == 1);
    return tiles;
}

Resumed readSave(std::string_view kindText, std::string_view tileText) {
    const std::vector<int> kinds = readSavedKinds(kindText);
    const std::vector<bool> tiles = readSavedTiles(tileText);
    const std::size_t cells = kCells;
    // Both lengths are checked before the loop below, which indexes the two vectors without bounds
    // checks.
    if (kinds.size() < cells) {
        return {std::nullopt, "save_str holds " + std::to_string(kinds.size()) + " fields, 128 needed"};
    }
    if (tiles.size() < cells) {
        return {std::nullopt, "save_bool holds " + std::to_string(tiles.size()) + " cells, 128 needed"};
    }
    Board board;
    std::array<int, kKinds> onBoard{};
    for (std::size_t n = 0; n < cells; ++n) {
        // Every cell's kind names a face, hidden or not: a kind past the 48
        // faces cannot be drawn.
        if (kinds[n] < 0 || kinds[n] >= kKinds) {
            return {std::nullopt,
                    "cell " + std::to_string(n) + " holds kind " + std::to_string(kinds[n]) + ", outside 0..47"};
        }
        const Cell c = cellAt(static_cast<int>(n));
        board.setKind(c, kinds[n]);
        board.setTile(c, tiles[n]);
        // Kinds of empty cells are checked for range but left out of the pair count. The range
        // check above also keeps this index inside the array.
        if (tiles[n]) ++onBoard[static_cast<std::size_t>(kinds[n])];
    }
    for (std::size_t k = 0; k < onBoard.size(); ++k) {
        if (onBoard[k] % 2 != 0) {
            return {std::nullopt,
                    "kind " + std::to_string(k) + " is on " + std::to_string(onBoard[k]) + " tiles, not in pairs"};
        }
    }
    return {board, {}};
}

} // namespace board
