#pragma once
// The sound and music switches. They start showing the stored settings;
// state 0 of a switch is on, state 1 off. A press flips the switch's image,
// then runs its action.

#include "frontend/Dialog.h"

#include <functional>

namespace eng {
class MenuItemToggle;
}

class DialogSetting : public Dialog {
public:
    /// A new settings dialog sliding in (autoreleased), or null.
    static DialogSetting* create();
    /// Reloads "sound" and "music" into the audio switches, then builds.
    bool init() override;
    /// The switches' actions (copies are kept, replacing the previous ones).
    void sound(const std::function<void()>& action) { soundAction = action; }
    void music(const std::function<void()>& action) { musicAction = action; }

    std::function<void()> soundAction;
    std::function<void()> musicAction;
    eng::MenuItemToggle* soundSwitch = nullptr; ///< owned by `menu`
    eng::MenuItemToggle* musicSwitch = nullptr; ///< owned by `menu`

protected:
    DialogSetting() : Dialog("dg-setting") {}
    ~DialogSetting() override = default;
    template <class T, class... A> friend T* eng::makeAutoreleased(A&&...);
};
