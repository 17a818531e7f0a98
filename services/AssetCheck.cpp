#include "services/AssetCheck.h"

#include "engine/cache/SpriteFrameCache.h"
#include "engine/cache/TextureCache.h"
#include "engine/render/Label.h"
#include "services/AssetCatalogue.h"
#include "services/ResourceManager.h"

std::optional<DamagedAsset> findDamagedAsset() {
    eng::TextureCache& textures = eng::TextureCache::shared();
    std::vector<std::string> pictures;
    for (std::string_view atlas : catalogue::kAtlases)
        pictures.push_back(std::string(catalogue::kAtlasDir) + std::string(atlas) + ".png");
    pictures.emplace_back(catalogue::kBackground);
    pictures.emplace_back(catalogue::kLoadingBar);
    for (const std::string& picture : pictures)
        if (!textures.textureForKey(picture)) return DamagedAsset{picture, {}};

    const std::vector<std::string>& refused = ResourceManager::getInstance()->getRefusedPlists();
    if (!refused.empty()) return DamagedAsset{refused.front(), {}};
    // Every list was read, yet one lacks a frame the game draws.
    for (std::string_view frame : catalogue::kFrameNames)
        if (!eng::SpriteFrameCache::shared().spriteFrameByName(std::string(frame) + ".png"))
            return DamagedAsset{std::string(catalogue::kAtlasDir), "no atlas holds " + std::string(frame)};

    // A label made now parses the font and loads its pages, as every later
    // label would; the font is then kept for them.
    for (std::string_view font : {catalogue::kFont1, catalogue::kFont3})
        if (!eng::Label::createBMFont(std::string(font), "0")) return DamagedAsset{std::string(font), {}};
    if (!eng::Label::createTTF("0", std::string(catalogue::kFont4), 20))
        return DamagedAsset{std::string(catalogue::kFont4), {}};
    return std::nullopt;
}
