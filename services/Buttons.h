#pragma once
// The button looks every scene shares: atlas frames by name, buttons whose
// pressed image is the same frame tinted grey, switch states whose pressed
// image is the same frame shrunk, and the click every press starts with.

#include "engine/input/Menu.h"
#include "engine/render/SpriteFrame.h"

#include <functional>
#include <string>

namespace ui {

/// The atlas frame name + ".png", or null when no atlas holds it.
[[nodiscard]] eng::SpriteFrame* frame(const std::string& name);
/// A sprite showing the frame (an empty sprite when it is missing).
[[nodiscard]] eng::Sprite* sprite(const std::string& name);
/// A button showing `name`, tinted (193, 193, 193) while pressed; `action` on release.
[[nodiscard]] eng::MenuItemSprite* tintedButton(const std::string& name, std::function<void()> action);
/// One state of a switch: `name`, at scale 0.9 while pressed, no call-back.
[[nodiscard]] eng::MenuItemSprite* switchState(const std::string& name);
/// The button sound every button and dialog action starts with.
void playClick();
/// Presses, as a click released on it would, the visible, enabled item of
/// `menu` that shows `name`; false (nothing runs) when the menu is disabled
/// or holds no such item. The keyboard's way to the same buttons.
bool pressButton(eng::Menu* menu, const std::string& name);
/// Draws the shared focus frame around the focused item of `menu`, and makes
/// the item showing `defaultName` (may be empty) the one Enter presses while
/// the focus is hidden.
void makeFocusable(eng::Menu* menu, const std::string& defaultName = {});
/// The frame (without ".png") of the item holding `menu`'s focus while the
/// focus shows (the menu enabled); empty otherwise.
[[nodiscard]] std::string focusedFrame(const eng::Menu* menu);

} // namespace ui
