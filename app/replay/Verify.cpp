/*
 * Turns replay bytes into one JSON line and an exit status. The bytes are decoded, the version
 * compared, and the replay stepped through a world of its own without a window; what the rules
 * reached is then set against what the replay claims. A single Line is filled along the way and
 * written once on each path, so a refusal still reports whatever was known by then. The order
 * inside the run matters: layouts before the app, bounds before the first step, results before the
 * director is reset.
 */
#include "app/replay/Verify.h"

#include "app/AppDelegate.h"
#include "app/replay/ReplayPlayer.h"
#include "app/replay/ReplayState.h"
#include "engine/cache/SpriteFrameCache.h"
#include "engine/cache/TextureCache.h"
#include "engine/context/EngineContext.h"
#include "engine/director/Director.h"
#include "engine/platform/Settings.h"
#include "engine/render/Label.h"
#include "game/GameContext.h"
#include "replay/StateHash.h"
#include "services/AssetCatalogue.h"

#include <fstream>
#include <ostream>
#include <vector>

namespace verify {
namespace {

// Makes a JSON string: quotes and backslashes get a backslash before them, so a"b becomes "a\"b",
// and control characters are dropped, not escaped.
std::string quoted(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        // Without the cast, bytes of 0x80 and up would be negative where char is signed, and UTF-8
        // text would lose them here.
        if (static_cast<unsigned char>(c) < 0x20) continue;
        out += c;
    }
    return out + "\"";
}

// What is known of a replay so far. An unset result is written as null, while an empty reason, an
// empty list of differences or a missing claim leaves its key out.
struct Line {
    std::optional<GameProgress> reached;
    std::optional<std::uint64_t> frames, hash;
    std::string verdict, reason;
    std::optional<std::string> device; // the replay's, so that a server can tell whose game it is
    std::vector<std::string> differs;
    std::optional<replay::Claim> claimed;
};

void write(std::ostream& out, const Line& l) {
    auto number = [](const std::optional<std::uint64_t>& v) { return v ? std::to_string(*v) : std::string("null"); };
    // The hash goes out as a quoted hex string: many JSON readers keep numbers as doubles, which
    // are exact only up to 2^53.
    out << "{\"score\":" << (l.reached ? std::to_string(l.reached->bestScore) : "null")
        << ",\"level\":" << (l.reached ? std::to_string(l.reached->level) : "null")
        << ",\"matches\":" << (l.reached ? std::to_string(l.reached->matches) : "null")
        << ",\"frames\":" << number(l.frames) << ",\"hash\":" << (l.hash ? quoted(replay::hexOf(*l.hash)) : "null")
        << ",\"verdict\":" << quoted(l.verdict);
    if (l.device) out << ",\"device\":" << quoted(*l.device);
    if (!l.reason.empty()) out << ",\"reason\":" << quoted(l.reason);
    if (!l.differs.empty()) {
        out << ",\"differs\":[";
        for (std::size_t i = 0; i < l.differs.size(); ++i) out << (i ? "," : "") << quoted(l.differs[i]);
        out << "]";
    }
    if (l.claimed) {
        out << ",\"claimed\":{\"score\":" << l.claimed->score << ",\"level\":" << l.claimed->level
            << ",\"matches\":" << l.claimed->matches << ",\"frames\":" << l.claimed->frames
            << ",\"hash\":" << quoted(replay::hexOf(l.claimed->hash)) << "}";
    }
    out << "}" << std::endl;
}

// The world the rules run in, headless and silent: the engine's context, the
// pictures' layouts, an unopened store (what the replayed game stores stays
// in memory), no host, no window.
int play(const replay::Replay& replay, Line& line) {
    eng::EngineContext engine;
    // The game's holders at their start values, gone before the engine's world.
    GameContext game;
    // Text drawn again once the check is over (it may run inside another world).
    struct Rasterising {
        // A destructor covers each return below, the failed loading of the layouts included, since
        // loadLayouts() has switched drawing off by then.
        ~Rasterising() { eng::Label::setRasterising(true); }
    } rasterisingAfter;
    if (!loadLayouts()) {
        line.verdict = "unreadable";
        line.reason = "the game's atlases cannot be read";
        return kUnreadable;
    }
    eng::Settings::shared().openInMemory();
    AppDelegate app;
    // Declared after the app, so destroyed before it: the call-back holds the app by reference.
    ReplayPlayer player(replay, [&app] { app.willTerminate(); });
    std::string why;
    if (!player.withinBounds(why)) {
        line.verdict = "too_long";
        line.reason = why;
        return kRefused;
    }
    app.input().setSource(&player);
    while (player.hasStep()) app.input().step(nullptr);
    // Still with the player as the source and the scenes alive, as ending the last runs is part of
    // the playback.
    player.finish();
    // The app outlives the player, so its seam must not keep a pointer to it.
    app.input().setSource(nullptr);
    line.reached = player.progress();
    line.frames = player.framesRun();
    // The hash of the last level end wins; without one the state is hashed as it stands now, which
    // needs the running scene and so comes before the reset.
    line.hash = player.levelEndHash() ? *player.levelEndHash() : replaystate::hash();
    eng::Director::shared().reset();
    if (!player.stopped().empty()) {
        // The verdict hangs on the wording of the player's message: one containing "longer" is
        // reported as too_long, any other as diverged. Rewording those messages can change the
        // verdict. The claims are not compared after a stop, but the line keeps the figures
        // reached.
        line.verdict = player.stopped().find("longer") != std::string::npos ? "too_long" : "diverged";
        line.reason = player.stopped();
        return kRefused;
    }
    const replay::Claim& c = replay.claim;
    // Every difference is listed, not just the first: a claim of 500 points and 10 pairs against
    // 450 and 9 reached gives "score" and "matches", the verdict "mismatch" and status 2.
    if (line.reached->bestScore != c.score) line.differs.emplace_back("score");
    if (line.reached->level != c.level) line.differs.emplace_back("level");
    if (line.reached->matches != c.matches) line.differs.emplace_back("matches");
    if (*line.frames != c.frames) line.differs.emplace_back("frames");
    if (c.hash != 0 && *line.hash != c.hash) line.differs.emplace_back("hash");
    line.verdict = line.differs.empty() ? "ok" : "mismatch";
    return line.differs.empty() ? kVerified : kRefused;
}

} // namespace

bool loadLayouts() {
    eng::TextureCache& textures = eng::TextureCache::shared();
    // Font pages and any picture asked for later come the same way, and
    // text is laid out without being drawn.
    textures.setLayoutOnly(true);
    // Both switches are set before anything is added, and both are still set on return; play()
    // turns the drawing of text back on itself.
    eng::Label::setRasterising(false);
    for (std::string_view atlas : catalogue::kAtlases) {
        const std::string base = std::string(catalogue::kAtlasDir) + std::string(atlas);
        if (!textures.addLayoutOnly(base + ".png") ||
            !eng::SpriteFrameCache::shared().addSpriteFramesWithFile(base + ".plist"))
            return false;
    }
    for (std::string_view texture : {catalogue::kBackground, catalogue::kLoadingBar}) {
        if (!textures.addLayoutOnly(std::string(texture))) return false;
    }
    return true;
}

int verifyBytes(const std::uint8_t* data, std::size_t size, std::ostream& out) {
    Line line;
    const replay::ReadResult read = replay::decode(data, size);
    if (!read.replay) {
        line.verdict = "unreadable";
        line.reason = std::string(replay::toString(read.error)) + ": " + read.detail;
        write(out, line);
        return kUnreadable;
    }
    // Filled in before the version check, so that a replay from another version is still reported
    // with its claim and device.
    line.claimed = read.replay->claim;
    line.device = read.replay->deviceId;
    if (read.replay->gameVersion != replaystate::gameVersion()) {
        line.verdict = "other_version";
        line.reason = "played under " + read.replay->gameVersion + ", this game is " + replaystate::gameVersion();
        write(out, line);
        return kUnreadable;
    }
    const int status = play(*read.replay, line);
    write(out, line);
    return status;
}

int verifyFile(const std::string& path, std::ostream& out) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes;
    if (in) {
        // One byte more than a replay may hold, so that a larger file is
        // told apart without reading it all.
        bytes.resize(replay::kMaxFileBytes + 1);
        in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Cut to what was really read: a file of 500 bytes leaves 500, a larger one than allowed
        // leaves the limit plus one for decode() to judge.
        bytes.resize(static_cast<std::size_t>(in.gcount()));
    }
    // A short read sets both the fail and the end-of-file bits and is the normal case; a file that
    // did not open has failed without reaching an end.
    if (!in && !in.eof()) {
        Line line;
        line.verdict = "unreadable";
        line.reason = "cannot read '" + path + "'";
        write(out, line);
        return kUnreadable;
    }
    return verifyBytes(bytes.data(), bytes.size(), out);
}

} // namespace verify
