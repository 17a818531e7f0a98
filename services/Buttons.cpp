/*
 * Builds menu buttons from atlas frames and lets a key press them by frame name. An item gets two
 * separate sprites of one frame, the second altered for the pressed look. pressButton finds its
 * target by the frame an item displays, so the frame name doubles as the button's identity.
 */
#include "services/Buttons.h"

#include "engine/render/Sprite.h"
#include "services/AssetCatalogue.h"
#include "services/AudioManager.h"
#include "services/ResourceManager.h"

namespace ui {

namespace {
constexpr eng::Color3B kPressedTint{193, 193, 193};
constexpr float kPressedSwitchScale = 0.9f;
} // namespace

eng::SpriteFrame* frame(const std::string& name) { return ResourceManager::getInstance()->getFrame(name, "png"); }

eng::Sprite* sprite(const std::string& name) { return eng::Sprite::createWithSpriteFrame(frame(name)); }

eng::MenuItemSprite* tintedButton(const std::string& name, std::function<void()> action) {
    eng::Sprite* pressed = sprite(name);
    if (pressed) pressed->setColor(kPressedTint);
    return eng::MenuItemSprite::create(sprite(name), pressed, [run = std::move(action)](eng::MenuItem*) {
        // An empty action is allowed: the button still shows its pressed look and does nothing.
        if (run) run();
    });
}

eng::MenuItemSprite* switchState(const std::string& name) {
    eng::Sprite* pressed = sprite(name);
    if (pressed) pressed->setScale(kPressedSwitchScale);
    return eng::MenuItemSprite::create(sprite(name), pressed, nullptr);
}

bool pressButton(eng::Menu* menu, const std::string& name) {
    if (!menu || !menu->isEnabled() || !menu->isVisibleOnScreen()) return false;
    const std::string key = name + ".png";
    for (eng::Node* child : menu->children()) {
        auto* item = dynamic_cast<eng::MenuItem*>(child);
        if (!item || !item->isVisible() || !item->isEnabled()) continue;
        const eng::Sprite* image = item->displayedImage();
        const eng::SpriteFrame* shown = image ? image->spriteFrame() : nullptr;
        if (!shown || shown->name() != key) continue;
        // Keeps the item alive through activate(), whose action may tear down the menu that holds
        // it.
        eng::RefPtr<eng::MenuItem> keep(item);
        item->activate();
        return true;
    }
    return false;
}

void playClick() { AudioManager::playSound(std::string(catalogue::kSoundButton), 1.0f, false); }

} // namespace ui
