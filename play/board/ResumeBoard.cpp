// The saved board of a resumed game, and the check that refuses a save the
// board cannot be built from.

#include "engine/core/Log.h"
#include "engine/render/Label.h"
#include "play/ObjectTime.h"
#include "play/ScenePlay.h"
#include "play/board/BoardActions.h"
#include "state/DataHolder.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <string>

namespace {
constexpr int kLevelSeconds = 600;
constexpr int kKinds = 48;
// The tiles wait this long before they turn over, so the player sees the
// board come back.
constexpr float kResumeFlipDelay = 0.5f;

// Why the save cannot be resumed, or empty when it can. Only the first 128
// entries count; more are ignored.
std::string saveFault(const std::vector<std::int32_t>& kinds, const std::vector<bool>& visible) {
    const std::size_t cells = ScenePlay::kCells;
    if (kinds.size() < cells) {
        return "save_str holds " + std::to_string(kinds.size()) + " fields, 128 needed";
    }
    if (visible.size() < cells) {
        return "save_bool holds " + std::to_string(visible.size()) + " cells, 128 needed";
    }
    std::array<int, kKinds> onBoard{};
    for (std::size_t n = 0; n < cells; ++n) {
        // Every cell's kind names a frame, hidden or not: an index past the
        // 48 tile faces cannot be drawn.
        if (kinds[n] < 0 || kinds[n] >= kKinds) {
            return "cell " + std::to_string(n) + " holds kind " + std::to_string(kinds[n]) +
                   ", outside 0..47";
        }
        if (visible[n]) ++onBoard[static_cast<std::size_t>(kinds[n])];
    }
    // An unpaired tile can never be matched, and the reshuffle would look for
    // a move for ever.
    for (std::size_t k = 0; k < onBoard.size(); ++k) {
        if (onBoard[k] % 2 != 0) {
            return "kind " + std::to_string(k) + " is on " + std::to_string(onBoard[k]) +
                   " tiles, not in pairs";
        }
    }
    return {};
}
} // namespace

bool ScenePlay::buildResumedBoard() {
    processSaveStr();
    processSaveBool();
    if (const std::string fault = saveFault(savedItems, savedVisible); !fault.empty()) {
        eng::log::error("play", "saved board refused (" + fault + "); dealing a new board");
        return false;
    }

    for (int column = 0; column < kColumns; ++column) {
        for (int row = 0; row < kRows; ++row) {
            const auto n = static_cast<std::size_t>(column * kRows + row);
            const int kind = savedItems[n];
            eng::Sprite* cell = eng::Sprite::createWithSpriteFrame(board::frame("item"));
            assert(cell);
            addChild(cell, 1);
            matrix[column][row] = cell;
            cell->runAction(eng::act::sequence({
                eng::act::delay(kResumeFlipDelay),
                board::tileFlip(cell, itemNames[static_cast<std::size_t>(kind)]),
            }));
            cell->setPosition(convertToPointGame({static_cast<float>(column), static_cast<float>(row)}));
            cell->setVisible(savedVisible[n]);
            cell->setTag(kind);
        }
    }

    // A damaged store may hold any number here; the level never has more
    // than its 600 seconds nor less than none, and the timer's float could
    // not turn a huge one back into an int.
    timer->setTime(std::clamp(DataHolder::time, 0, kLevelSeconds), kLevelSeconds);
    levelLabel->setString(std::to_string(DataHolder::level));
    changeLabel->setString(std::to_string(DataHolder::change));

    // A saved board keeps its tiles where they were unless none can be
    // matched; a board with no tile left is a won level, never reshuffled.
    while (!isExitsLineFromItemSame()) {
        if (isWin()) {
            createDialog(1);
            break;
        }
        showToast(1);
        fixNoMove();
        sendChoosePoint1();
    }
    return true;
}
