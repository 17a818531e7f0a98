/*
 * Turns the state of the menu scene into one JSON object for the scripted dump. Each value starts
 * as JSON null and is filled only when its node exists, so every key is present in every dump.
 * Values that come from live nodes are copied into the caller's allocator, which must therefore
 * outlive the result.
 */
#include "frontend/MenuDump.h"

#include "engine/input/Menu.h"
#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "engine/render/Utf8.h"
#include "frontend/DialogExit.h"
#include "frontend/DialogRate.h"
#include "frontend/DialogSetting.h"
#include "frontend/SceneMenu.h"
#include "services/Buttons.h"

#include <string>
#include <string_view>

namespace {

// The dump is JSON: server and store texts may hold bytes that are not UTF-8.
rapidjson::Value text(std::string_view s, rapidjson::Document::AllocatorType& allocator) {
    const std::string clean = eng::utf8::sanitize(s);
    // Passing the allocator makes rapidjson copy the bytes; without it the value would point into
    // `clean`, which ends here.
    return rapidjson::Value(clean.data(), static_cast<rapidjson::SizeType>(clean.size()), allocator);
}

// Returns string literals, which the caller may reference without copying. A dialog of another
// class gives null.
const char* dialogKind(const Dialog* dialog) {
    if (dynamic_cast<const DialogExit*>(dialog)) return "exit";
    if (dynamic_cast<const DialogRate*>(dialog)) return "rate";
    if (dynamic_cast<const DialogSetting*>(dialog)) return "setting";
    return nullptr;
}

// Frames are registered as "name.png"; the dump names them as the game does.
std::string_view frameName(const eng::Sprite* sprite) {
    // An empty view stands for no sprite or no frame, and the caller leaves the value null.
    if (!sprite || !sprite->spriteFrame()) return {};
    std::string_view name = sprite->spriteFrame()->name();
    if (name.ends_with(".png")) name.remove_suffix(4);
    return name;
}

} // namespace

rapidjson::Value dumpMenu(const SceneMenu& menu, rapidjson::Document::AllocatorType& allocator) {
    rapidjson::Value out(rapidjson::kObjectType);
    rapidjson::Value dialog;
    // StringRef stores only the pointer, which is enough for a literal.
    if (const char* kind = menu.dialog ? dialogKind(menu.dialog) : nullptr)
        dialog.SetString(rapidjson::StringRef(kind));
    // AddMember moves the value out and leaves `dialog` null, so each member gets a variable of
    // its own.
    out.AddMember("dialog", dialog, allocator);

    rapidjson::Value rankFrame;
    if (const std::string_view name = frameName(menu.rankSprite); !name.empty()) rankFrame = text(name, allocator);
    out.AddMember("rank_frame", rankFrame, allocator);

    rapidjson::Value rankLabel;
    rapidjson::Value rankVisible;
    // Text and visibility are separate because a hidden label still holds the rank number.
    if (menu.rankLabel) {
        rankLabel = text(menu.rankLabel->string(), allocator);
        rankVisible.SetBool(menu.rankLabel->isVisible());
    }
    out.AddMember("rank_label", rankLabel, allocator);
    out.AddMember("rank_label_visible", rankVisible, allocator);

    rapidjson::Value inform;
    if (menu.informLabel) inform = text(menu.informLabel->string(), allocator);
    out.AddMember("inform_label", inform, allocator);

    rapidjson::Value enabled;
    if (menu.buttonMenu) enabled.SetBool(menu.buttonMenu->isEnabled());
    out.AddMember("buttons_enabled", enabled, allocator);

    rapidjson::Value focus;
    if (const std::string name = ui::focusedFrame(menu.keyMenu()); !name.empty()) focus = text(name, allocator);
    out.AddMember("focus", focus, allocator);
    return out;
}
