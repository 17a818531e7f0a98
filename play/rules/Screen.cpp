// The play screen around the board: background, header, overlay nodes, the
// tile flips of the pause and the slide-out of a closing dialog.

#include "play/DialogGame.h"
#include "play/ObjectTime.h"
#include "play/ScenePlay.h"
#include "play/board/BoardActions.h"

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

// The shade's fade and the dialog's slide share this length, so the shade has fully faded when the
// callback after the slide removes it.
constexpr float kSlideSeconds = 0.5f;

} // namespace

void ScenePlay::createBG() {
    const std::string path(catalogue::kBackground);
    eng::Sprite* background = nullptr;
    // A texture the resource manager can supply is used first; otherwise the picture is loaded
    // from its file. If neither yields a sprite, the scene goes on without a background.
    if (eng::Texture* texture = ResourceManager::getInstance()->getTexture(path)) {
        background = eng::Sprite::createWithTexture(texture);
    } else {
        background = eng::Sprite::createFromFile(path);
    }
    if (!background) return;
    // Logical sizes on both sides: the picture covers the window, spilling
    // over on the axis whose aspect differs.
    const eng::Size picture = background->contentSize();
    // A picture with a zero side would make the division below meaningless, so it keeps its
    // natural scale.
    if (picture.width > 0 && picture.height > 0) {
        // The larger ratio wins, so no edge stays bare. A 1000 by 720 picture in a 1280 by 720
        // window has ratios 1.28 and 1; at 1.28 it becomes 1280 by 921.6 and spills over
        // vertically.
        background->setScale(std::max(winSize.width / picture.width, winSize.height / picture.height));
    }
    background->setPosition(winSize.width / 2, winSize.height / 2);
    addChild(background, 0);
}

void ScenePlay::initHeader() {
    const float h = winSize.height;
    // The count starts ten points behind the stored score: 250 opens at 240. A score below ten,
    // such as 4, would go negative and is held at 0.
    displayedScore = std::max(DataHolder::score - 10, 0);

    if (eng::Sprite* plate = ui::sprite("lb-level")) {
        plate->setPosition(150, h - 63);
        addChild(plate, 2);
    }
    levelLabel = eng::Label::createBMFont(std::string(catalogue::kFont3),
                                          std::to_string(DataHolder::level), eng::TextAlign::Left);
    if (levelLabel) {
        // Anchored at its left middle, the number keeps its left edge at x = 135 and grows to the
        // right when the level gains a digit.
        levelLabel->setAnchorPoint({0, 0.5f});
        levelLabel->setPosition(135, h - 68);
        levelLabel->setScale(0.5f);
        addChild(levelLabel, 2);
    }

    if (eng::Sprite* plate = ui::sprite("lb-point")) {
        plate->setPosition(430, h - 63);
        addChild(plate, 2);
    }
    scoreLabel = eng::Label::createTTF(std::to_string(DataHolder::score),
                                       std::string(catalogue::kFont4), 52, {},
                                       eng::TextAlign::Center);
    if (scoreLabel) {
        scoreLabel->enableShadow(eng::Color4B{0, 0, 0, 255}, eng::Size(2, -2));
        scoreLabel->setPosition(430, h - 63);
        addChild(scoreLabel, 2);
    }

    timer = ObjectTime::create();
    if (timer) {
        timer->setAnchorPoint({0, 0});
        timer->setPosition(600, h - 78);
        addChild(timer, 0);
    } else {
        eng::log::error("play", "the level timer could not be built");
    }

    headerMenu = eng::Menu::create();
    if (headerMenu) {
        // With the menu at the origin, the item positions below can be read as scene coordinates.
        headerMenu->setPosition(0, 0);
        addChild(headerMenu, 2);
        if (eng::MenuItemSprite* pause = ui::tintedButton("bt-pause", [this] { handlePauseButton(); })) {
            pause->setPosition(1220, h - 58);
            headerMenu->addItem(pause);
        }
        if (eng::MenuItemSprite* hint = ui::tintedButton("bt-change", [this] { findItem(); })) {
            hint->setPosition(1110, h - 58);
            headerMenu->addItem(hint);
        }
    }

    eng::Sprite* badge = ui::sprite("bt-change-red");
    if (badge) {
        badge->setPosition(1085, h - 88);
        addChild(badge, 2);
    }
    changeLabel = eng::Label::createBMFont(std::string(catalogue::kFont1),
                                           std::to_string(DataHolder::change),
                                           eng::TextAlign::Center);
    if (changeLabel && badge) {
        const eng::Size size = badge->contentSize();
        // The label is a child of the badge, so this is the middle of the badge in its own
        // coordinates, raised by one unit.
        changeLabel->setPosition(size.width * 0.5f, size.height * 0.5f + 1);
        changeLabel->setScale(0.8f);
        badge->addChild(changeLabel);
    }
}

// Both nodes are built once, hidden, and kept in members for later use.
void ScenePlay::initGUI() {
    chooseMarker = ui::sprite("border");
    if (chooseMarker) {
        chooseMarker->setVisible(false);
        addChild(chooseMarker, 2);
    }
    toastNode = eng::NineSliceSprite::create(ui::frame("black-area"), eng::Size(winSize.width, 200));
    if (toastNode) {
        toastNode->setPosition(winSize.width / 2, winSize.height / 2);
        // The strip starts with no height, so it can grow open vertically from the middle of the
        // window.
        toastNode->setScale(1, 0);
        toastNode->setVisible(false);
        addChild(toastNode, 2);
    }
}

void ScenePlay::hideItems() {
    for (auto& column : matrix) {
        for (eng::Sprite* tile : column) {
            // Empty cells hold null and hidden tiles are left alone, so only tiles the player can
            // see turn to the "item" frame.
            if (tile && tile->isVisible()) tile->runAction(board::tileFlip(tile, "item"));
        }
    }
}

// The counterpart of hideItems: it turns the same visible tiles back to their faces, using the
// kind stored in the node's tag.
void ScenePlay::showItems() {
    for (auto& column : matrix) {
        for (eng::Sprite* tile : column) {
            if (!tile || !tile->isVisible()) continue;
            const int kind = tile->tag();
            // A tile always holds a kind of 0..47; anything else keeps its back.
            const bool valid = kind >= 0 && kind < static_cast<int>(itemNames.size());
            // Kind 5 takes itemNames[5]; a kind of -1, or one at or past the end of the list, is
            // never used as an index and gets "item", the frame hideItems shows.
            const std::string face = valid ? itemNames[static_cast<std::size_t>(kind)] : std::string("item");
            tile->runAction(board::tileFlip(tile, face));
        }
    }
}

void ScenePlay::hideDialog() {
    if (!dialog) return;
    // The buttons go dead before the slide starts, so a second press cannot act on a dialog that
    // is leaving.
    dialog->disable();
    if (dialogShade) dialogShade->runAction(eng::act::fadeOut(kSlideSeconds));
    dialog->runAction(eng::act::sequence({
        eng::act::easeQuarticOut(
            eng::act::moveTo(kSlideSeconds, {winSize.width / 2, -winSize.height / 2})),
        eng::act::callFunc([this] {
            // Until here the dialog counts as open: timer, combo clock and
            // board touches stay stopped during the slide.
            if (dialogShade) dialogShade->removeFromParent(true);
            // The member is cleared before the node is removed, so a local keeps the pointer for
            // the last call.
            DialogGame* closing = dialog;
            dialog = nullptr;
            dialogShade = nullptr;
            if (headerMenu) headerMenu->setEnabled(true);
            dialogOpen = false;
            // This comes last because removal may release the dialog whose action is running this
            // callback.
            closing->removeFromParent(true);
        }),
    }));
}
