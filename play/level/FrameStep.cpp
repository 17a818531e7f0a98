// The play scene's per-frame step.

#include "play/screen/ObjectTime.h"
#include "play/ScenePlay.h"

void ScenePlay::update(float dt) {
    // The shown score keeps counting up even behind a dialog.
    screen_.countScoreUp();
    if (flow_.dialogOpen) return;
    if (flow_.status == Status::Intro) return;
    updateCombo(dt);
    // The loss dialog opens here, yet this frame still runs the timer and the
    // settle clock; from the next frame on the open dialog stops them.
    if (screen_.timer->isLose()) createDialog(DialogType::Lost);
    screen_.timer->updateSchedule(dt);
    if (flow_.status == Status::Settling) settle(dt);
}
