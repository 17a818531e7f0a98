// The saved board of a resumed game.

#include "engine/core/Log.h"
#include "engine/render/Label.h"
#include "play/ObjectTime.h"
#include "play/ScenePlay.h"
#include "play/board/SavedBoard.h"
#include "state/DataHolder.h"

#include <algorithm>

namespace {
// The tiles wait this long before they turn over, so the player sees the
// board come back.
constexpr float kResumeFlipDelay = 0.5f;
} // namespace

bool ScenePlay::buildResumedBoard() {
    board::Resumed saved = board::readSave(DataHolder::save_str, DataHolder::save_bool);
    if (!saved.board) {
        eng::log::error("play", "saved board refused (" + saved.fault + "); dealing a new board");
        return false;
    }
    board_ = *saved.board;
    view_.build(*this, board_);
    for (int i = 0; i < board::kCells; ++i) {
        const board::Cell c = board::cellAt(i);
        view_.flipTo(c, board_.kind(c), kResumeFlipDelay);
    }

    // A damaged store may hold any number here; the level never has more
    // than its 600 seconds nor less than none, and the timer's float could
    // not turn a huge one back into an int.
    screen_.timer->setTime(std::clamp(DataHolder::time, 0, kLevelSeconds), kLevelSeconds);
    if (screen_.levelLabel) screen_.levelLabel->setString(std::to_string(DataHolder::level));
    if (screen_.changeLabel) screen_.changeLabel->setString(std::to_string(DataHolder::change));

    // A saved board keeps its tiles where they were unless none can be
    // matched; a board with no tile left is a won level, never reshuffled.
    while (!searchMove()) {
        if (board_.isCleared()) {
            createDialog(DialogType::Won);
            break;
        }
        showToast(Toast::NotMove);
        reshuffle();
        waitForFirstTile();
    }
    return true;
}
