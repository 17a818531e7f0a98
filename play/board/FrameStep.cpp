// The play scene's per-frame step.

#include "play/ObjectTime.h"
#include "play/ScenePlay.h"

void ScenePlay::update(float dt) {
    // The shown score keeps counting up even behind a dialog.
    updateScore(dt);
    if (dialogOpen) return;
    if (status == STATUS_START) return;
    updateCombo(dt);
    // The loss dialog opens here, yet this frame still runs the timer and the
    // settle clock; from the next frame on the open dialog stops them.
    if (timer->isLose()) createDialog(2);
    timer->updateSchedule(dt);
    if (status == STATUS_MOVE) updateStatusMove(dt);
}
