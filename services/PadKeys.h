#pragma once
// What a game controller's buttons mean in this game: each is folded into
// the key that means the same, so every scene that answers the keyboard
// answers the controller. A touches or presses (Enter), B is Escape (in
// play it pauses, in a dialog it is a touch outside, in the menu it asks to
// leave), Start pauses (P), Y is a hint (H), Back shows the key help (F1),
// the d-pad and the left stick are the arrows; X means nothing.

#include "engine/input/Touch.h"

namespace ui {

/// The key of the same meaning as the controller's `key`; any other key as it is.
[[nodiscard]] eng::KeyCode keyForPad(eng::KeyCode key);

} // namespace ui
