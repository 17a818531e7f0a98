// The move search, the reshuffle of a board without a move, and the hint.

#include "engine/render/Label.h"
#include "play/ScenePlay.h"
#include "play/board/BoardActions.h"
#include "services/AssetCatalogue.h"
#include "services/AudioManager.h"
#include "state/DataHolder.h"

#include <cstdlib>
#include <string>

namespace {
constexpr eng::Color3B kHintGrey{166, 166, 166};
} // namespace

bool ScenePlay::isExitsLineFromItemSame() {
    // Row by row from the bottom, and for each tile the partners in its own
    // row or above, column by column: the first pair found is the hint.
    for (int row1 = 0; row1 < kRows; ++row1) {
        for (int column1 = 0; column1 < kColumns; ++column1) {
            const eng::Sprite* first = matrix[column1][row1];
            if (!first->isVisible()) continue;
            const int kind = first->tag();
            for (int column2 = 0; column2 < kColumns; ++column2) {
                for (int row2 = row1; row2 < kRows; ++row2) {
                    const eng::Sprite* second = matrix[column2][row2];
                    if (second == first || !second->isVisible() || second->tag() != kind) continue;
                    const Point2 a{static_cast<float>(column1), static_cast<float>(row1)};
                    const Point2 b{static_cast<float>(column2), static_cast<float>(row2)};
                    if (isExitsLines(a, b)) {
                        hintPoint1 = a;
                        hintPoint2 = b;
                        return true;
                    }
                }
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
    AudioManager::playSound(std::string(catalogue::kSoundButton), 1.0f, false);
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
