// The move search, the reshuffle of a board without a move, and the hint.

#include "engine/render/Label.h"
#include "play/ScenePlay.h"
#include "play/board/BoardActions.h"
#include "play/board/LinkGrid.h"
#include "services/Buttons.h"
#include "state/DataHolder.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {
constexpr eng::Color3B kHintGrey{166, 166, 166};
constexpr int kKinds = 48;
constexpr int kColumns = ScenePlay::kColumns;
constexpr int kRows = ScenePlay::kRows;
constexpr int kCells = ScenePlay::kCells;

Point2 cellOf(int flat) { return {static_cast<float>(flat / kRows), static_cast<float>(flat % kRows)}; }
} // namespace

bool ScenePlay::isExitsLineFromItemSame() {
    // The board is read once; every pair is then tested on the masks.
    board::Grid grid;
    std::array<int, kCells> kind{};
    // The visible tiles of each kind, in flat order (column by column, row
    // upward): the order in which a tile's partners are tried.
    std::array<int, kKinds + 1> first{};
    std::array<std::uint8_t, kCells> byKind{};
    bool kindsInRange = true;
    for (int n = 0; n < kCells; ++n) {
        const eng::Sprite* cell = matrix[n / kRows][n % kRows];
        if (!cell->isVisible()) continue;
        grid.rows[static_cast<std::size_t>(n % kRows)] |= 1u << (n / kRows);
        grid.columns[static_cast<std::size_t>(n / kRows)] |= 1u << (n % kRows);
        const int k = cell->tag();
        kind[static_cast<std::size_t>(n)] = k;
        if (k < 0 || k >= kKinds) {
            kindsInRange = false;
            continue;
        }
        ++first[static_cast<std::size_t>(k + 1)];
    }

    const auto tryPair = [&](int n1, int n2) {
        if (!board::findLink(*this, grid, cellOf(n1), cellOf(n2))) return false;
        hintPoint1 = cellOf(n1);
        hintPoint2 = cellOf(n2);
        return true;
    };

    // Row by row from the bottom, and for each tile the partners in its own
    // row or above, column by column: the first pair found is the hint.
    if (!kindsInRange) {
        // Tags no deal makes; the plain walk over every cell keeps the order.
        for (int row1 = 0; row1 < kRows; ++row1) {
            for (int column1 = 0; column1 < kColumns; ++column1) {
                const int n1 = column1 * kRows + row1;
                if (!grid.occupied(column1, row1)) continue;
                for (int n2 = 0; n2 < kCells; ++n2) {
                    if (n2 % kRows < row1 || n2 == n1 || !grid.occupied(n2 / kRows, n2 % kRows)) continue;
                    if (kind[static_cast<std::size_t>(n2)] != kind[static_cast<std::size_t>(n1)]) continue;
                    if (tryPair(n1, n2)) return true;
                }
            }
        }
        return false;
    }

    for (int k = 0; k < kKinds; ++k) first[static_cast<std::size_t>(k + 1)] += first[static_cast<std::size_t>(k)];
    std::array<int, kKinds> fill{};
    for (int n = 0; n < kCells; ++n) {
        if (!grid.occupied(n / kRows, n % kRows)) continue;
        const auto k = static_cast<std::size_t>(kind[static_cast<std::size_t>(n)]);
        byKind[static_cast<std::size_t>(first[k] + fill[k]++)] = static_cast<std::uint8_t>(n);
    }
    for (int row1 = 0; row1 < kRows; ++row1) {
        for (int column1 = 0; column1 < kColumns; ++column1) {
            if (!grid.occupied(column1, row1)) continue;
            const int n1 = column1 * kRows + row1;
            const auto k = static_cast<std::size_t>(kind[static_cast<std::size_t>(n1)]);
            for (int j = first[k]; j < first[k + 1]; ++j) {
                const int n2 = byKind[static_cast<std::size_t>(j)];
                if (n2 == n1 || n2 % kRows < row1) continue;
                if (tryPair(n1, n2)) return true;
            }
        }
    }
    return false;
}

void ScenePlay::dealItems() {
    // One fresh rand() per tile, in deal order: a seeded run deals the same board.
    for (int i = 0; i < itemCount; ++i) {
        createItem(items[static_cast<std::size_t>(i)], std::rand() % (itemCount - i));
    }
}

void ScenePlay::fixNoMove() {
    do {
        itemCount = 0;
        for (int column = 0; column < kColumns; ++column) {
            for (int row = 0; row < kRows; ++row) {
                eng::Sprite* cell = matrix[column][row];
                if (!cell->isVisible()) continue;
                items[static_cast<std::size_t>(itemCount++)] = cell->tag();
                cell->setTag(-1); // free again, still showing its old face
            }
        }
        dealItems();
    } while (!isExitsLineFromItemSame());
}

void ScenePlay::findItem() {
    ui::playClick();
    if (status == STATUS_START || status == STATUS_MOVE) return;
    if (DataHolder::change < 1 || hintShown) return;

    chooseMarker->setVisible(false);
    sendChoosePoint1();
    hintShown = true;
    for (Point2 p : {hintPoint1, hintPoint2}) {
        eng::Action* blink = eng::act::repeatForever(eng::act::sequence({
            eng::act::tintTo(0.5f, kHintGrey),
            eng::act::delay(1.0f),
            eng::act::tintTo(0.5f, eng::Color3B::WHITE),
        }));
        blink->setTag(board::kHintBlinkTag);
        cellSprite(p)->runAction(blink);
    }
    DataHolder::change -= 1;
    changeLabel->setString(std::to_string(DataHolder::change));
}
