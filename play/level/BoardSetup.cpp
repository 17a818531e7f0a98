// Building the board of a level: a new deal, or the saved board
// (Save.cpp); and the move search, reshuffle and hint that keep a
// move on it.

#include "engine/render/Label.h"
#include "play/screen/ObjectTime.h"
#include "play/ScenePlay.h"
#include "play/rules/LevelEnd.h"
#include "play/board/Deal.h"
#include "play/board/Moves.h"
#include "services/Buttons.h"
#include "services/TradeHelper.h"
#include "state/DataHolder.h"

#include <cstdio>

namespace {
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

void ScenePlay::buildBoard() {
    traceLevel(DataHolder::level);
    // A refused save is dealt as a new board; DataHolder::conti stays as it is.
    if (!DataHolder::conti || !buildResumedBoard()) buildNewBoard();
    view_.whiten(board_);
}

void ScenePlay::buildNewBoard() {
    board_ = board::undealtBoard();
    view_.build(*this, board_);

    DataHolder::moveType = static_cast<int>(board::shiftModeForLevel(DataHolder::level));
    screen_.timer->setTimeMax(rules::kLevelSeconds);
    flow_.kindsDealt = board::kindsForLevel(DataHolder::level);

    const std::vector<int> kinds = board::pairsToDeal(flow_.kindsDealt);
    for (;;) {
        dealKinds(kinds);
        if (searchMove()) break;
        board_ = board::undealtBoard();
        view_.showTiles(board_);
    }
}

void ScenePlay::dealKinds(const std::vector<int>& kinds) {
    // The kind counts for the rules at once; the face follows when the flip
    // is edge-on.
    for (const board::Dealt& d : board::deal(board_, kinds)) view_.flipTo(d.cell, d.kind);
}

bool ScenePlay::searchMove() {
    const std::optional<board::Move> move = board::findMove(board_);
    if (move) {
        flow_.hintFirst = move->first;
        flow_.hintSecond = move->second;
        flow_.link = move->path;
        return true;
    }
    // Every pair tried failed, so no link is left to show; an empty board
    // tried none and keeps the last match's.
    if (!board_.isCleared()) flow_.link.reset();
    return false;
}

void ScenePlay::reshuffle() {
    do {
        dealKinds(board::gatherForReshuffle(board_));
    } while (!searchMove());
}

void ScenePlay::showHint() {
    ui::playClick();
    if (flow_.status == Status::Intro || flow_.status == Status::Settling) return;
    if (DataHolder::change < 1 || flow_.hintBlinking) return;

    screen_.chooseMarker->setVisible(false);
    waitForFirstTile();
    flow_.hintBlinking = true;
    view_.blink(flow_.hintFirst, flow_.hintSecond);
    DataHolder::change -= 1;
    // A label that could not be made is null (the game refuses damaged fonts).
    if (screen_.changeLabel) screen_.changeLabel->setString(std::to_string(DataHolder::change));
}
