#include "play/ScenePlay.h"

#include "engine/director/Director.h"
#include "engine/input/EventDispatcher.h"
#include "frontend/Cloud.h"
#include "play/DialogGame.h"
#include "play/ObjectTime.h"
#include "play/desktop/KeyboardCursor.h"
#include "services/AssetCatalogue.h"
#include "services/AudioManager.h"
#include "services/TradeHelper.h"
#include "state/DataHolder.h"
#include "state/Random.h"

#include <cstdlib>
#include <string>

namespace {
/// Rows 0 and 1 take 152 units; a window with that much room below the board
/// shows the banner from the start.
constexpr float kBoardTopMargin = 684;
constexpr float kBannerRoom = 152;
constexpr int kClouds = 3;
// The darkening over the background and the clouds: black at alpha 157 over
// them leaves each pixel 98/255 of its colour, which is their tint.
constexpr eng::Color3B kDarkened{98, 98, 98};
} // namespace

ScenePlay::ScenePlay() {
    linkFrom = linkTo = choosePoint1 = choosePoint2 = Point2(0, 0);
    pointLink.fill(Point2(0, 0));
    hintPoint1 = hintPoint2 = Point2(0, 0);
    winSize = eng::Size(0, 0);
    for (std::size_t i = 0; i < itemNames.size(); ++i) itemNames[i] = "item-" + std::to_string(i + 1);
    comboNames = {"text-combo", "text-cool", "text-good", "text-excellent", "text-incredible", ""};
}

// The node tree removes and releases every child; the lists and names are
// plain members.
ScenePlay::~ScenePlay() = default;

eng::Scene* ScenePlay::createScene() {
    eng::Scene* scene = eng::Scene::create();
    if (!scene) return nullptr;
    ScenePlay* layer = eng::makeAutoreleased<ScenePlay>();
    if (!layer) return scene;
    layer->initialize();
    layer->scheduleUpdate();
    scene->addChild(layer);
    return scene;
}

ScenePlay* ScenePlay::fromScene(eng::Scene* scene) { return eng::layerOf<ScenePlay>(scene); }

bool ScenePlay::init() { return Layer::init(); }

void ScenePlay::onEnter() {
    Layer::onEnter();
    eng::TouchListener listener;
    listener.swallow = true;
    listener.onBegan = [this](const eng::Touch& t) {
        // The mouse is used: the keyboard's cursor steps aside.
        if (keyCursor) keyCursor->hide();
        return onTouchBegan(t);
    };
    listener.onMoved = [this](const eng::Touch& t) { onTouchMoved(t); };
    listener.onEnded = [this](const eng::Touch& t) { onTouchEnded(t); };
    // The dispatcher drops the listener together with this layer.
    eng::Director::shared().eventDispatcher().addTouchListener(this, std::move(listener));
    listenToDesktop();
}

void ScenePlay::initialize() {
    comboTime = -1;
    comboCount = 0;
    dialog = nullptr;
    dialogShade = nullptr;
    dialogOpen = false;
    bannerShown = false;
    hintShown = false;
    kindCount = 0;
    status = STATUS_START;
    moveTime = -1;

    winSize = eng::Director::shared().winSize();
    boardY = winSize.height - kBoardTopMargin;
    if (boardY < 0) {
        boardY = 0;
    } else if (boardY >= kBannerRoom) {
        bannerShown = true;
    }
    TradeHelper::showAdmob(bannerShown);

    createBG();
    for (int i = 0; i < kClouds; ++i) {
        if (Cloud* cloud = Cloud::create()) addChild(cloud, 0);
    }
    // Tinted instead of covered by a full-screen layer: the same picture
    // without filling the whole screen once more every frame.
    for (eng::Node* backdrop : children()) backdrop->setColor(kDarkened);

    std::srand(seedForGame());

    initHeader();
    initGUI();
    createMatrix();
    createKeyCursor();

    if (AudioManager::MUSIC_ENABLE) {
        AudioManager::playMusic(std::string(catalogue::kMusic), 1.0f, true);
    }
    showToast(0);
}
