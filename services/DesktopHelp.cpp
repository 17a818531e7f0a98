/*
 * Shows a two-page help panel in the director's overlay and steers it from an input filter that
 * sees events before the game does. While the panel is up the filter consumes presses and touches,
 * to turn the page or close it, and then their releases too, so the game never gets half of a
 * gesture. All state sits in one function-local object. The panel is held weakly, and whether the
 * help is shown is read from the node itself, so it also counts as hidden when something else
 * removes it.
 */
#include "services/DesktopHelp.h"

#include "engine/director/Director.h"
#include "engine/render/Label.h"
#include "engine/render/LayerColor.h"
#include "engine/render/Sprite.h"
#include "services/AssetCatalogue.h"
#include "services/DesktopHelpPad.h"
#include "services/DesktopOverlay.h"

#include <algorithm>
#include <vector>

namespace host::help {
namespace {

// Above the toasts, the banner and the busy indicator.
constexpr int kZHelp = 40;

struct State {
    eng::WeakPtr<eng::Node> panel;
    int page = 0; // 1 the keys, 2 the rules; 0 while hidden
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

// Returning true consumes the event; false lets it go on to the game.
bool filter(const eng::Director::InputEvent& in) {
    using Kind = eng::Director::InputEvent::Kind;
    State& s = state();
    // Noted before the switch below, because show() picks the first page by it: PadBack opens the
    // controller's buttons, F1 the keyboard's. A touch counts as leaving the controller.
    if (in.kind == Kind::KeyDown) s.controllerLast = eng::isPadKey(in.key);
    if (in.kind == Kind::Began) s.controllerLast = false;
    switch (in.kind) {
    case Kind::KeyDown:
        if (isShown()) {
            // The arrows (and the d-pad's) turn the page; any other key closes the help.
            const bool right = in.key == eng::KeyCode::Right || in.key == eng::KeyCode::PadRight;
            const bool left = in.key == eng::KeyCode::Left || in.key == eng::KeyCode::PadLeft;
            if (right || left) {
                // Right on the rules or Left on the keys asks for the page already up; showPage
                // then does nothing, but the press is still consumed.
                showPage(right ? 2 : 1);
            } else {
                hide();
            }
            // Set for a page turn as well as for closing, since the game saw neither press and
            // must not see the release.
            s.closingKey = in.key;
            return true;
        }
        // The opening key is not consumed: its press, and later its release, also reach the game.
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
        // The panel is gone from here on, so this flag, not isShown(), is what swallows the rest
        // of the touch up to its end.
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
    // The last line describes what filter() does with keys and clicks, so the two have to change
    // together.
    static const std::string lines = "Keys\n"
                                     "\n"
                                     "Escape or P: pause the level\n"
                                     "H: show a hint\n"
                                     "Arrow keys: move the keyboard cursor over the board\n"
                                     "Enter or Space: touch the tile under the cursor\n"
                                     "Arrows, Tab, Shift+Tab: move the focus over buttons\n"
                                     "Enter or Space: press the button with the focus\n"
                                     "In a dialog, Escape: close it\n"
                                     "In the menu, R: watch your best game; Escape: leave\n"
                                     "F11 or Alt+Enter: full screen\n"
                                     "F1 or ?: this help\n"
                                     "\n"
                                     "Right arrow: the rules. Any other key or click closes the help.";
    return lines;
}

const std::vector<Rule>& rules() {
    // Pictures are paired with their lines by index; reordering kRulesPictures without reordering
    // these lines would put pictures beside the wrong rules.
    static const std::vector<Rule> all = {
        {std::string(catalogue::kRulesPictures[0]),
         "Touch two equal tiles: they vanish when a line with at most two turns joins them through empty cells."},
        {std::string(catalogue::kRulesPictures[1]),
         "The line may also run around the board, through the ring outside it."},
        {std::string(catalogue::kRulesPictures[2]), "After every match the tiles slide in the level's direction."},
        {std::string(catalogue::kRulesPictures[3]), "Matches in quick succession build a combo, worth bonus points."},
        {std::string(catalogue::kRulesPictures[4]),
         "When no pair can be linked, the board is shuffled: \"NOT MOVE\"."},
        {std::string(catalogue::kRulesPictures[5]),
         "H or the bulb shows a pair for one hint: 10 to start, one more after every even level."},
    };
    return all;
}

void install() {
    State& s = state();
    if (s.installed) return;
    s.installed = true;
    eng::Director::shared().setInputFilter(filter);
}

void uninstall() {
    State& s = state();
    // The panel goes first: resetting the state drops the only handle to it, and it would stay on
    // screen in the overlay.
    hide();
    // Cleared only if install() set it, so a filter set by someone else is left in place.
    if (s.installed) eng::Director::shared().setInputFilter(nullptr);
    s = State{};
}

void show() {
    // Pressed again on the rules page, this does not jump back to the first page.
    if (!isShown()) showPage(1);
}

namespace {

/// A panel of `box` centred on the screen, in the overlay.
eng::LayerColor* makePanel(eng::Size box) {
    const eng::Size screen = eng::Director::shared().winSize();
    // Cut to the screen before centring, so the corner is never at a negative position. A 1200 by
    // 492 box on a 1280 by 720 screen lands at (40, 114).
    box = {std::min(screen.width, box.width), std::min(screen.height, box.height)};
    eng::LayerColor* panel = eng::LayerColor::create({16, 24, 40, 235}, box);
    if (panel) panel->setPosition((screen.width - box.width) / 2, (screen.height - box.height) / 2);
    return panel;
}

eng::Label* whiteText(const std::string& text, float size, eng::Size wrap, eng::TextAlign align) {
    eng::Label* label = eng::Label::createTTF(text, overlay::fontFile(), size, wrap, align);
    if (label) label->setColor(eng::Color3B::WHITE);
    return label;
}

eng::LayerColor* keysPanel() {
    eng::Label* label = whiteText(text(), 26, {}, eng::TextAlign::Center);
    // Without a label the panel still appears, empty at a stand-by size, so the help can be seen
    // and closed as usual.
    const eng::Size textSize = label ? label->contentSize() : eng::Size{640, 400};
    eng::LayerColor* panel = makePanel({textSize.width + 96, textSize.height + 64});
    if (!panel) return nullptr;
    if (label) {
        label->setAnchorPoint({0.5f, 0.5f});
        label->setPosition(panel->contentSize().width / 2, panel->contentSize().height / 2);
        panel->addChild(label);
    }
    return panel;
}

// Two columns of three rules, each a picture with its line beside it.
eng::LayerColor* rulesPanel() {
    constexpr float kWidth = 1200, kRow = 112, kTop = 92, kBottom = 64;
    // The text width comes to 600 - 150 - 64 = 386. In the first column a line starts at 24 + 150
    // + 20 = 194 and ends by 580, clear of the second column's start at 624.
    constexpr float kPicture = 150, kColumn = kWidth / 2, kTextWidth = kColumn - kPicture - 64;
    const std::vector<Rule>& all = rules();
    // Rounds up, so an odd rule out gets a row of its own. Six rules give 3 rows and a height of
    // 92 + 3 * 112 + 64 = 492.
    const int rows = static_cast<int>((all.size() + 1) / 2);
    eng::LayerColor* panel = makePanel({kWidth, kTop + kRow * static_cast<float>(rows) + kBottom});
    if (!panel) return nullptr;
    const eng::Size box = panel->contentSize();
    if (eng::Label* title =
            whiteText("Rules: clear the board before the time runs out", 30, {}, eng::TextAlign::Center)) {
        title->setPosition(box.width / 2, box.height - 44);
        panel->addChild(title);
    }
    for (std::size_t i = 0; i < all.size(); ++i) {
        const float left = static_cast<float>(i % 2) * kColumn + 24;
        // The integer division gives both rules of a pair the same row, and the half puts y at the
        // row's middle: 344, 232 and 120 in a panel 492 high.
        const float y = box.height - kTop - kRow * (static_cast<float>(i / 2) + 0.5f);
        // A picture that cannot be loaded leaves its line alone (the cache says why).
        if (eng::Sprite* picture = eng::Sprite::createFromFile(all[i].picture)) {
            picture->setPosition(left + kPicture / 2, y);
            panel->addChild(picture);
        }
        if (eng::Label* line = whiteText(all[i].line, 22, {kTextWidth, 0}, eng::TextAlign::Left)) {
            line->setAnchorPoint({0, 0.5f});
            line->setPosition(left + kPicture + 20, y);
            panel->addChild(line);
        }
    }
    if (eng::Label* footer = whiteText("Left arrow: the keys. Any other key or click closes the help.", 22, {},
                                       eng::TextAlign::Center)) {
        footer->setPosition(box.width / 2, 32);
        panel->addChild(footer);
    }
    return panel;
}

} // namespace

void showPage(int page) {
    // Any number other than 2 means the keys page.
    page = page == 2 ? 2 : 1;
    State& s = state();
    // Being shown is checked too, because the page number outlives a panel that was removed from
    // outside.
    if (isShown() && s.page == page) return;
    if (eng::Node* old = s.panel.get()) old->removeFromParent();
    // The first page for a controller's player lists its buttons.
    const bool controller = page == 1 && s.controllerLast;
    eng::Node* panel = page == 2    ? rulesPanel()
                       : controller ? makeControllerPanel(eng::Director::shared().winSize())
                                    : nullptr;
    // Serves the keyboard's player, and the controller's when its own panel could not be made. The
    // rules page has no such substitute: if it fails, the help ends up hidden with page 0.
    if (!panel && page == 1) panel = keysPanel();
    s.panel = panel;
    s.page = panel ? page : 0;
    s.showsController = controller && panel;
    if (panel) eng::Director::shared().overlay()->addChild(panel, kZHelp);
}

int page() { return isShown() ? state().page : 0; }

void hide() {
    State& s = state();
    if (eng::Node* panel = s.panel.get()) panel->removeFromParent();
    s.panel = {};
    s.page = 0;
}

bool showsController() { return isShown() && state().showsController; }

bool isShown() {
    // A panel that is still alive but has no parent is not drawn, so it counts as hidden.
    const eng::Node* panel = state().panel.get();
    return panel && panel->parent();
}

} // namespace host::help
