// Building the board of a level: the cell sprites and a new deal, or the
// saved board (ResumeBoard.cpp).

#include "play/ObjectTime.h"
#include "play/ScenePlay.h"
#include "play/board/BoardActions.h"
#include "services/TradeHelper.h"
#include "state/DataHolder.h"

#include <cassert>
#include <cstdio>

namespace {
constexpr int kLevelSeconds = 600;
constexpr int kPairs = ScenePlay::kCells / 2;

// Kinds dealt by level; each row holds from its level on.
struct KindStep {
    int fromLevel;
    int kinds;
};
constexpr KindStep kKindTable[] = {
    {1, 30},  {8, 32},  {15, 34}, {22, 35}, {29, 36}, {36, 37},
    {43, 38}, {50, 39}, {57, 40}, {64, 42}, {71, 43},
};

int kindsForLevel(int level) {
    int kinds = kKindTable[0].kinds;
    for (const KindStep& step : kKindTable) {
        if (level >= step.fromLevel) kinds = step.kinds;
    }
    return kinds;
}

// The seven shift modes cycle with the level: 1..7, then 1 again.
int moveTypeForLevel(int level) {
    const int mode = level % 7;
    return mode == 0 ? 7 : mode;
}

void traceLevel(int level) {
    char text[16];
    if (level <= 9) {
        std::snprintf(text, sizeof text, "0%d", level);
    } else {
        std::snprintf(text, sizeof text, "%d", level);
    }
    TradeHelper::traceScene(text);
}
} // namespace

void ScenePlay::createMatrix() {
    traceLevel(DataHolder::level);
    // A refused save is dealt as a new board; DataHolder::conti stays as it is.
    if (!DataHolder::conti || !buildResumedBoard()) buildNewBoard();

    for (const auto& column : matrix) {
        for (eng::Sprite* cell : column) {
            if (cell->isVisible()) cell->setColor(eng::Color3B::WHITE);
        }
    }
}

void ScenePlay::buildNewBoard() {
    for (int column = 0; column < kColumns; ++column) {
        for (int row = 0; row < kRows; ++row) {
            eng::Sprite* cell = eng::Sprite::createWithSpriteFrame(board::frame("item"));
            assert(cell);
            addChild(cell, 1);
            cell->setPosition(convertToPointGame({static_cast<float>(column), static_cast<float>(row)}));
            cell->setVisible(true);
            cell->setTag(-1);
            matrix[column][row] = cell;
        }
    }

    DataHolder::moveType = moveTypeForLevel(DataHolder::level);
    timer->setTimeMax(kLevelSeconds);
    kindCount = kindsForLevel(DataHolder::level);

    // 64 pairs over the kinds in turn: the first 64 mod kindCount kinds get
    // one pair more than the rest.
    itemCount = kCells;
    for (int i = 0; i < kPairs; ++i) {
        items[static_cast<std::size_t>(2 * i)] = i % kindCount;
        items[static_cast<std::size_t>(2 * i + 1)] = i % kindCount;
    }

    for (;;) {
        dealItems();
        if (isExitsLineFromItemSame()) break;
        for (const auto& column : matrix) {
            for (eng::Sprite* cell : column) {
                cell->setVisible(true);
                cell->setTag(-1);
            }
        }
    }
}
