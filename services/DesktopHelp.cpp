#include "services/DesktopHelp.h"

#include "engine/director/Director.h"
#include "engine/render/Label.h"
#include "engine/render/LayerColor.h"
#include "services/DesktopHelpPad.h"
#include "services/DesktopOverlay.h"

#include <algorithm>

namespace host::help {
namespace {

// Above the toasts, the banner and the busy indicator.
constexpr int kZHelp = 40;

struct State {
    eng::WeakPtr<eng::Node> panel;
    bool installed = false;
    // The key or touch that closed the panel: its release is swallowed too.
    eng::KeyCode closingKey = eng::KeyCode::None;
    bool closingTouch = false;
    // The last key came from a game controller: the help shows its buttons.
    bool controllerLast = false;
    bool showsController = false;
};

State& state() {
    static State s;
    return s;
}

bool opens(eng::KeyCode key) {
    return key == eng::KeyCode::F1 || key == eng::KeyCode::Question || key == eng::KeyCode::PadBack;
}

bool filter(const eng::Director::InputEvent& in) {
    using Kind = eng::Director::InputEvent::Kind;
    State& s = state();
    if (in.kind == Kind::KeyDown) s.controllerLast = eng::isPadKey(in.key);
    if (in.kind == Kind::Began) s.controllerLast = false;
    switch (in.kind) {
    case Kind::KeyDown:
        if (isShown()) {
            hide();
            s.closingKey = in.key;
            return true;
        }
        if (opens(in.key)) show();
        return false;
    case Kind::KeyUp:
        if (s.closingKey != eng::KeyCode::None && in.key == s.closingKey) {
            s.closingKey = eng::KeyCode::None;
            return true;
        }
        return false;
    case Kind::Began:
        if (!isShown()) return false;
        hide();
        s.closingTouch = true;
        return true;
    case Kind::Moved: return s.closingTouch;
    case Kind::Ended:
        if (!s.closingTouch) return false;
        s.closingTouch = false;
        return true;
    }
    return false;
}

} // namespace

const std::string& text() {
    static const std::string lines = "Keys\n"
                                     "\n"
                                     "Escape or P: pause the level\n"
                                     "H: show a hint\n"
                                     "Arrow keys: move the keyboard cursor over the board\n"
                                     "Enter or Space: touch the tile under the cursor\n"
                                     "Arrows, Tab, Shift+Tab: move the focus over buttons\n"
                                     "Enter or Space: press the button with the focus\n"
                                     "In a dialog, Escape: close it\n"
                                     "In the menu, Escape: leave the game\n"
                                     "F11 or Alt+Enter: full screen\n"
                                     "F1 or ?: this help\n"
                                     "\n"
                                     "Any key or click closes it.";
    return lines;
}

void install() {
    State& s = state();
    if (s.installed) return;
    s.installed = true;
    eng::Director::shared().setInputFilter(filter);
}

void uninstall() {
    State& s = state();
    hide();
    if (s.installed) eng::Director::shared().setInputFilter(nullptr);
    s = State{};
}

void show() {
    if (isShown()) return;
    const eng::Size screen = eng::Director::shared().winSize();
    if (state().controllerLast) {
        if (eng::Node* panel = makeControllerPanel(screen)) {
            eng::Director::shared().overlay()->addChild(panel, kZHelp);
            state().panel = panel;
            state().showsController = true;
            return;
        }
    }
    state().showsController = false;
    eng::Label* label = eng::Label::createTTF(text(), overlay::fontFile(), 26, {}, eng::TextAlign::Center);
    const eng::Size textSize = label ? label->contentSize() : eng::Size{640, 400};
    const eng::Size box{std::min(screen.width, textSize.width + 96), std::min(screen.height, textSize.height + 64)};
    eng::LayerColor* panel = eng::LayerColor::create({16, 24, 40, 235}, box);
    if (!panel) return;
    panel->setPosition((screen.width - box.width) / 2, (screen.height - box.height) / 2);
    if (label) {
        label->setAnchorPoint({0.5f, 0.5f});
        label->setPosition(box.width / 2, box.height / 2);
        label->setColor(eng::Color3B::WHITE);
        panel->addChild(label);
    }
    eng::Director::shared().overlay()->addChild(panel, kZHelp);
    state().panel = panel;
}

void hide() {
    State& s = state();
    if (eng::Node* panel = s.panel.get()) panel->removeFromParent();
    s.panel = {};
}

bool showsController() { return isShown() && state().showsController; }

bool isShown() {
    const eng::Node* panel = state().panel.get();
    return panel && panel->parent();
}

} // namespace host::help
