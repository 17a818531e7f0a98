/*
 * Folds controller buttons into keyboard keys by a plain switch, with no state; keys it does not
 * list come back unchanged.
 */
#include "services/PadKeys.h"

namespace ui {

eng::KeyCode keyForPad(eng::KeyCode key) {
    using K = eng::KeyCode;
    switch (key) {
    case K::PadA: return K::Enter;
    case K::PadB: return K::Escape;
    case K::PadStart: return K::P;
    case K::PadY: return K::H;
    case K::PadBack: return K::F1;
    case K::PadUp: return K::Up;
    case K::PadDown: return K::Down;
    case K::PadLeft: return K::Left;
    case K::PadRight: return K::Right;
    // Listed so that it does not reach the default, which would return PadX itself.
    case K::PadX: return K::Other;
    default: return key;
    }
}

} // namespace ui
