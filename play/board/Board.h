#pragma once
// The board as a value: 16 x 8 cells, each empty or holding a tile of a
// kind, and the ring of cells just outside the grid, which is always empty.
// The rules (link search, move search, shifts, deal) are free
// functions over it; the play scene owns one and its sprites show it.

#include <array>
#include <bit>
#include <cstdint>

namespace board {

inline constexpr int kColumns = 16;
inline constexpr int kRows = 8;
inline constexpr int kCells = kColumns * kRows;
/// Tile faces "item-1" .. "item-48": kinds 0..47.
inline constexpr int kKinds = 48;
/// The kind of a cell that a deal has yet to fill: it holds a tile, face down.
inline constexpr int kUndealt = -1;

/// A cell: column 0..15 from the left, row 0..7 from the bottom. The ring is
/// columns -1 and 16 and rows -1 and 8; farther out is no cell of the game.
struct Cell {
    int column = 0;
    int row = 0;
    friend constexpr bool operator==(Cell, Cell) = default;
};

/// "No cell chosen".
inline constexpr Cell kNoCell{-1, -1};

/// True for the 16 x 8 cells of the grid, false for the ring and beyond.
[[nodiscard]] constexpr bool onGrid(Cell c) {
    return c.column >= 0 && c.column < kColumns && c.row >= 0 && c.row < kRows;
}
/// The cell's place in board order (column by column, each row upward); only
/// for cells on the grid.
[[nodiscard]] constexpr int indexOf(Cell c) { return c.column * kRows + c.row; }
/// The cell at place `index` of board order.
[[nodiscard]] constexpr Cell cellAt(int index) { return {index / kRows, index % kRows}; }

/// A set of grid cells, one bit each in board order: bit n is cellAt(n), so
/// walking the set from its lowest bit visits cells in board order.
class CellSet {
public:
    constexpr CellSet() = default;
    /// The set of the one cell at board-order place `index`.
    [[nodiscard]] static constexpr CellSet of(int index) {
        CellSet s;
        s.words_[static_cast<std::size_t>(index >> 6)] = std::uint64_t{1} << (index & 63);
        return s;
    }
    /// The cells of rows `row` and above, in every column.
    [[nodiscard]] static constexpr CellSet rowsFrom(int row) {
        // A column is one byte of the set; the same byte in each of them.
        const std::uint64_t word = ((0xFFu << row) & 0xFFu) * std::uint64_t{0x0101010101010101};
        CellSet s;
        s.words_ = {word, word};
        return s;
    }

    [[nodiscard]] constexpr bool empty() const { return (words_[0] | words_[1]) == 0; }
    /// The lowest place in board order; only for a set that is not empty.
    [[nodiscard]] constexpr int first() const {
        return words_[0] != 0 ? std::countr_zero(words_[0]) : 64 + std::countr_zero(words_[1]);
    }
    /// Takes the lowest place out of the set and returns it; only for a set
    /// that is not empty.
    constexpr int takeFirst() {
        const int n = first();
        auto& word = words_[static_cast<std::size_t>(n >> 6)];
        word &= word - 1;
        return n;
    }

    constexpr void insert(int index) { *this |= of(index); }
    constexpr void erase(int index) {
        words_[static_cast<std::size_t>(index >> 6)] &= ~of(index).words_[static_cast<std::size_t>(index >> 6)];
    }

    constexpr CellSet& operator&=(CellSet o) {
        words_[0] &= o.words_[0];
        words_[1] &= o.words_[1];
        return *this;
    }
    constexpr CellSet& operator|=(CellSet o) {
        words_[0] |= o.words_[0];
        words_[1] |= o.words_[1];
        return *this;
    }
    friend constexpr CellSet operator&(CellSet a, CellSet b) { return a &= b; }
    friend constexpr CellSet operator|(CellSet a, CellSet b) { return a |= b; }
    friend constexpr bool operator==(CellSet, CellSet) = default;

private:
    std::array<std::uint64_t, 2> words_{};
};

class Board {
public:
    /// An empty board whose cells all last held kind 0.
    Board() = default;

    /// True when a tile lies on `c`; never for a cell off the grid.
    [[nodiscard]] bool hasTile(Cell c) const {
        return onGrid(c) && ((rows_[static_cast<std::size_t>(c.row)] >> c.column) & 1u) != 0;
    }
    /// The kind of the tile on `c`, or the kind it last held when empty: a
    /// cleared tile keeps its kind (the save lists it, the link effect
    /// shows it). Only for cells on the grid.
    [[nodiscard]] int kind(Cell c) const { return kinds_[static_cast<std::size_t>(indexOf(c))]; }

    /// Puts a tile of `kind` on `c`.
    void place(Cell c, int kind) {
        setKind(c, kind);
        setTile(c, true);
    }
    /// Takes the tile off `c`; its kind stays.
    void clear(Cell c) { setTile(c, false); }
    /// Changes the kind of `c` without touching whether it holds a tile.
    void setKind(Cell c, int kind);
    void setTile(Cell c, bool tile);

    /// Bit c set when (c, row) holds a tile.
    [[nodiscard]] std::uint32_t rowTiles(int row) const { return rows_[static_cast<std::size_t>(row)]; }
    /// Bit r set when (column, r) holds a tile.
    [[nodiscard]] std::uint32_t columnTiles(int column) const {
        return columns_[static_cast<std::size_t>(column)];
    }

    /// The tiles of `kind` (0..47), in board order.
    [[nodiscard]] CellSet tilesOfKind(int kind) const { return byKind_[static_cast<std::size_t>(kind)]; }
    /// True when a tile's kind is outside 0..47: undealt, or a test's own.
    [[nodiscard]] bool hasOtherKinds() const { return !otherKinds_.empty(); }

    /// True when no tile is left.
    [[nodiscard]] bool isCleared() const;

    friend bool operator==(const Board&, const Board&) = default;

private:
    std::array<std::int32_t, kCells> kinds_{};
    // Occupancy twice over, by row and by column, so that a segment of
    // either direction is tested with one mask.
    std::array<std::uint32_t, kRows> rows_{};
    std::array<std::uint32_t, kColumns> columns_{};
    // The tiles again, by kind, kept in step by every change above so that
    // the move search starts from them instead of sorting 128 cells on each
    // call. Tiles of other kinds are kept together. Both follow from the
    // cells, so boards with the same cells compare equal.
    std::array<CellSet, kKinds> byKind_{};
    CellSet otherKinds_;

    [[nodiscard]] CellSet& setOfKind(int kind) {
        return kind >= 0 && kind < kKinds ? byKind_[static_cast<std::size_t>(kind)] : otherKinds_;
    }
};

/// The cells of the two bottom rows hold no tile (the banner may cover them).
[[nodiscard]] bool bottomRowsClear(const Board& board);

} // namespace board
