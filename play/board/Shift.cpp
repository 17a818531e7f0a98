// The board shift after a match and the settle clock that follows it.

#include "play/ScenePlay.h"
#include "play/board/BoardActions.h"
#include "state/DataHolder.h"

#include <array>

namespace {
// The slide waits until the pair's spin is under way, then glides.
constexpr float kSlideWait = 0.3f;
constexpr float kSlideTime = 0.2f;
// Longer than the wait and the slide together, so the board is at rest
// when the settle step looks at it.
constexpr double kSettleTime = 0.6;

constexpr int kColumns = ScenePlay::kColumns;
constexpr int kRows = ScenePlay::kRows;

Point2 cellAt(int column, int row) { return {static_cast<float>(column), static_cast<float>(row)}; }
} // namespace

void ScenePlay::compactLine(const Point2* cells, int count) {
    for (int i = 0; i < count; ++i) {
        if (cellSprite(cells[i])->isVisible()) continue;
        for (int j = i + 1; j < count; ++j) {
            if (cellSprite(cells[j])->isVisible()) {
                moveItemAll(cells[j], cells[i]);
                break;
            }
        }
    }
}

void ScenePlay::sendStatusMove() {
    status = STATUS_MOVE;
    moveTime = 0;

    std::array<Point2, kColumns> line{};
    // One line of `count` cells from (x0, y0) stepping by (dx, dy), listed
    // from the end the tiles slide toward.
    const auto compact = [&](int x0, int y0, int dx, int dy, int count) {
        for (int i = 0; i < count; ++i) line[static_cast<std::size_t>(i)] = cellAt(x0 + dx * i, y0 + dy * i);
        compactLine(line.data(), count);
    };

    switch (DataHolder::moveType) {
    case 2: // up
        for (int c = 0; c < kColumns; ++c) compact(c, kRows - 1, 0, -1, kRows);
        break;
    case 3: // down
        for (int c = 0; c < kColumns; ++c) compact(c, 0, 0, 1, kRows);
        break;
    case 4: // right
        for (int r = 0; r < kRows; ++r) compact(kColumns - 1, r, -1, 0, kColumns);
        break;
    case 5: // left
        for (int r = 0; r < kRows; ++r) compact(0, r, 1, 0, kColumns);
        break;
    case 6: // the upper half up, the lower half down
        for (int c = 0; c < kColumns; ++c) compact(c, kRows - 1, 0, -1, kRows / 2);
        for (int c = 0; c < kColumns; ++c) compact(c, 0, 0, 1, kRows / 2);
        break;
    case 7: // the right half right, the left half left
        for (int r = 0; r < kRows; ++r) compact(kColumns - 1, r, -1, 0, kColumns / 2);
        for (int r = 0; r < kRows; ++r) compact(0, r, 1, 0, kColumns / 2);
        break;
    default: // mode 1, and 0 before any level was dealt: the board stays
        break;
    }
}

void ScenePlay::moveItemAll(Point2 from, Point2 to) {
    eng::Sprite* source = cellSprite(from);
    eng::Sprite* target = cellSprite(to);
    const int kind = source->tag();

    // Cell sprites never change cells: the target takes over the tile's look
    // and kind and travels from the old place to its own.
    if (eng::SpriteFrame* face = board::frame(itemNames[static_cast<std::size_t>(kind)])) {
        target->setSpriteFrame(face);
    }
    target->setVisible(true);
    target->setTag(kind);
    target->setPosition(convertToPointGame(from));
    target->runAction(eng::act::sequence({
        eng::act::delay(kSlideWait),
        eng::act::moveTo(kSlideTime, convertToPointGame(to)),
    }));
    source->setVisible(false);
}

void ScenePlay::updateStatusMove(float dt) {
    if (moveTime == -1) return;
    if (moveTime <= kSettleTime) {
        moveTime += dt;
        return;
    }
    if (isExitsLineFromItemSame()) {
        sendChoosePoint1();
    } else if (isWin()) {
        createDialog(1); // the status stays STATUS_MOVE behind the win dialog
    } else {
        showToast(1);
        fixNoMove();
        sendChoosePoint1();
    }
    moveTime = -1;
}
