// The board shift after a match and the settle clock that follows it.

#include "play/ScenePlay.h"
#include "play/rules/LevelEnd.h"
#include "state/DataHolder.h"

namespace {
// Longer than the slide's wait and glide together, so the board is at rest
// when the settle step looks at it.
constexpr double kSettleTime = 0.6;
} // namespace

void ScenePlay::startShift() {
    flow_.status = Status::Settling;
    flow_.settleClock = 0;
    for (const board::Slide& s : board::shiftTiles(board_, board::shiftModeOf(DataHolder::moveType))) {
        view_.slide(s, board_.kind(s.to));
    }
}

void ScenePlay::settle(float dt) {
    if (flow_.settleClock == -1) return;
    if (flow_.settleClock <= kSettleTime) {
        flow_.settleClock += dt;
        return;
    }
    const bool moveLeft = searchMove();
    switch (rules::afterShift(moveLeft, board_.isCleared())) {
    case rules::AfterShift::Play: waitForFirstTile(); break;
    case rules::AfterShift::Won:
        createDialog(DialogType::Won); // the status stays Settling behind the win dialog
        break;
    case rules::AfterShift::Reshuffle:
        screen_.showToast(Toast::NotMove);
        reshuffle();
        waitForFirstTile();
        break;
    }
    flow_.settleClock = -1;
}
