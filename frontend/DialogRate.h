#pragma once
// The rate prompt: rate the game, share it, or leave.

#include "frontend/Dialog.h"

#include <functional>

class DialogRate : public Dialog {
public:
    /// A new rate prompt sliding in (autoreleased), or null.
    static DialogRate* create();
    bool init() override;
    /// The three buttons' actions (copies are kept, replacing the previous ones).
    void rate(const std::function<void()>& action) { rateAction = action; }
    void share(const std::function<void()>& action) { shareAction = action; }
    void exit(const std::function<void()>& action) { exitAction = action; }

    std::function<void()> rateAction;
    std::function<void()> shareAction;
    std::function<void()> exitAction;

protected:
    DialogRate() : Dialog("dg-setting") {}
    ~DialogRate() override = default;
    template <class T, class... A> friend T* eng::makeAutoreleased(A&&...);
};
