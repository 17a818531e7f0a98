/*
 * Turns the state of a play scene at one moment into a JSON object: the board, the choices and
 * hint, the link, the combo, the timer, the dialog, the labels and the keyboard cursor. dumpPlay()
 * reads the scene through const references and changes nothing, while the small helpers above it
 * each convert one sort of value. The set of members is the same on every call, because something
 * absent is written as null or, for the link, as an empty array. All strings and arrays live in
 * the caller's allocator, which must outlast the returned value.
 */
#include "play/PlayDump.h"

#include "engine/input/Menu.h"
#include "engine/render/Label.h"
#include "engine/render/NineSlice.h"
#include "play/screen/DialogGame.h"
#include "play/screen/ObjectTime.h"
#include "play/ScenePlay.h"
#include "play/screen/KeyboardCursor.h"
#include "services/Buttons.h"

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
        // The bound of 1e9 keeps the cast inside the range of a 32-bit int: 84.0f becomes 84,
        // while 2e9f, though whole, is written as a double.
        return rapidjson::Value(static_cast<int>(f));
    }
    return rapidjson::Value(static_cast<double>(f));
}

// Passing the allocator makes rapidjson copy the characters, and the length is given explicitly.
// So the view may point at a short-lived string and needs no terminator, which face() relies on
// when it cuts the end off a name.
rapidjson::Value text(std::string_view s, Alloc& a) {
    rapidjson::Value v;
    v.SetString(s.data(), static_cast<rapidjson::SizeType>(s.size()), a);
    return v;
}

// The column comes first: column 3, row 5 is written as [3, 5].
rapidjson::Value point(board::Cell c, Alloc& a) {
    rapidjson::Value v(rapidjson::kArrayType);
    v.PushBack(c.column, a);
    v.PushBack(c.row, a);
    return v;
}

// The frame a sprite shows, as the atlas names it without ".png".
rapidjson::Value face(const eng::Sprite& sprite, Alloc& a) {
    const eng::SpriteFrame* frame = sprite.spriteFrame();
    if (!frame) return rapidjson::Value();
    std::string_view name = frame->name();
    constexpr std::string_view kExt = ".png";
    // The length is tested first because the subtraction is unsigned: for a name shorter than four
    // characters it would wrap to a huge offset and substr would throw. "a.png" gives "a"; a name
    // with another ending is kept whole.
    if (name.size() >= kExt.size() && name.substr(name.size() - kExt.size()) == kExt) {
        name.remove_suffix(kExt.size());
    }
    return text(name, a);
}

rapidjson::Value labelText(const eng::Label* label, Alloc& a) {
    return label ? text(label->string(), a) : rapidjson::Value();
}

rapidjson::Value visibility(const eng::Node* node) {
    // Null says the node does not exist, false that it exists but is hidden.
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

} // namespace

rapidjson::Value dumpPlay(const ScenePlay& scene, Alloc& a) {
    const ScenePlay::Flow& flow = scene.flow();
    const PlayScreen& screen = scene.screen();
    const board::Board& board = scene.board();
    rapidjson::Value p(rapidjson::kObjectType);
    // Written as the enumerator's number, so reordering the status values changes what readers of
    // the dump see.
    p.AddMember("status", static_cast<int>(flow.status), a);

    // sprite(c) is dereferenced unchecked in the loop, so the faces may be read only once the view
    // is built.
    if (scene.view().built()) {
        rapidjson::Value tags(rapidjson::kArrayType);
        rapidjson::Value faces(rapidjson::kArrayType);
        std::string visible;
        // One loop fills all three lists, so entry n of each describes the same cell, cellAt(n).
        for (int n = 0; n < board::kCells; ++n) {
            const board::Cell c = board::cellAt(n);
            // The kind is written even where no tile stands; the '0' or '1' at the same index of
            // "visible" tells the two cases apart.
            tags.PushBack(board.kind(c), a);
            faces.PushBack(face(*scene.view().sprite(c), a), a);
            visible.push_back(board.hasTile(c) ? '1' : '0');
        }
        // AddMember moves the value and leaves the source null, so the arrays are handed over only
        // after the loop has filled them.
        p.AddMember("tags", tags, a);
        p.AddMember("visible", text(visible, a), a);
        p.AddMember("faces", faces, a);
    } else {
        // Before the board exists (a failed set-up) there are no cells to show.
        p.AddMember("tags", rapidjson::Value(), a);
        p.AddMember("visible", rapidjson::Value(), a);
        p.AddMember("faces", rapidjson::Value(), a);
    }

    p.AddMember("choosePoint1", point(flow.firstChoice, a), a);
    p.AddMember("choosePoint2", point(flow.secondChoice, a), a);
    p.AddMember("hintPoint1", point(flow.hintFirst, a), a);
    p.AddMember("hintPoint2", point(flow.hintSecond, a), a);
    p.AddMember("hintShown", flow.hintBlinking, a);

    // Without a link this stays an empty array, not null, so a reader can always iterate over it.
    rapidjson::Value link(rapidjson::kArrayType);
    if (flow.link) {
        for (board::Cell c : *flow.link) link.PushBack(point(c, a), a);
    }
    p.AddMember("pointLink", link, a);

    p.AddMember("comboCount", flow.comboLength, a);
    p.AddMember("comboTime", number(flow.sinceLastMatch), a);
    p.AddMember("moveTime", number(flow.settleClock), a);
    p.AddMember("displayedScore", flow.shownScore, a);
    p.AddMember("kindCount", flow.kindsDealt, a);
    p.AddMember("boardY", number(scene.view().boardY()), a);
    p.AddMember("timer", dumpTimer(screen.timer, a), a);
    // Taken from the screen's dialog pointer, whereas "dialogOpen" is the flow's own flag; the
    // dump shows both, so a difference between them can be seen.
    p.AddMember("dialog",
                screen.dialog ? rapidjson::Value(static_cast<int>(screen.dialog->type())) : rapidjson::Value(), a);
    p.AddMember("dialogOpen", flow.dialogOpen, a);
    p.AddMember("bannerShown", flow.bannerShown, a);
    p.AddMember("header_enabled",
                screen.headerMenu ? rapidjson::Value(screen.headerMenu->isEnabled()) : rapidjson::Value(), a);
    p.AddMember("level_label", labelText(screen.levelLabel, a), a);
    p.AddMember("score_label", labelText(screen.scoreLabel, a), a);
    p.AddMember("change_label", labelText(screen.changeLabel, a), a);
    p.AddMember("toast_visible", visibility(screen.toast), a);
    // An empty text becomes null, not "".
    p.AddMember("toast_text", scene.toastText().empty() ? rapidjson::Value() : text(scene.toastText(), a), a);
    p.AddMember("marker_visible", visibility(screen.chooseMarker), a);
    const KeyboardCursor* cursor = screen.keyCursor;
    // A cursor that was never built and one that is hidden both give null; the cell is read only
    // while the cursor shows.
    p.AddMember("cursor", cursor && cursor->isVisible() ? point(cursor->cell(), a) : rapidjson::Value(), a);
    // Only a dialog's buttons take the focus; over the board the cursor does.
    const std::string focus = screen.dialog ? ui::focusedFrame(screen.dialog->menu) : std::string();
    p.AddMember("focus", focus.empty() ? rapidjson::Value() : text(focus, a), a);
    return p;
}
