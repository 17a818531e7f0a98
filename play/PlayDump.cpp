#include "play/PlayDump.h"

#include "engine/input/Menu.h"
#include "engine/render/Label.h"
#include "play/DialogGame.h"
#include "play/ObjectTime.h"
#include "play/desktop/KeyboardCursor.h"
#include "play/ScenePlay.h"

#include <cmath>
#include <limits>
#include <string>
#include <string_view>

namespace {

using Alloc = rapidjson::Document::AllocatorType;

rapidjson::Value number(float f) {
    // A whole value reads best as an integer ("-1", "84"); anything else as
    // the double of the float, which rapidjson writes shortest round-trip.
    if (std::isfinite(f) && std::trunc(f) == f && std::fabs(f) < 1e9f) {
        return rapidjson::Value(static_cast<int>(f));
    }
    return rapidjson::Value(static_cast<double>(f));
}

rapidjson::Value text(std::string_view s, Alloc& a) {
    rapidjson::Value v;
    v.SetString(s.data(), static_cast<rapidjson::SizeType>(s.size()), a);
    return v;
}

rapidjson::Value point(Point2 p, Alloc& a) {
    rapidjson::Value v(rapidjson::kArrayType);
    v.PushBack(number(p.x), a);
    v.PushBack(number(p.y), a);
    return v;
}

// The frame a sprite shows, as the atlas names it without ".png".
rapidjson::Value face(const eng::Sprite& sprite, Alloc& a) {
    const eng::SpriteFrame* frame = sprite.spriteFrame();
    if (!frame) return rapidjson::Value();
    std::string_view name = frame->name();
    constexpr std::string_view kExt = ".png";
    if (name.size() >= kExt.size() && name.substr(name.size() - kExt.size()) == kExt) {
        name.remove_suffix(kExt.size());
    }
    return text(name, a);
}

rapidjson::Value labelText(const eng::Label* label, Alloc& a) {
    return label ? text(label->string(), a) : rapidjson::Value();
}

rapidjson::Value visibility(const eng::Node* node) {
    return node ? rapidjson::Value(node->isVisible()) : rapidjson::Value();
}

rapidjson::Value dumpTimer(const ObjectTime* timer, Alloc& a) {
    if (!timer) return rapidjson::Value();
    rapidjson::Value t(rapidjson::kObjectType);
    t.AddMember("timePresent", number(timer->timePresent), a);
    t.AddMember("timeMax", number(timer->timeMax), a);
    t.AddMember("lose", timer->lose, a);
    t.AddMember("tickElapsed", number(timer->tickElapsed), a);
    t.AddMember("bar_width", number(timer->barWidth()), a);
    return t;
}

// The cells in flat order, column * 8 + row.
template <class F>
void forEachCell(const ScenePlay& scene, F&& f) {
    for (const auto& column : scene.matrix) {
        for (const eng::Sprite* cell : column) f(cell);
    }
}

} // namespace

rapidjson::Value dumpPlay(const ScenePlay& scene, Alloc& a) {
    rapidjson::Value p(rapidjson::kObjectType);
    p.AddMember("status", static_cast<int>(scene.status), a);

    rapidjson::Value tags(rapidjson::kArrayType);
    rapidjson::Value faces(rapidjson::kArrayType);
    std::string visible;
    bool built = true;
    forEachCell(scene, [&](const eng::Sprite* cell) { built = built && cell; });
    if (built) {
        forEachCell(scene, [&](const eng::Sprite* cell) {
            tags.PushBack(cell->tag(), a);
            faces.PushBack(face(*cell, a), a);
            visible.push_back(cell->isVisible() ? '1' : '0');
        });
        p.AddMember("tags", tags, a);
        p.AddMember("visible", text(visible, a), a);
        p.AddMember("faces", faces, a);
    } else {
        // Before the board exists (a failed set-up) there are no cells to show.
        p.AddMember("tags", rapidjson::Value(), a);
        p.AddMember("visible", rapidjson::Value(), a);
        p.AddMember("faces", rapidjson::Value(), a);
    }

    p.AddMember("choosePoint1", point(scene.choosePoint1, a), a);
    p.AddMember("choosePoint2", point(scene.choosePoint2, a), a);
    p.AddMember("hintPoint1", point(scene.hintPoint1, a), a);
    p.AddMember("hintPoint2", point(scene.hintPoint2, a), a);
    p.AddMember("hintShown", scene.hintShown, a);

    rapidjson::Value link(rapidjson::kArrayType);
    for (int i = 0; i < scene.pointLinkCount; ++i) {
        link.PushBack(point(scene.pointLink[static_cast<std::size_t>(i)], a), a);
    }
    p.AddMember("pointLink", link, a);

    p.AddMember("comboCount", scene.comboCount, a);
    p.AddMember("comboTime", number(scene.comboTime), a);
    p.AddMember("moveTime", number(scene.moveTime), a);
    p.AddMember("displayedScore", scene.displayedScore, a);
    p.AddMember("kindCount", scene.kindCount, a);
    p.AddMember("boardY", number(scene.boardY), a);
    p.AddMember("timer", dumpTimer(scene.timer, a), a);
    p.AddMember("dialog", scene.dialog ? rapidjson::Value(scene.dialog->type()) : rapidjson::Value(), a);
    p.AddMember("dialogOpen", scene.dialogOpen, a);
    p.AddMember("bannerShown", scene.bannerShown, a);
    p.AddMember("header_enabled",
                scene.headerMenu ? rapidjson::Value(scene.headerMenu->isEnabled()) : rapidjson::Value(), a);
    p.AddMember("level_label", labelText(scene.levelLabel, a), a);
    p.AddMember("score_label", labelText(scene.scoreLabel, a), a);
    p.AddMember("change_label", labelText(scene.changeLabel, a), a);
    p.AddMember("toast_visible", visibility(scene.toastNode), a);
    p.AddMember("toast_text", scene.toastText.empty() ? rapidjson::Value() : text(scene.toastText, a), a);
    p.AddMember("marker_visible", visibility(scene.chooseMarker), a);
    p.AddMember("cursor",
                scene.keyCursor && scene.keyCursor->isVisible() ? point(scene.keyCursor->cell(), a) : rapidjson::Value(),
                a);
    return p;
}
