// Cell coordinates: cell centres on screen, touches to cells, and the flip
// that gives a free cell its kind.

#include "play/ScenePlay.h"
#include "play/board/BoardActions.h"

#include <cassert>

namespace {
// Column 0's centre is 68 units from the left; cells are 76 apart both ways.
constexpr float kFirstCentreX = 68;
constexpr float kPitch = 76;
// A cell takes touches from 40 units before its centre to 36 after it.
constexpr float kTouchLead = 40;
} // namespace

Point2 ScenePlay::convertToPointGame(Point2 cell) const {
    return {kFirstCentreX + kPitch * cell.x, boardY + kPitch * cell.y};
}

Point2 ScenePlay::referenceToMatrixPoint(Point2 location) const {
    // Truncation toward zero, not floor: touches up to 116 units before
    // column 0 (row 0) still land in it, as players of the game are used to.
    const int column = static_cast<int>((location.x - kFirstCentreX + kTouchLead) / kPitch);
    const int row = static_cast<int>((location.y - boardY + kTouchLead) / kPitch);
    return {static_cast<float>(column), static_cast<float>(row)};
}

bool ScenePlay::isInMatrix(Point2 cell) {
    return cell.x >= 0 && cell.x < kColumns && cell.y >= 0 && cell.y < kRows;
}

eng::Sprite* ScenePlay::cellSprite(Point2 cell) const {
    assert(isInMatrix(cell));
    return matrix[static_cast<std::size_t>(cell.x)][static_cast<std::size_t>(cell.y)];
}

void ScenePlay::createItem(int kind, int n) {
    int count = 0;
    for (int column = 0; column < kColumns; ++column) {
        for (int row = 0; row < kRows; ++row) {
            eng::Sprite* cell = matrix[column][row];
            if (!cell->isVisible() || cell->tag() != -1) continue;
            if (count == n) {
                // The kind counts for the rules at once; the face follows
                // when the flip is edge-on.
                cell->setTag(kind);
                cell->runAction(board::tileFlip(cell, itemNames[static_cast<std::size_t>(kind)]));
                return;
            }
            ++count;
        }
    }
}
