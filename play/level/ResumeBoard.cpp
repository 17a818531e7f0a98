// The saved board of a resumed game.

#include "engine/core/Log.h"
#include "engine/render/Label.h"
#include "play/screen/ObjectTime.h"
#include "play/ScenePlay.h"
#include "play/rules/LevelEnd.h"
#include "play/board/SavedBoard.h"
#include "state/DataHolder.h"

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

    screen_.timer->setTime(rules::resumedSeconds(DataHolder::time), rules::kLevelSeconds);
    screen_.levelLabel->setString(std::to_string(DataHolder::level));
    screen_.changeLabel->setString(std::to_string(DataHolder::change));

    // A saved board keeps its tiles where they were unless none can be
    // matched; a board with no tile left is a won level, never reshuffled.
    while (!searchMove()) {
        if (board_.isCleared()) {
            createDialog(DialogType::Won);
            break;
        }
        screen_.showToast(Toast::NotMove);
        reshuffle();
        waitForFirstTile();
    }
    return true;
}
