#pragma once
// The base of the menu's small dialogs: a panel that slides in from above
// the screen to its centre (0.5 s, quartic ease-out) and carries its own
// button group. Positions inside a dialog are relative to its lower left
// corner. The menu closes it; the dialog only draws and runs its actions.

#include "engine/render/Sprite.h"

#include <string>

namespace eng {
class Menu;
}

class Dialog : public eng::Sprite {
public:
    /// Shows the background frame, adds `menu` at (0, 0), places the dialog
    /// above the screen and starts the entrance.
    bool init() override;
    /// No button of the dialog reacts any more.
    void disable();
    /// True when `point`, in the parent's coordinates, is inside the
    /// dialog's current bounding box.
    [[nodiscard]] bool isTouched(eng::Vec2 point) const;

    /// The dialog's button group (owned by the dialog, a child of it).
    eng::Menu* menu = nullptr;

protected:
    explicit Dialog(std::string frameName) : frameName_(std::move(frameName)) {}
    ~Dialog() override = default;

private:
    std::string frameName_;
};
