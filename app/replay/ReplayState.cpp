/*
 * Gathers named values from the static DataHolder and, when the running scene is a ScenePlay, from
 * that scene too, into one StateHash. The hash and its text are each collected afresh from the
 * live state, so they belong together only if nothing ran between the two calls. Both have to be
 * asked for before the director is reset, or the play scene's part is lost.
 */
#include "app/replay/ReplayState.h"

#include "engine/core/Scene.h"
#include "engine/director/Director.h"
#include "play/screen/ObjectTime.h"
#include "play/ScenePlay.h"
#include "replay/StateHash.h"
#include "services/BuildSettings.h"
#include "state/DataHolder.h"

namespace replaystate {
namespace {

replay::StateHash collect() {
    replay::StateHash h;
    h.add("level", DataHolder::level);
    h.add("score", DataHolder::score);
    h.add("lastscore", DataHolder::lastscore);
    h.add("change", DataHolder::change);
    h.add("moveType", DataHolder::moveType);
    h.add("time", DataHolder::time);
    h.add("conti", DataHolder::conti ? 1 : 0);
    h.add("win", DataHolder::win ? 1 : 0);
    h.add("save_str", DataHolder::save_str);
    h.add("save_bool", DataHolder::save_bool);
    const ScenePlay* play = ScenePlay::fromScene(eng::Director::shared().runningScene());
    if (!play) return h;
    std::string cells;
    for (int n = 0; n < board::kCells; ++n) {
        const board::Cell c = board::cellAt(n);
        // The comma keeps neighbouring kinds apart: cells holding 1, nothing and 12 give
        // "1,-,12,".
        cells += play->board().hasTile(c) ? std::to_string(play->board().kind(c)) : "-";
        cells += ',';
    }
    h.add("board", cells);
    h.add("status", static_cast<int>(play->flow().status));
    // -1 stands for no dialog, as it does below for no timer.
    h.add("dialog", play->screen().dialog ? static_cast<int>(play->screen().dialog->type()) : -1);
    h.add("seconds", play->screen().timer ? play->screen().timer->getTimePresent() : -1);
    return h;
}

} // namespace

std::uint64_t hash() { return collect().value(); }

std::string hashedText() { return collect().text(); }

std::string gameVersion() { return "1.0.0/" + std::to_string(settings::GameVersionNumber); }

} // namespace replaystate
