/*
 * Builds the menu screen in layers, animates it and connects its input. Construction loads the
 * saved data and the window size first, then makes the scenery, then the buttons, since the later
 * steps read what the first one sets. The rank badge and the ticker keep pointers to their nodes
 * so that their content can change after building. Listeners are added when the scene is entered,
 * not when it is built. Pressing play hands control to the play scene through a fade.
 */
#include "frontend/SceneMenu.h"

#include "engine/actions/Actions.h"
#include "engine/director/Director.h"
#include "engine/input/Menu.h"
#include "engine/platform/LinkOpener.h"
#include "engine/render/Label.h"
#include "engine/render/NineSlice.h"
#include "engine/render/Sprite.h"
#include "frontend/Bee.h"
#include "frontend/Cloud.h"
#include "frontend/Dialog.h"
#include "play/ScenePlay.h"
#include "services/AssetCatalogue.h"
#include "services/AudioManager.h"
#include "services/BuildSettings.h"
#include "services/Buttons.h"
#include "services/ResourceManager.h"
#include "services/TradeHelper.h"
#include "state/DataHolder.h"
#include "state/Random.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

// Time for one crossing whatever the length of the text, so a longer text moves faster.
constexpr float kTickerSeconds = 19.0f;
constexpr float kStripHeight = 100;
constexpr float kFadeSeconds = 0.5f;

} // namespace

// Null only when the scene itself cannot be made; without the layer the scene comes back empty.
eng::Scene* SceneMenu::createScene() {
    eng::Scene* scene = eng::Scene::create();
    if (!scene) return nullptr;
    if (SceneMenu* layer = eng::makeAutoreleased<SceneMenu>()) scene->addChild(layer);
    return scene;
}

SceneMenu* SceneMenu::fromScene(eng::Scene* scene) { return eng::layerOf<SceneMenu>(scene); }

SceneMenu::~SceneMenu() { removeAllChildren(true); }

bool SceneMenu::init() {
    if (!Layer::init()) return false;
    // Must stay first: createBG() and createButtons() place things by `winSize`, and the clouds
    // and the bee use the random seed set here.
    initialize();
    createBG();
    createButtons();
    return true;
}

void SceneMenu::initialize() {
    // Brings in the stored values before createBG() shows DataHolder::inform and DataHolder::rank.
    DataHolder::load();
    AudioManager::loadSwitches();
    AudioManager::playMusic(std::string(catalogue::kMusic), 1.0f, true);
    TradeHelper::showAdmob(true);
    dialog = nullptr;
    // Every draw of the menu and its decorations comes from this seed.
    std::srand(seedForGame());
    winSize = eng::Director::shared().winSize();
}

void SceneMenu::createBG() {
    const float w = winSize.width;
    const float h = winSize.height;

    if (eng::Texture* picture = ResourceManager::getInstance()->getTexture(std::string(catalogue::kBackground))) {
        if (eng::Sprite* background = eng::Sprite::createWithTexture(picture)) {
            // The larger ratio wins: a 1000x720 picture in a 1280x720 window gets max(1.28, 1) =
            // 1.28 and overhangs above and below. A picture without a size keeps its scale, which
            // avoids a division by zero.
            const eng::Size size = background->contentSize();
            // One scale for both axes, large enough that the picture covers the screen.
            if (size.width > 0 && size.height > 0) background->setScale(std::max(w / size.width, h / size.height));
            background->setPosition(w / 2, h / 2);
            addChild(background, 0);
        }
    }

    // Clouds draw from rand() as they start, so changing their number also changes the path the
    // bee gets further down.
    for (int i = 0; i < 3; ++i) {
        if (Cloud* cloud = Cloud::create()) addChild(cloud, 1);
    }

    if (eng::Sprite* logo = ui::sprite("logo")) {
        logo->setAnchorPoint({0, 0});
        logo->setPosition(31, 1152);
        logo->setScale(0.8f);
        addChild(logo, 2);
        logo->runAction(eng::act::easeBounceOut(eng::act::moveTo(1.0f, {31, 350})));
    }

    if (eng::NineSliceSprite* strip = eng::NineSliceSprite::create(ui::frame("black-area"), {w, kStripHeight})) {
        strip->setAnchorPoint({0.5f, 0});
        // With the anchor on the bottom edge the strip ends flush with the top of the screen: at a
        // height of 720 it covers 620 to 720.
        strip->setPosition(w / 2, h - kStripHeight);
        strip->setOpacity(0);
        addChild(strip, 1);
        strip->runAction(eng::act::fadeIn(2.0f));

        informLabel =
            eng::Label::createBMFont(std::string(catalogue::kFont1), DataHolder::inform, eng::TextAlign::Left);
        if (informLabel) {
            const eng::Size stripSize = strip->contentSize();
            // In the strip's own coordinates. The label is anchored at its left edge, so it starts
            // wholly outside, 10 units past the right end. On a strip 1280 wide a text of 300 runs
            // from 1290 to -310, which is 1600 units in 19 seconds.
            const eng::Vec2 entry{stripSize.width + 10, stripSize.height / 2};
            informLabel->setAnchorPoint({0, 0.5f});
            informLabel->setPosition(entry);
            strip->addChild(informLabel);
            // The exit point is fixed now: a later text keeps the speed of this one.
            const eng::Vec2 exit{-informLabel->contentSize().width - 10, entry.y};
            // moveTo has a fixed target, so without the jump back to `entry` the second round
            // would begin at the exit and the text would stay there.
            informLabel->runAction(eng::act::repeatForever(eng::act::sequence({
                eng::act::moveTo(kTickerSeconds, exit),
                eng::act::place(entry),
            })));
        }
    }

    if (eng::Sprite* animals = ui::sprite("menu-animals")) {
        animals->setAnchorPoint({0, 0});
        animals->setPosition(160, -50);
        addChild(animals, 2);
    }

    if (Bee* bee = Bee::create(ui::frame("menu-bee"))) addChild(bee, 2);

    rankSprite = ui::sprite("rank-text");
    if (rankSprite) {
        rankSprite->setAnchorPoint({0, 0});
        rankSprite->setPosition(0, 0);
        addChild(rankSprite, 2);
        // The question marks are a placeholder; updateRankBadge() below sets the real text.
        rankLabel = eng::Label::createTTF("???", std::string(catalogue::kFont4), 45, {}, eng::TextAlign::Center);
        if (rankLabel) {
            rankLabel->setAnchorPoint({0.5f, 0});
            rankLabel->setPosition(163, 5);
            rankSprite->addChild(rankLabel);
        }
    }
    updateRankBadge(DataHolder::rank);
}

void SceneMenu::updateRankBadge(int rank) {
    const bool medal = rank >= 1 && rank <= 3;
    if (rankSprite) {
        const std::string name = medal ? "rank-" + std::to_string(rank) : "rank-text";
        // If the frame is not found the sprite keeps the one it has.
        if (eng::SpriteFrame* badge = ui::frame(name)) rankSprite->setSpriteFrame(badge);
    }
    if (rankLabel) {
        rankLabel->setVisible(!medal);
        // The hidden label still holds the number, so a later badge change shows it right.
        rankLabel->setString(rank != 0 ? std::to_string(rank) : "???");
    }
}

void SceneMenu::createButtons() {
    const float h = winSize.height;
    buttonMenu = eng::Menu::create();
    if (!buttonMenu) return;
    // Shifts the whole group, so the positions in the table are not layer positions: the play
    // button ends at (880, 350) in the group, which is (830, 370) in the layer.
    buttonMenu->setPosition(-50, 20);
    addChild(buttonMenu, 2);

    struct Button {
        const char* frame;
        eng::Vec2 anchor;
        eng::Vec2 start;
        eng::Vec2 end;
        float seconds;
        bool pulses;
        std::function<void()> action;
    };
    // Play drops in from above the screen, the others rise from below it, each taking a little
    // longer than the one before.
    const Button buttons[] = {
        {"bt-play",
         {0, 0},
         {880, h + 10},
         {880, 350},
         0.45f,
         true,
         [this] {
             ui::playClick();
             // Keeps a second press from building another play scene while the fade runs.
             buttonMenu->setEnabled(false);
             eng::Director::shared().replaceSceneWithFade(ScenePlay::createScene(), kFadeSeconds,
                                                          eng::Color3B::WHITE);
         }},
        {"bt-highscore",
         {1, 0},
         {840, -200},
         {840, 200},
         0.6f,
         false,
         [this] {
             ui::playClick();
             postHighscoreSubmit();
         }},
        {"bt-rate",
         {0.5f, 0},
         {970, -200},
         {970, 200},
         0.65f,
         false,
         [] {
             ui::playClick();
             eng::links::open(settings::GameStorePageUrl);
         }},
        {"bt-setting",
         {0, 0},
         {1100, -200},
         {1100, 200},
         0.7f,
         false,
         [this] {
             ui::playClick();
             createDialog(DialogRequest::Settings);
         }},
    };
    for (const Button& b : buttons) {
        eng::MenuItemSprite* item = ui::tintedButton(b.frame, b.action);
        // A button that cannot be made is left out and the rest still appear.
        if (!item) continue;
        item->setAnchorPoint(b.anchor);
        item->setPosition(b.start);
        buttonMenu->addItem(item);
        item->runAction(eng::act::easeQuadOut(eng::act::moveTo(b.seconds, b.end)));
        // The pulse changes scale and the slide changes position, so the two actions can run on
        // one item together.
        if (b.pulses) {
            // From the start and alongside the slide, for ever.
            item->runAction(eng::act::repeatForever(eng::act::sequence({
                eng::act::scaleTo(1.0f, 1.05f),
                eng::act::scaleTo(1.0f, 1.0f),
            })));
        }
    }
    ui::makeFocusable(buttonMenu, "bt-play");
}

void SceneMenu::onEnter() {
    Layer::onEnter();
    // Entering again must not add a second set of listeners, or each key and touch would be
    // handled twice. The base call above still runs on every entry.
    if (listening_) return;
    listening_ = true;
    registerTouchListener();
    eng::KeyListener keys;
    keys.onPressed = [this](eng::KeyCode key) { onKeyPressed(key); };
    keys.onReleased = [this](eng::KeyCode key) { onKeyReleased(key); };
    eng::Director::shared().eventDispatcher().addKeyListener(this, std::move(keys));
}

void SceneMenu::registerTouchListener() {
    eng::TouchListener touch;
    // Works together with onTouchBegan(), which accepts every touch offered to it, to keep touches
    // from passing on to listeners behind the menu.
    touch.swallow = true;
    touch.onBegan = [this](const eng::Touch& t) { return onTouchBegan(t); };
    touch.onMoved = [this](const eng::Touch& t) { onTouchMoved(t); };
    touch.onEnded = [this](const eng::Touch& t) { onTouchEnded(t); };
    eng::Director::shared().eventDispatcher().addTouchListener(this, std::move(touch));
}

// Accepts wherever the touch lands, so that the moves and the end of the same touch are delivered
// here too.
bool SceneMenu::onTouchBegan(const eng::Touch& /*touch*/) { return true; }

void SceneMenu::onTouchMoved(const eng::Touch& /*touch*/) {}
