// The play screen around the board: background, header, overlay nodes, the
// toast, the combo pictures and the dialogs opening and sliding out.

#include "play/screen/PlayScreen.h"

#include "play/ScenePlay.h"
#include "play/rules/Score.h"
#include "play/screen/DialogGame.h"
#include "play/screen/KeyboardCursor.h"
#include "play/screen/ObjectTime.h"

#include "engine/actions/Actions.h"
#include "engine/core/Log.h"
#include "engine/input/Menu.h"
#include "engine/render/Label.h"
#include "engine/render/LayerColor.h"
#include "engine/render/NineSlice.h"
#include "engine/render/Sprite.h"
#include "services/AssetCatalogue.h"
#include "services/Buttons.h"
#include "services/ResourceManager.h"
#include "services/TradeHelper.h"
#include "state/DataHolder.h"

#include <algorithm>
#include <string>

namespace {

// Used for both the shade's fade and the dialog's slide in closeDialog, so the shade is invisible
// by the time the callback removes it.
constexpr float kSlideSeconds = 0.5f;
// Black at 157 of 255, about 62 percent opaque, so the board stays visible behind a dialog.
constexpr eng::Color4B kShade{0, 0, 0, 157};
// Above the header, toast, cursor and combo pictures, which all use order 2. The shade is added
// before the dialog at this same order.
constexpr int kDialogOrder = 3;
constexpr float kComboPictureX = 830;
constexpr float kComboPictureTop = 58; // below the window's top edge

} // namespace

void PlayScreen::buildBackground() {
    const eng::Size win = play_.winSize_;
    const std::string path(catalogue::kBackground);
    eng::Sprite* background = nullptr;
    // The resource manager's texture comes first and the file is the fallback; with neither, the
    // play scene simply has no background.
    if (eng::Texture* texture = ResourceManager::getInstance()->getTexture(path)) {
        background = eng::Sprite::createWithTexture(texture);
    } else {
        background = eng::Sprite::createFromFile(path);
    }
    if (!background) return;
    // Logical sizes on both sides: the picture covers the window, spilling
    // over on the axis whose aspect differs.
    const eng::Size picture = background->contentSize();
    if (picture.width > 0 && picture.height > 0) {
        // The larger ratio fills both axes. For a 1280 by 800 window and a 1280 by 720 picture the
        // ratios are 1 and about 1.11; taking 1.11 fills the height and lets the width run over
        // the sides.
        background->setScale(std::max(win.width / picture.width, win.height / picture.height));
    }
    background->setPosition(win.width / 2, win.height / 2);
    play_.addChild(background, 0);
}

void PlayScreen::buildHeader() {
    const float h = play_.winSize_.height;
    // The shown score lives in the scene's flow, apart from DataHolder::score, so that
    // countScoreUp can let it catch up step by step.
    play_.flow_.shownScore = rules::shownScoreAtStart(DataHolder::score);

    if (eng::Sprite* plate = ui::sprite("lb-level")) {
        plate->setPosition(150, h - 63);
        play_.addChild(plate, 2);
    }
    levelLabel = eng::Label::createBMFont(std::string(catalogue::kFont3), std::to_string(DataHolder::level),
                                          eng::TextAlign::Left);
    if (levelLabel) {
        // The left edge stays at x = 135 however many digits the level has.
        levelLabel->setAnchorPoint({0, 0.5f});
        levelLabel->setPosition(135, h - 68);
        levelLabel->setScale(0.5f);
        play_.addChild(levelLabel, 2);
    }

    if (eng::Sprite* plate = ui::sprite("lb-point")) {
        plate->setPosition(430, h - 63);
        play_.addChild(plate, 2);
    }
    scoreLabel = eng::Label::createTTF(std::to_string(DataHolder::score), std::string(catalogue::kFont4), 52, {},
                                       eng::TextAlign::Center);
    if (scoreLabel) {
        scoreLabel->enableShadow(eng::Color4B{0, 0, 0, 255}, eng::Size(2, -2));
        scoreLabel->setPosition(430, h - 63);
        play_.addChild(scoreLabel, 2);
    }

    timer = ObjectTime::create();
    if (timer) {
        timer->setAnchorPoint({0, 0});
        timer->setPosition(600, h - 78);
        play_.addChild(timer, 0);
    } else {
        eng::log::error("play", "the level timer could not be built");
    }

    headerMenu = eng::Menu::create();
    if (headerMenu) {
        // Keeps item positions equal to scene coordinates, as the menu adds no offset of its own.
        headerMenu->setPosition(0, 0);
        play_.addChild(headerMenu, 2);
        if (eng::MenuItemSprite* pause = ui::tintedButton("bt-pause", [this] { onPauseButton(); })) {
            pause->setPosition(1220, h - 58);
            headerMenu->addItem(pause);
        }
        if (eng::MenuItemSprite* hint = ui::tintedButton("bt-change", [this] { play_.showHint(); })) {
            hint->setPosition(1110, h - 58);
            headerMenu->addItem(hint);
        }
    }

    eng::Sprite* badge = ui::sprite("bt-change-red");
    if (badge) {
        badge->setPosition(1085, h - 88);
        play_.addChild(badge, 2);
    }
    changeLabel = eng::Label::createBMFont(std::string(catalogue::kFont1), std::to_string(DataHolder::change),
                                           eng::TextAlign::Center);
    // The count is placed inside the badge and moves with it, so it needs both nodes.
    if (changeLabel && badge) {
        const eng::Size size = badge->contentSize();
        changeLabel->setPosition(size.width * 0.5f, size.height * 0.5f + 1);
        changeLabel->setScale(0.8f);
        badge->addChild(changeLabel);
    }
}

void PlayScreen::buildOverlay() {
    const eng::Size win = play_.winSize_;
    chooseMarker = ui::sprite("border");
    if (chooseMarker) {
        chooseMarker->setVisible(false);
        play_.addChild(chooseMarker, 2);
    }
    toast = eng::NineSliceSprite::create(ui::frame("black-area"), eng::Size(win.width, 200));
    if (toast) {
        toast->setPosition(win.width / 2, win.height / 2);
        // Zero height to begin with; showToast reuses this one node and unfolds it by scaling y.
        toast->setScale(1, 0);
        toast->setVisible(false);
        play_.addChild(toast, 2);
    }
}

void PlayScreen::buildKeyCursor() {
    keyCursor = KeyboardCursor::create(play_);
    // Without its frame there is no cursor; the key and hover handlers test for null, so the other
    // keys keep working.
    if (keyCursor) play_.addChild(keyCursor, 2);
}

void PlayScreen::showToast(Toast shown) {
    if (!toast) return;
    toast->setVisible(true);
    // The panel is reused, so the text of the previous toast has to go before the new label is
    // added.
    toast->removeAllChildren(true);
    // The last run ended at a tenth of the height; going back to zero lets this one unfold from a
    // flat line.
    toast->setScale(1, 0);

    toastText_ = shown == Toast::NotMove ? "NOT MOVE" : "LEVEL : " + std::to_string(DataHolder::level);
    if (eng::Label* label = eng::Label::createTTF(toastText_, std::string(catalogue::kFont4), 90)) {
        label->setAlignment(eng::TextAlign::Center);
        const eng::Size panel = toast->contentSize();
        label->setPosition(panel.width / 2, panel.height / 2);
        toast->addChild(label);
    }

    // The steps last 0.5, 0.5, 1.0 and 0.5 seconds, so the callback comes 2.5 seconds after the
    // call.
    toast->runAction(eng::act::sequence({
        eng::act::delay(0.5f),
        eng::act::easeBackOut(eng::act::scaleTo(0.5f, 1, 1)),
        eng::act::delay(1.0f),
        eng::act::easeBackIn(eng::act::scaleTo(0.5f, 1, 0.1f)),
        eng::act::callFunc([this] {
            // The closing scale stops at 0.1, which would leave a thin strip on screen if the
            // panel were not hidden.
            toast->setVisible(false);
            // A toast ends the level intro only. A "NOT MOVE" toast shows
            // while play goes on: a tile chosen meanwhile stays chosen, and a
            // running shift still reaches its win check and move search.
            if (play_.flow_.status == ScenePlay::Status::Intro) play_.waitForFirstTile();
        }),
    }));
}

// Moves the shown score by one point per call: from 240 to 250 takes ten calls, and the eleventh
// returns early. It never counts down, so a shown value already at or above the stored score stays
// put.
void PlayScreen::countScoreUp() {
    ScenePlay::Flow& flow = play_.flow_;
    if (flow.shownScore >= DataHolder::score) return;
    ++flow.shownScore;
    if (scoreLabel) scoreLabel->setString(std::to_string(flow.shownScore));
}

// Writes the shown score as it stands, without moving it toward the stored one as countScoreUp
// does.
void PlayScreen::showScore() {
    if (scoreLabel) scoreLabel->setString(std::to_string(play_.flow_.shownScore));
}

void PlayScreen::showHints() {
    if (changeLabel) changeLabel->setString(std::to_string(DataHolder::change));
}

void PlayScreen::showComboPicture(std::string_view name) {
    eng::Sprite* picture =
        eng::Sprite::createWithSpriteFrame(ResourceManager::getInstance()->getFrame(std::string(name), "png"));
    if (!picture) return;
    // No pointer to the picture is kept. It removes itself at the end of its sequence, so a second
    // picture can start while an earlier one is still fading.
    play_.addChild(picture, 2);
    picture->setPosition(kComboPictureX, play_.winSize_.height - kComboPictureTop);
    picture->setScale(0);
    // Pops up, rests, then fades while it floats away; 1.7 s in all.
    picture->runAction(eng::act::sequence({
        eng::act::easeElasticOut(eng::act::scaleTo(0.5f, 1), 0.3f),
        eng::act::delay(0.5f),
        eng::act::spawn({eng::act::fadeOut(0.5f), eng::act::moveBy(0.7f, {0, 50})}),
        eng::act::removeSelf(),
    }));
}

// True only when a new dialog was put up. It returns false while one is open, and that includes
// the half second of sliding out, because closeDialog clears `dialog` only at the end of the
// slide.
bool PlayScreen::openDialog(DialogGame::Type type) {
    if (dialog) return false;
    ScenePlay::Flow& flow = play_.flow_;
    // The bannerShown flag is left as it is, so onResume can tell from it that the banner has to
    // come back.
    if (flow.bannerShown) TradeHelper::showAdmob(false);
    if (headerMenu) headerMenu->setEnabled(false);
    // Set before the dialog is built; the hover handler reads it and stops reporting tiles under
    // the pointer.
    flow.dialogOpen = true;

    dialogShade = eng::LayerColor::create(kShade);
    if (dialogShade) play_.addChild(dialogShade, kDialogOrder);

    dialog = DialogGame::create(type);
    if (!dialog) {
        eng::log::error("play", "the dialog could not be built");
        // Takes back the shade, the disabled header and the open flag, so the level is not left
        // halted with no dialog to dismiss.
        if (dialogShade) dialogShade->removeFromParent(true);
        dialogShade = nullptr;
        if (headerMenu) headerMenu->setEnabled(true);
        flow.dialogOpen = false;
        return false;
    }
    play_.addChild(dialog, kDialogOrder);

    // All nine slots are filled whatever the form, though a form has buttons for only some of
    // them. The dialog reads a slot at the moment of the press, so filling them after create() is
    // early enough. The callbacks hold `this`, so this object must outlive the dialog.
    dialog->sound([this] { onSound(); });
    dialog->music([this] { onMusic(); });
    dialog->homePause([this] { onHomePause(); });
    dialog->homeFinish([this] { onHomeFinish(); });
    dialog->retry([this] { onRetry(); });
    dialog->resume([this] { onResume(); });
    dialog->hscore([this] { onHscore(); });
    dialog->replay([this] { onReplay(); });
    dialog->next([this] { onNext(); });
    return true;
}

void PlayScreen::closeDialog() {
    if (!dialog) return;
    const eng::Size win = play_.winSize_;
    // Stops further presses for the length of the slide; a second "bt-conti" would otherwise start
    // another close.
    dialog->disable();
    if (dialogShade) dialogShade->runAction(eng::act::fadeOut(kSlideSeconds));
    // The target centre lies half a window below the bottom edge: in a window 720 high, y goes
    // from 360 to -360.
    dialog->runAction(eng::act::sequence({
        eng::act::easeQuarticOut(eng::act::moveTo(kSlideSeconds, {win.width / 2, -win.height / 2})),
        eng::act::callFunc([this] {
            // Until here the dialog counts as open: timer, combo clock and
            // board touches stay stopped during the slide.
            if (dialogShade) dialogShade->removeFromParent(true);
            // Kept in a local because the member is cleared first, which lets openDialog work
            // again.
            DialogGame* closing = dialog;
            dialog = nullptr;
            dialogShade = nullptr;
            if (headerMenu) headerMenu->setEnabled(true);
            play_.flow_.dialogOpen = false;
            // Done last, since removing the dialog may release it together with the sequence that
            // is running this callback.
            closing->removeFromParent(true);
        }),
    }));
}
