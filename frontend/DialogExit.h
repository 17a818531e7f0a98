#pragma once
// "Leave the game?" with one OK button.

#include "frontend/Dialog.h"

#include <functional>

class DialogExit : public Dialog {
public:
    /// A new exit dialog sliding in (autoreleased), or null.
    static DialogExit* create();
    bool init() override;
    /// The OK button's action (a copy is kept, replacing the previous one).
    void accept(const std::function<void()>& action) { acceptAction = action; }

    std::function<void()> acceptAction;

protected:
    DialogExit() : Dialog("dg-setting") {}
    ~DialogExit() override = default;
    template <class T, class... A> friend T* eng::makeAutoreleased(A&&...);
};
