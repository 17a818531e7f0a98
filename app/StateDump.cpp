/*
 * Takes a snapshot of the game as one JSON document, gathered from the global game data, the
 * shared engine objects and the running scene. The nested values are built with the document's own
 * allocator, so they live as long as the document and must not be used after it. Looking is
 * separate from consuming: only on request are the recorded sounds, host calls and links emptied,
 * after they have been copied. Script conditions address the result by dotted paths, so the member
 * names and the nesting are an interface.
 */
#include "app/StateDump.h"

#include "engine/director/Director.h"
#include "engine/core/Scene.h"
#include "engine/platform/Application.h"
#include "engine/platform/Audio.h"
#include "engine/platform/Gamepads.h"
#include "engine/platform/LinkOpener.h"
#include "frontend/MenuDump.h"
#include "frontend/SceneLoading.h"
#include "frontend/SceneMenu.h"
#include "play/PlayDump.h"
#include "play/ScenePlay.h"
#include "services/AudioManager.h"
#include "services/DesktopHelp.h"
#include "services/DesktopHost.h"
#include "state/DataHolder.h"

namespace {

using Alloc = rapidjson::Document::AllocatorType;

// Length of the valid UTF-8 sequence starting at s[i], or 0.
std::size_t utf8SequenceLength(const std::string& s, std::size_t i) {
    // char may be signed, and a byte such as 0xC3 would then be negative and pass for ASCII below.
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = byte(i);
    std::size_t n = 0;
    std::uint32_t min = 0;
    if (c < 0x80) return 1;
    // The lead byte gives the length n, and min is the smallest code point that needs that many
    // bytes; C0 80 decodes to 0, below 0x80, and is refused as overlong.
    if ((c & 0xE0) == 0xC0) {
        n = 2;
        min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        n = 3;
        min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        n = 4;
        min = 0x10000;
    } else return 0;
    if (i + n > s.size()) return 0;
    // Keeps the payload bits of the lead byte: the mask is 1F, 0F or 07 for 2, 3 or 4 bytes. C3 A9
    // starts with 3 and becomes 3 * 64 + 41 = 233, which is U+00E9.
    std::uint32_t cp = c & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not valid.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

// A script reaches these as 'data.score' and the like, so renaming a member breaks the conditions
// that use it.
rapidjson::Value dumpData(Alloc& a) {
    rapidjson::Value d(rapidjson::kObjectType);
    d.AddMember("level", DataHolder::level, a);
    d.AddMember("score", DataHolder::score, a);
    d.AddMember("highscore", DataHolder::highscore, a);
    d.AddMember("lastscore", DataHolder::lastscore, a);
    d.AddMember("change", DataHolder::change, a);
    d.AddMember("moveType", DataHolder::moveType, a);
    d.AddMember("time", DataHolder::time, a);
    d.AddMember("rank", DataHolder::rank, a);
    d.AddMember("rate", DataHolder::rate, a);
    d.AddMember("conti", DataHolder::conti, a);
    d.AddMember("win", DataHolder::win, a);
    d.AddMember("hasGift", DataHolder::hasGift, a);
    d.AddMember("inform", jsonText(DataHolder::inform, a), a);
    d.AddMember("gift_url", jsonText(DataHolder::gift_url, a), a);
    d.AddMember("save_str", jsonText(DataHolder::save_str, a), a);
    d.AddMember("save_bool", jsonText(DataHolder::save_bool, a), a);
    return d;
}

const char* musicStateName(eng::MusicState s) {
    switch (s) {
    case eng::MusicState::Playing: return "playing";
    case eng::MusicState::Paused: return "paused";
    case eng::MusicState::Stopped: break;
    }
    return "stopped";
}

rapidjson::Value dumpAudio(Alloc& a) {
    const eng::Audio& audio = eng::Audio::shared();
    rapidjson::Value d(rapidjson::kObjectType);
    d.AddMember("sound", AudioManager::SOUND_ENABLE, a);
    d.AddMember("music", AudioManager::MUSIC_ENABLE, a);
    rapidjson::Value played(rapidjson::kArrayType);
    for (const std::string& path : audio.playedSinceTake()) played.PushBack(jsonText(path, a), a);
    d.AddMember("played", played, a);
    // StringRef stores the pointer without copying, which works because the names are literals.
    d.AddMember("music_state", rapidjson::StringRef(musicStateName(audio.musicState())), a);
    // No track is written as null rather than as an empty text.
    if (audio.musicTrack().empty()) {
        d.AddMember("music_track", rapidjson::Value(), a);
    } else {
        d.AddMember("music_track", jsonText(audio.musicTrack(), a), a);
    }
    return d;
}

rapidjson::Value dumpHost(Alloc& a) {
    rapidjson::Value list(rapidjson::kArrayType);
    for (const host::Call& call : host::callsSinceTake()) {
        rapidjson::Value entry(rapidjson::kObjectType);
        entry.AddMember("method", jsonText(call.method, a), a);
        rapidjson::Document args(&a);
        args.Parse(call.argsJson.c_str(), call.argsJson.size());
        // Arguments that are not valid JSON, or not an array, are shown as an empty list, so
        // 'args' is an array in every entry.
        if (args.HasParseError() || !args.IsArray()) args.SetArray();
        entry.AddMember("args", rapidjson::Value(args, a), a);
        list.PushBack(entry, a);
    }
    return list;
}

rapidjson::Value dumpLinks(Alloc& a) {
    rapidjson::Value list(rapidjson::kArrayType);
    for (const std::string& url : eng::links::openedSinceTake()) list.PushBack(jsonText(url, a), a);
    return list;
}

} // namespace

rapidjson::Value jsonText(const std::string& text, Alloc& alloc) {
    std::string clean;
    clean.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = utf8SequenceLength(text, i);
        if (n > 0) {
            clean.append(text, i, n);
            i += n;
        } else {
            // The byte as the Latin-1 character of the same value.
            const auto b = static_cast<unsigned char>(text[i]);
            // A lone 0xE9 becomes C3 A9, since 0xE9 >> 6 is 3 and its low six bits are 29 hex.
            // Only bytes from 0x80 up get here, so two bytes are enough.
            clean.push_back(static_cast<char>(0xC0 | (b >> 6)));
            clean.push_back(static_cast<char>(0x80 | (b & 0x3F)));
            ++i;
        }
    }
    rapidjson::Value v;
    // The length is passed so that a zero byte inside the text does not cut it short; the
    // allocator makes a copy, as clean is local.
    v.SetString(clean.c_str(), static_cast<rapidjson::SizeType>(clean.size()), alloc);
    return v;
}

std::string runningSceneName() {
    eng::Scene* scene = eng::Director::shared().runningScene();
    if (!scene) return "none";
    if (ScenePlay::fromScene(scene)) return "play";
    if (SceneMenu::fromScene(scene)) return "menu";
    if (SceneLoading::fromScene(scene)) return "loading";
    return "other";
}

rapidjson::Document buildStateDump(bool consume) {
    rapidjson::Document doc(rapidjson::kObjectType);
    Alloc& a = doc.GetAllocator();
    eng::Director& director = eng::Director::shared();
    eng::Scene* scene = director.runningScene();

    doc.AddMember("frame", static_cast<std::uint64_t>(director.frameCount()), a);
    doc.AddMember("scene", jsonText(runningSceneName(), a), a);
    doc.AddMember("data", dumpData(a), a);
    doc.AddMember("audio", dumpAudio(a), a);
    doc.AddMember("host", dumpHost(a), a);
    doc.AddMember("links", dumpLinks(a), a);
    doc.AddMember("help", host::help::isShown(), a);
    doc.AddMember("help_page", host::help::page(), a);
    const eng::Application* app = eng::Application::current();
    doc.AddMember("pad", app && app->gamepads().connected() > 0, a);

    const SceneMenu* menu = scene ? SceneMenu::fromScene(scene) : nullptr;
    // Written as null when another scene runs, so the member is there in every dump and a path
    // below it resolves to null.
    doc.AddMember("menu", menu ? dumpMenu(*menu, a) : rapidjson::Value(), a);
    const ScenePlay* play = scene ? ScenePlay::fromScene(scene) : nullptr;
    doc.AddMember("play", play ? dumpPlay(*play, a) : rapidjson::Value(), a);

    // Comes last because the lists above are read from the same records; emptying them earlier
    // would lose the calls from this dump.
    if (consume) {
        eng::Audio::shared().takePlayed();
        host::takeCalls();
        eng::links::takeOpened();
    }
    return doc;
}
