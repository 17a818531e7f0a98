// The menu's dialogs: opening on a button or the back key, their actions,
// and closing on a touch that ends outside.

#include "frontend/SceneMenu.h"

#include "engine/actions/Actions.h"
#include "engine/director/Director.h"
#include "engine/input/Menu.h"
#include "engine/platform/LinkOpener.h"
#include "engine/render/LayerColor.h"
#include "frontend/DialogExit.h"
#include "frontend/DialogRate.h"
#include "frontend/DialogSetting.h"
#include "services/AudioManager.h"
#include "services/BuildSettings.h"
#include "services/Buttons.h"
#include "services/TradeHelper.h"
#include "state/DataHolder.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int kDialogZ = 3;
// Out of 255, so the black shade leaves 98/255 of the menu's colour showing, about 38 percent.
constexpr std::uint8_t kShadeAlpha = 157;
constexpr float kSlideSeconds = 0.5f;
// The test is strictly greater: a stored count of 5 still gets the exit dialog, 6 gets the rate
// prompt. The -1 stored after rating can never pass it.
constexpr int kPromptAfterStarts = 5;

void endApplication() { eng::Director::shared().end(); }

} // namespace

eng::Menu* SceneMenu::keyMenu() const { return dialog ? dialog->menu : buttonMenu; }

void SceneMenu::onKeyPressed(eng::KeyCode key) {
    // keyMenu() still returns the dialog's menu while the dialog slides out, so without this check
    // the arrows would move the focus on a dialog that is leaving.
    if (dialog && closing_) return;
    if (eng::Menu* menu = keyMenu()) menu->handleKeyPressed(key);
}

void SceneMenu::onKeyReleased(eng::KeyCode key) {
    if (dialog) {
        if (closing_) return;
        // Escape is a touch outside the dialog; Enter and Space its focused
        // button, the first one until the focus shows.
        if (key == eng::KeyCode::Escape) {
            dismissDialog();
        } else if (dialog->menu) {
            dialog->menu->handleKeyReleased(key);
        }
        return;
    }
    if (key == eng::KeyCode::R) {
        // Watched in place of the menu, which comes back after it.
        if (!watchBest() || !watchBest()()) TradeHelper::showToast("No best game recorded yet", false);
        return;
    }
    // A key the buttons take ends here; only one they leave alone can go on to open the leave
    // dialog.
    if (buttonMenu && buttonMenu->handleKeyReleased(key)) return;
    // Escape is the desktop's back key.
    if (key != eng::KeyCode::Back && key != eng::KeyCode::Escape) return;
    ui::playClick();
    createDialog(DialogRequest::Leave);
    const int r = std::rand() % 100;
    // r runs from 0 to 99, so 50 to 99 pass: about one leave request in two.
    if (r > 49) TradeHelper::showIntertitial();
}

void SceneMenu::createDialog(DialogRequest request) {
    // `dialog` stays set until closeDialog() has run, so a request made during the slide-out is
    // dropped as well.
    if (dialog) return;
    if (buttonMenu) buttonMenu->setEnabled(false);
    dimLayer = eng::LayerColor::create({0, 0, 0, kShadeAlpha});
    // The shade and the dialog share one z value, so the shade must be added first to lie behind
    // the dialog.
    if (dimLayer) addChild(dimLayer, kDialogZ);
    if (request == DialogRequest::Settings) {
        createDialogSetting();
    } else {
        if (DataHolder::rate > kPromptAfterStarts) {
            createDialogRate();
            // Showing the prompt is enough to restart the count, whatever the player picks. The
            // rate button's handler runs later, so its -1 replaces this 0.
            DataHolder::storeRate(0, {});
        } else {
            createDialogConfirm();
        }
    }
}

void SceneMenu::createDialogConfirm() {
    DialogExit* exit = DialogExit::create();
    if (!exit) return;
    dialog = exit;
    addChild(exit, kDialogZ);
    exit->accept([] {
        ui::playClick();
        endApplication();
    });
}

void SceneMenu::createDialogRate() {
    DialogRate* prompt = DialogRate::create();
    if (!prompt) return;
    dialog = prompt;
    addChild(prompt, kDialogZ);
    prompt->rate([] {
        ui::playClick();
        eng::links::open(settings::GameStorePageUrl);
        // Rated: the prompt never shows again and the counter stops.
        DataHolder::storeRate(-1, {});
    });
    prompt->share([] {
        ui::playClick();
        char text[64];
        // The fixed text is 29 characters and an int at most 11 with its sign, so 41 bytes with
        // the terminator fit in 64.
        std::snprintf(text, sizeof text, "Can you beat me with %d score ?", DataHolder::highscore);
        TradeHelper::share(text, settings::GameStorePageUrl);
    });
    prompt->exit([] {
        ui::playClick();
        endApplication();
    });
}

void SceneMenu::createDialogSetting() {
    DialogSetting* setting = DialogSetting::create();
    if (!setting) return;
    dialog = setting;
    addChild(setting, kDialogZ);
    // The toggles click first, so the click is heard only when sound was on.
    setting->sound([] { AudioManager::toggleSound(); });
    setting->music([] { AudioManager::toggleMusic(); });
}

void SceneMenu::onTouchEnded(const eng::Touch& touch) {
    // A second touch during the slide-out would otherwise start another sequence, and
    // closeDialog() would be called twice.
    if (!dialog || closing_) return;
    const eng::Vec2 point = convertToNodeSpace(touch.location);
    if (dialog->isTouched(point)) return;
    dismissDialog();
}

// Needs an open dialog: `dialog` is used unchecked here, and both callers test it first. Setting
// `closing_` makes keys and touches wait until closeDialog() clears it.
void SceneMenu::dismissDialog() {
    closing_ = true;
    dialog->disable();
    if (dimLayer) dimLayer->runAction(eng::act::fadeOut(kSlideSeconds));
    const eng::Size win = winSize;
    // The target lies half a window below the bottom edge: a 720 by 1280 window gives (360, -640).
    // The sequence calls closeDialog() only once the move is over, and the shade's fade takes the
    // same half second.
    dialog->runAction(eng::act::sequence({
        eng::act::easeQuarticOut(eng::act::moveTo(kSlideSeconds, {win.width / 2, -win.height / 2})),
        eng::act::callFunc([this] { closeDialog(); }),
    }));
}

// The fields don't own their nodes, so they are cleared along with the removal; a stale `dialog`
// would send keyMenu() to a removed node and make createDialog() refuse every later request.
void SceneMenu::closeDialog() {
    if (dimLayer) removeChild(dimLayer, true);
    if (dialog) removeChild(dialog, true);
    if (buttonMenu) buttonMenu->setEnabled(true);
    dimLayer = nullptr;
    dialog = nullptr;
    closing_ = false;
}
