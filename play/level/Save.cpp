// The play scene's side of the save (state/SaveFormat.h): the board stored
// by the pause dialog's back button and by the window closing, and read
// back when a level resumes.

#include "play/screen/ObjectTime.h"
#include "play/ScenePlay.h"
#include "play/rules/LevelEnd.h"

#include "engine/core/Log.h"
#include "services/TradeHelper.h"
#include "state/DataHolder.h"
#include "state/SaveFormat.h"

#include <string>
#include <utility>

namespace {

// The tiles wait this long before they turn over, so the player sees the
// board come back.
constexpr float kResumeFlipDelay = 0.5f;

static_assert(save::kCells == board::kCells && save::kKinds == board::kKinds);

save::Cells cellsOf(const board::Board& board) {
    save::Cells cells;
    for (int i = 0; i < board::kCells; ++i) {
        const board::Cell c = board::cellAt(i);
        cells.kinds[static_cast<std::size_t>(i)] = board.kind(c);
        cells.tiles[static_cast<std::size_t>(i)] = board.hasTile(c);
    }
    return cells;
}

board::Board boardOf(const save::Cells& cells) {
    board::Board board;
    for (int i = 0; i < board::kCells; ++i) {
        const board::Cell c = board::cellAt(i);
        board.setKind(c, cells.kinds[static_cast<std::size_t>(i)]);
        board.setTile(c, cells.tiles[static_cast<std::size_t>(i)]);
    }
    return board;
}

} // namespace

void ScenePlay::saveData() {
    // "Auto-saved" only for a save that is on disk; the answer may come a
    // few frames later, when another program held the store's lock.
    storeSaveGroup([](eng::WriteResult result) {
        TradeHelper::showToast(result == eng::WriteResult::Stored ? "Auto-saved" : notices::kNotSaved, false);
    });
}

void ScenePlay::storeSaveGroup(DataHolder::Settled settled) {
    const int secondsLeft = screen_.timer ? screen_.timer->getTimePresent() : 0;
    DataHolder::storeSave(save::textOf(cellsOf(board_)), secondsLeft, std::move(settled));
}

void ScenePlay::storeOnClose() {
    // A finish dialog stored the level's end when it opened.
    if (screen_.dialog && screen_.dialog->type() != DialogGame::Type::Pause) return;
    if (!view_.built()) return; // no board was built
    // In the intro, during a shift or under the pause dialog the board as
    // it stands is what the pause dialog's home button stores now: the
    // model moves at once, only the sprites glide after it.
    // No toast: the game is going away. The store settles a group still
    // waiting for the lock when it closes.
    storeSaveGroup(nullptr);
}

bool ScenePlay::buildResumedBoard() {
    const save::Read saved = save::read(DataHolder::save_str, DataHolder::save_bool);
    if (!saved.cells) {
        eng::log::error("play", "saved board refused (" + saved.fault + "); dealing a new board");
        return false;
    }
    board_ = boardOf(*saved.cells);
    view_.build(*this, board_);
    for (int i = 0; i < board::kCells; ++i) {
        const board::Cell c = board::cellAt(i);
        view_.flipTo(c, board_.kind(c), kResumeFlipDelay);
    }

    screen_.timer->setTime(rules::resumedSeconds(DataHolder::time), rules::kLevelSeconds);
    if (screen_.levelLabel) screen_.levelLabel->setString(std::to_string(DataHolder::level));
    if (screen_.changeLabel) screen_.changeLabel->setString(std::to_string(DataHolder::change));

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
