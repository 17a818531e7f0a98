#include "play/ScenePlay.h"

#include "engine/director/Director.h"
#include "engine/input/EventDispatcher.h"
#include "frontend/Cloud.h"
#include "play/screen/KeyboardCursor.h"
#include "services/AssetCatalogue.h"
#include "services/AudioManager.h"
#include "services/TradeHelper.h"
#include "state/DataHolder.h"
#include "state/GameRecord.h"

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

ScenePlay::ScenePlay() = default;

// The node tree removes and releases every child.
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
        if (screen_.keyCursor) screen_.keyCursor->hide();
        return onTouchBegan(t);
    };
    // A choice is made when the touch begins; moving and ending do nothing.
    listener.onMoved = [](const eng::Touch&) {};
    listener.onEnded = [](const eng::Touch&) {};
    // The dispatcher drops the listener together with this layer.
    eng::Director::shared().eventDispatcher().addTouchListener(this, std::move(listener));
    screen_.listenToDesktop();
}

void ScenePlay::initialize() {
    flow_ = Flow{};
    screen_.dialog = nullptr;
    screen_.dialogShade = nullptr;

    winSize_ = eng::Director::shared().winSize();
    float boardY = winSize_.height - kBoardTopMargin;
    if (boardY < 0) {
        boardY = 0;
    } else if (boardY >= kBannerRoom) {
        flow_.bannerShown = true;
    }
    view_.setBoardY(boardY);
    TradeHelper::showAdmob(flow_.bannerShown);

    screen_.buildBackground();
    // The clouds draw their looks and drifts from the level's own seed, not
    // from whatever the menu left in the generator: how long a cloud drifts
    // decides when it next draws, and with it every later shuffle, so a
    // level must depend on its seed and its inputs alone for a replay to
    // play it again. The generator is seeded again below, as before, so the
    // deal is the one that seed always gave.
    const unsigned seed = record::seedForPlay(DataHolder::level);
    std::srand(seed);
    for (int i = 0; i < kClouds; ++i) {
        if (Cloud* cloud = Cloud::create()) addChild(cloud, 0);
    }
    // Tinted instead of covered by a full-screen layer: the same picture
    // without filling the whole screen once more every frame.
    for (eng::Node* backdrop : children()) backdrop->setColor(kDarkened);

    std::srand(seed);

    screen_.buildHeader();
    screen_.buildOverlay();
    buildBoard();
    screen_.buildKeyCursor();

    if (AudioManager::MUSIC_ENABLE) {
        AudioManager::playMusic(std::string(catalogue::kMusic), 1.0f, true);
    }
    screen_.showToast(Toast::Level);
}
