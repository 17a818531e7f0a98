#include "play/rules/Score.h"

#include "services/AssetCatalogue.h"

#include <algorithm>

namespace rules {

namespace {
constexpr ComboStep kComboTable[] = {
    {2, "text-combo", catalogue::kSoundCombo1, 10},      {3, "text-cool", catalogue::kSoundCombo2, 20},
    {4, "text-good", catalogue::kSoundCombo3, 30},       {5, "text-excellent", catalogue::kSoundCombo4, 40},
    {6, "text-incredible", catalogue::kSoundCombo4, 50},
};
} // namespace

const ComboStep* comboStep(int length) {
    const ComboStep* found = nullptr;
    for (const ComboStep& step : kComboTable) {
        if (length >= step.count) found = &step;
    }
    return found;
}

float comboClockAfter(float since, float dt) {
    if (since == -1 || since > kComboWindow) return -1;
    return since + dt;
}

// Ten points below, so that a level opens with the score counting up.
int shownScoreAtStart(int score) { return score > 10 ? score - 10 : 0; } // no overflow at INT_MIN

} // namespace rules
