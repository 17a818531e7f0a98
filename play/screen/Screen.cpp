// The play screen around the board: background, header, overlay nodes, the
// tile flips of the pause and the slide-out of a closing dialog.

#include "play/screen/DialogGame.h"
#include "play/screen/ObjectTime.h"
#include "play/ScenePlay.h"
#include "play/view/TileActions.h"

#include "engine/actions/Actions.h"
#include "engine/core/Log.h"
#include "engine/input/Menu.h"
#include "services/AssetCatalogue.h"
#include "services/Buttons.h"
#include "services/ResourceManager.h"
#include "state/DataHolder.h"

#include <algorithm>
#include <string>

namespace {

// Puts the parts around the board together as children of the scene and takes an open dialog down
// again. The nodes later code needs are kept as plain pointers in screen_, null when they could
// not be made, so they are tested before use. Drawing orders stack the parts: background and timer
// at 0, tiles at 1, the rest of the header and the overlays at 2. Closing a dialog is spread over
// time: hideDialog() starts a slide and a fade, and only the callback at the slide's end clears
// the dialog fields and flow_.dialogOpen.
constexpr float kSlideSeconds = 0.5f;

} // namespace

// Takes the texture from ResourceManager when it has one and otherwise loads the picture from its
// file; with neither, the scene goes on without a background.
void ScenePlay::createBG() {
    const std::string path(catalogue::kBackground);
    eng::Sprite* background = nullptr;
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
        // The larger factor leaves no gap: a 1024x768 picture in a 1280x720 window needs 1.25 and
        // 0.9375, so 1.25 makes it 1280x960 and 120 units spill over at top and bottom.
        background->setScale(std::max(winSize_.width / picture.width, winSize_.height / picture.height));
    }
    background->setPosition(winSize_.width / 2, winSize_.height / 2);
    addChild(background, 0);
}

// Heights are measured down from the window's top (h - n), so the header stays at the top edge
// whatever the height, while the x places are fixed.
void ScenePlay::initHeader() {
    const float h = winSize_.height;
    // Starting a little low gives the shown score something to count up; the clamp keeps it from
    // going negative, so 250 starts at 240 and 4 at 0.
    flow_.shownScore = std::max(DataHolder::score - 10, 0);

    if (eng::Sprite* plate = ui::sprite("lb-level")) {
        plate->setPosition(150, h - 63);
        addChild(plate, 2);
    }
    screen_.levelLabel = eng::Label::createBMFont(std::string(catalogue::kFont3),
                                                  std::to_string(DataHolder::level), eng::TextAlign::Left);
    if (screen_.levelLabel) {
        // Anchored at its left edge, so a level with more digits grows to the right and its first
        // digit stays put on the plate.
        screen_.levelLabel->setAnchorPoint({0, 0.5f});
        screen_.levelLabel->setPosition(135, h - 68);
        screen_.levelLabel->setScale(0.5f);
        addChild(screen_.levelLabel, 2);
    }

    if (eng::Sprite* plate = ui::sprite("lb-point")) {
        plate->setPosition(430, h - 63);
        addChild(plate, 2);
    }
    screen_.scoreLabel = eng::Label::createTTF(std::to_string(DataHolder::score), std::string(catalogue::kFont4),
                                               52, {}, eng::TextAlign::Center);
    if (screen_.scoreLabel) {
        screen_.scoreLabel->enableShadow(eng::Color4B{0, 0, 0, 255}, eng::Size(2, -2));
        screen_.scoreLabel->setPosition(430, h - 63);
        addChild(screen_.scoreLabel, 2);
    }

    screen_.timer = ObjectTime::create();
    if (screen_.timer) {
        screen_.timer->setAnchorPoint({0, 0});
        screen_.timer->setPosition(600, h - 78);
        // Shares order 0 with the background, and among equals the later child is drawn on top, so
        // createBG() has to run before this.
        addChild(screen_.timer, 0);
    } else {
        eng::log::error("play", "the level timer could not be built");
    }

    screen_.headerMenu = eng::Menu::create();
    if (screen_.headerMenu) {
        // With the menu at the origin, its items can be placed in the same window coordinates as
        // the plates.
        screen_.headerMenu->setPosition(0, 0);
        addChild(screen_.headerMenu, 2);
        if (eng::MenuItemSprite* pause = ui::tintedButton("bt-pause", [this] { handlePauseButton(); })) {
            pause->setPosition(1220, h - 58);
            screen_.headerMenu->addItem(pause);
        }
        if (eng::MenuItemSprite* hint = ui::tintedButton("bt-change", [this] { showHint(); })) {
            hint->setPosition(1110, h - 58);
            screen_.headerMenu->addItem(hint);
        }
    }

    eng::Sprite* badge = ui::sprite("bt-change-red");
    if (badge) {
        badge->setPosition(1085, h - 88);
        addChild(badge, 2);
    }
    screen_.changeLabel = eng::Label::createBMFont(std::string(catalogue::kFont1),
                                                   std::to_string(DataHolder::change), eng::TextAlign::Center);
    if (screen_.changeLabel && badge) {
        const eng::Size size = badge->contentSize();
        // The count is a child of the badge, so this is in the badge's own space: its middle, one
        // unit up.
        screen_.changeLabel->setPosition(size.width * 0.5f, size.height * 0.5f + 1);
        screen_.changeLabel->setScale(0.8f);
        badge->addChild(screen_.changeLabel);
    }
}

void ScenePlay::initGUI() {
    screen_.chooseMarker = ui::sprite("border");
    if (screen_.chooseMarker) {
        screen_.chooseMarker->setVisible(false);
        addChild(screen_.chooseMarker, 2);
    }
    screen_.toast = eng::NineSliceSprite::create(ui::frame("black-area"), eng::Size(winSize_.width, 200));
    if (screen_.toast) {
        screen_.toast->setPosition(winSize_.width / 2, winSize_.height / 2);
        // Flat as well as hidden: showing the panel takes both setVisible(true) and a vertical
        // scale above 0.
        screen_.toast->setScale(1, 0);
        screen_.toast->setVisible(false);
        addChild(screen_.toast, 2);
    }
}

// Only the sprites turn over; board_ keeps its kinds, and showItems() reads them to bring the
// faces back.
void ScenePlay::hideItems() { view_.showBacks(board_); }

// A tile always holds a kind of 0..47; anything else keeps its back.
void ScenePlay::showItems() { view_.showFaces(board_); }

void ScenePlay::hideDialog() {
    if (!screen_.dialog) return;
    // The dialog stays on screen for the whole slide, so it is disabled before the slide begins.
    screen_.dialog->disable();
    // Uses the slide's duration, so the shade has faded just as the callback removes it.
    if (screen_.dialogShade) screen_.dialogShade->runAction(eng::act::fadeOut(kSlideSeconds));
    // The end point is half a window below the bottom edge, y -360 for a height of 720: a centred
    // dialog no taller than the window is then out of sight.
    screen_.dialog->runAction(eng::act::sequence({
        eng::act::easeQuarticOut(eng::act::moveTo(kSlideSeconds, {winSize_.width / 2, -winSize_.height / 2})),
        eng::act::callFunc([this] {
            // Until here the dialog counts as open: timer, combo clock and
            // board touches stay stopped during the slide.
            if (screen_.dialogShade) screen_.dialogShade->removeFromParent(true);
            // Keeps the pointer for the last step, since the field is cleared first and no longer
            // names a dialog that is going away.
            DialogGame* closing = screen_.dialog;
            screen_.dialog = nullptr;
            screen_.dialogShade = nullptr;
            if (screen_.headerMenu) screen_.headerMenu->setEnabled(true);
            flow_.dialogOpen = false;
            // Must stay last: the dialog is the node running this callback, and removing it may
            // free the sequence along with the captured `this`.
            closing->removeFromParent(true);
        }),
    }));
}
