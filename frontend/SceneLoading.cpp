#include "frontend/SceneLoading.h"

#include "engine/cache/TextureCache.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/director/Director.h"
#include "engine/render/LayerColor.h"
#include "engine/render/Sprite.h"
#include "frontend/SceneMenu.h"
#include "services/AssetCatalogue.h"
#include "services/AssetCheck.h"
#include "services/ResourceManager.h"
#include "state/DataHolder.h"

#include <string>
#include <vector>

eng::Scene* SceneLoading::createScene() {
    eng::Scene* scene = eng::Scene::create();
    if (!scene) return nullptr;
    if (SceneLoading* layer = eng::makeAutoreleased<SceneLoading>()) scene->addChild(layer);
    return scene;
}

SceneLoading* SceneLoading::fromScene(eng::Scene* scene) { return eng::layerOf<SceneLoading>(scene); }

SceneLoading::~SceneLoading() {
    removeAllChildren(true);
    // Only this scene shows the splash: its picture goes with it.
    eng::TextureCache::shared().removeTextureForKey(std::string(catalogue::kSplash));
}

bool SceneLoading::init() {
    if (!Layer::init()) return false;
    initialize();
    loadTextures();
    scheduleUpdate();
    return true;
}

void SceneLoading::initialize() {
    const eng::Size win = eng::Director::shared().winSize();
    // -1 means the player rated the game: never prompt again, never count.
    // A counter that cannot be stored only delays the prompt.
    DataHolder::storeLaunch({});
    isLoading = true;

    if (eng::LayerColor* white = eng::LayerColor::create({255, 255, 255, 255})) addChild(white, 0);
    // Straight from the file: the atlases are what this scene is waiting for.
    if (eng::Sprite* splash = eng::Sprite::createFromFile(std::string(catalogue::kSplash))) {
        addChild(splash, 1);
        splash->setPosition(win.width / 2, win.height / 2);
    }
}

void SceneLoading::loadTextures() {
    ResourceManager* resources = ResourceManager::getInstance();
    // Pictures decode one at a time, each beside the textures uploaded
    // before it: the largest (the background, decoded at 3 bytes a pixel and
    // converted to 4) goes first, when that is least.
    resources->loadTexture(std::string(catalogue::kBackground));
    std::vector<std::string> atlases;
    for (std::string_view name : catalogue::kAtlases) atlases.emplace_back(name);
    resources->loadPlists(std::string(catalogue::kAtlasDir), "png", std::move(atlases));
    resources->loadTexture(std::string(catalogue::kLoadingBar));
}

void SceneLoading::loadSound() {
    ResourceManager* resources = ResourceManager::getInstance();
    resources->loadAudio(ResourceManager::AudioKind::Music, {std::string(catalogue::kMusic)});
    std::vector<std::string> effects;
    for (std::string_view effect : catalogue::kEffects) effects.emplace_back(effect);
    resources->loadAudio(ResourceManager::AudioKind::Effect, std::move(effects));
}

void SceneLoading::update(float /*dt*/) {
    if (!ResourceManager::getInstance()->isLoadTexturesDone()) return;
    // Frames can run between the request and the engine's replacement.
    if (!isLoading) return;
    isLoading = false;
    ResourceManager::getInstance()->attachPlists();
    // Damaged in both sets, a file would leave a game without tiles or
    // labels that looks as if it runs: end as a missing file does.
    if (const auto damaged = findDamagedAsset()) {
        eng::log::error("assets", eng::files::assetPath(damaged->file) +
                                      (damaged->detail.empty() ? "" : " (" + damaged->detail + ")") +
                                      " is damaged and the game cannot run without it; reinstall the game or "
                                      "set MIRRAPEL_ASSETS to a folder holding an intact copy");
        eng::Director::shared().endWithFailure();
        return;
    }
    loadSound();
    eng::Director::shared().replaceScene(SceneMenu::createScene());
}
