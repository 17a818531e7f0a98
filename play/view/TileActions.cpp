#include "play/view/TileActions.h"

#include "engine/render/Sprite.h"
#include "services/ResourceManager.h"

namespace tiles {

eng::SpriteFrame* frame(const std::string& name) { return ResourceManager::getInstance()->getFrame(name, "png"); }

eng::ActionInterval* tileFlip(eng::Sprite* tile, const std::string& frameName) {
    // The frame is looked up when the tile is edge-on, not when the flip is
    // made: that is the moment the face changes on screen.
    auto showFace = [tile, frameName] {
        if (eng::SpriteFrame* face = frame(frameName)) tile->setSpriteFrame(face);
    };
    return eng::act::sequence({
        eng::act::easeQuarticIn(eng::act::scaleTo(0.25f, 0.0f, 1.0f)),
        eng::act::callFunc(showFace),
        eng::act::easeQuarticOut(eng::act::scaleTo(0.25f, 1.0f, 1.0f)),
    });
}

} // namespace tiles
