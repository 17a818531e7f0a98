/*
 * Builds the shared button looks from atlas frames and finds buttons again by the frame they show.
 * That frame name is the only identity used: pressButton and makeFocusable look an item up by it,
 * and focusedFrame turns the focused item back into it. A button whose image changes therefore
 * answers to its new name from then on.
 */
#include "services/Buttons.h"

#include "engine/render/NineSlice.h"
#include "engine/render/Sprite.h"
#include "services/AssetCatalogue.h"
#include "services/AudioManager.h"
#include "services/ResourceManager.h"

namespace ui {

namespace {
constexpr eng::Color3B kPressedTint{193, 193, 193};
constexpr float kPressedSwitchScale = 0.9f;
// The focus frame stands this far outside the button on every side.
constexpr float kFocusMargin = 12;

// The item of `menu` whose shown image is the frame `key` ("name.png").
eng::MenuItem* itemShowing(eng::Menu* menu, const std::string& key) {
    // The first match in child order wins. Hidden and disabled items are passed over, so of two
    // items showing the same frame the usable one is found.
    for (eng::Node* child : menu->children()) {
        auto* item = dynamic_cast<eng::MenuItem*>(child);
        if (!item || !item->isVisible() || !item->isEnabled()) continue;
        const eng::Sprite* image = item->displayedImage();
        const eng::SpriteFrame* shown = image ? image->spriteFrame() : nullptr;
        if (shown && shown->name() == key) return item;
    }
    return nullptr;
}
} // namespace

eng::SpriteFrame* frame(const std::string& name) { return ResourceManager::getInstance()->getFrame(name, "png"); }

eng::Sprite* sprite(const std::string& name) { return eng::Sprite::createWithSpriteFrame(frame(name)); }

eng::MenuItemSprite* tintedButton(const std::string& name, std::function<void()> action) {
    // The pressed look is a second sprite of the same frame, so the tint leaves the normal image
    // alone.
    eng::Sprite* pressed = sprite(name);
    if (pressed) pressed->setColor(kPressedTint);
    return eng::MenuItemSprite::create(sprite(name), pressed, [run = std::move(action)](eng::MenuItem*) {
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
    eng::MenuItem* item = itemShowing(menu, name + ".png");
    if (!item) return false;
    // The action may close the scene or remove the menu, so this reference keeps the item alive
    // until activate() returns.
    eng::RefPtr<eng::MenuItem> keep(item);
    item->activate();
    return true;
}

void makeFocusable(eng::Menu* menu, const std::string& defaultName) {
    if (!menu) return;
    menu->setFocusLook([](eng::Size item) -> eng::Node* {
        return eng::NineSliceSprite::create(frame("focus-frame"),
                                            {item.width + 2 * kFocusMargin, item.height + 2 * kFocusMargin});
    });
    // The name is resolved now, not at the key press, so the items must already be in the menu.
    if (!defaultName.empty()) menu->setDefaultItem(itemShowing(menu, defaultName + ".png"));
}

std::string focusedFrame(const eng::Menu* menu) {
    // A disabled menu (under a dialog, or closing) draws no frame.
    if (!menu || !menu->isEnabled() || !menu->isFocusShown()) return {};
    const eng::MenuItem* item = menu->focusedItem();
    const eng::Sprite* image = item ? item->displayedImage() : nullptr;
    const eng::SpriteFrame* shown = image ? image->spriteFrame() : nullptr;
    if (!shown) return {};
    // The frame name "bt-play.png" is returned as "bt-play", the form pressButton takes.
    std::string name = shown->name();
    if (name.ends_with(".png")) name.resize(name.size() - 4);
    return name;
}

void playClick() { AudioManager::playSound(std::string(catalogue::kSoundButton), 1.0f, false); }

} // namespace ui
