#include "engine/platform/Audio.h"

#include "engine/core/Current.h"
#include "engine/core/Log.h"
#include "engine/platform/AudioPitch.h"
#include "engine/core/Files.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <memory>
#include <set>

namespace eng {
namespace {

constexpr const char* kTag = "audio";
constexpr int kChannels = 32;
constexpr int kRate = 44100;

struct ChunkDeleter {
    void operator()(Mix_Chunk* c) const { Mix_FreeChunk(c); }
};
struct MusicDeleter {
    void operator()(Mix_Music* m) const { Mix_FreeMusic(m); }
};
using ChunkPtr = std::unique_ptr<Mix_Chunk, ChunkDeleter>;
using MusicPtr = std::unique_ptr<Mix_Music, MusicDeleter>;

/// A pass of a looping track that the decoder ends before this many seconds
/// would only stutter; after kFutileRestarts such restarts in a row the track
/// is left stopped.
constexpr double kShortestPass = 0.25;
constexpr int kFutileRestarts = 3;

/// The decoder to try when the first bytes of a track say nothing.
Mix_MusicType typeByName(const std::string& path) {
    const auto dot = path.rfind('.');
    std::string ext = dot == std::string::npos ? std::string() : path.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (ext == "mp3") return MUS_MP3;
    if (ext == "ogg") return MUS_OGG;
    if (ext == "wav") return MUS_WAV;
    if (ext == "flac") return MUS_FLAC;
    if (ext == "opus") return MUS_OPUS;
    return MUS_NONE;
}

/// A pitched copy of an effect: the chunk plays samples the copy owns.
struct PitchedChunk {
    std::vector<std::int16_t> samples;
    ChunkPtr chunk;
};

// The sound library SDL loads for ALSA writes every failed probe of a
// missing card to standard error, eight lines before our one. Its messages
// go to --verbose instead: the same library, loaded first, with a handler
// of ours, stays loaded for the process (SDL's own load shares it).
extern "C" void alsaMessage(const char* file, int line, const char* function, int err, const char* format, ...) {
    if (!log::isVerbose()) return;
    char text[512];
    std::va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    log::verbose(kTag, std::string("ALSA: ") + (function ? function : "") + ": " + text +
                           (err != 0 ? " (" + std::to_string(err) + ")" : std::string()) + " at " +
                           (file ? file : "?") + ":" + std::to_string(line));
}

void quietAlsa() {
    static void* library = nullptr;
    if (library) return;
    library = SDL_LoadObject("libasound.so.2");
    if (!library) {
        SDL_ClearError(); // no ALSA: nothing to quieten
        return;
    }
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    auto* set = reinterpret_cast<SetHandler>(SDL_LoadFunction(library, "snd_lib_error_set_handler"));
    if (set) set(&alsaMessage);
}

bool openDevice() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    if (Mix_OpenAudio(kRate, AUDIO_S16SYS, 2, 1024) != 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    return true;
}

} // namespace

struct Audio::Impl {
    bool opened = false;
    bool silent = false;
    std::map<std::string, ChunkPtr> chunks;
    std::map<std::pair<std::string, int>, PitchedChunk> pitched;
    std::map<std::string, MusicPtr> musics;
    std::set<std::string> reportedMissing;
    // What each channel plays now: an id is the channel plus the generation
    // of the start, so a stale id never reaches a reused channel.
    std::uint32_t generation[kChannels] = {};
    std::uint32_t nextGeneration = 1;
    MusicState music = MusicState::Stopped;
    Mix_Music* current = nullptr;
    std::string track;
    bool looping = false;
    int futileRestarts = 0;     // restarts in a row that got nowhere
    bool restartLogged = false; // once per start of a track

    void reportMissing(const std::string& path, const char* what) {
        if (reportedMissing.insert(path).second) {
            log::error(kTag, std::string("cannot load ") + what + " " + path + ": " + Mix_GetError());
        }
    }

    Mix_Chunk* chunk(const std::string& path) {
        if (auto it = chunks.find(path); it != chunks.end()) return it->second.get();
        if (!opened) return nullptr;
        const std::string full = files::assetPath(path);
        ChunkPtr loaded(full.empty() ? nullptr : Mix_LoadWAV(full.c_str()));
        if (!loaded) {
            reportMissing(path, "sound");
            return nullptr;
        }
        return chunks.emplace(path, std::move(loaded)).first->second.get();
    }

    Mix_Chunk* chunkAtPitch(const std::string& path, float pitch) {
        Mix_Chunk* base = chunk(path);
        if (!base) return nullptr;
        // Pitch is quantised to hundredths so a handful of copies serve
        // every call; 1.0 is the chunk itself.
        const int key = static_cast<int>(std::lround(std::clamp(pitch, 0.25f, 4.0f) * 100.0f));
        if (key == 100) return base;
        int rate = 0;
        int channels = 0;
        Uint16 format = 0;
        // Chunks are held in the device's format; only 16-bit is resampled.
        if (Mix_QuerySpec(&rate, &format, &channels) == 0 || format != AUDIO_S16SYS) return base;
        auto it = pitched.find({path, key});
        if (it == pitched.end()) {
            PitchedChunk copy;
            const auto* in = reinterpret_cast<const std::int16_t*>(base->abuf);
            const std::size_t frames = base->alen / (static_cast<std::size_t>(channels) * sizeof(std::int16_t));
            copy.samples = audio_pitch::resample(in, frames, channels, static_cast<float>(key) / 100.0f);
            copy.chunk.reset(Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(copy.samples.data()),
                                               static_cast<Uint32>(copy.samples.size() * sizeof(std::int16_t))));
            if (!copy.chunk) return base;
            it = pitched.emplace(std::make_pair(path, key), std::move(copy)).first;
        }
        return it->second.chunk.get();
    }

    Mix_Music* musicFor(const std::string& path) {
        if (auto it = musics.find(path); it != musics.end()) return it->second.get();
        if (!opened) return nullptr;
        const std::string full = files::assetPath(path);
        // Streamed from the file, which stays open while the track is kept:
        // a file replaced or removed meanwhile (the asset pipeline renames
        // a new one into place, a package upgrade does the same) plays on
        // from the old one. Holding the whole file in memory instead cost
        // its size for as long as the game ran, 0.56 MB for the game's track.
        const auto open = [&full] { return full.empty() ? nullptr : SDL_RWFromFile(full.c_str(), "rb"); };
        // The content decides the decoder; the name is only a fallback for
        // streams whose first bytes say nothing.
        MusicPtr loaded;
        if (SDL_RWops* rw = open()) loaded.reset(Mix_LoadMUS_RW(rw, 1));
        if (!loaded && typeByName(path) != MUS_NONE) {
            if (SDL_RWops* rw = open()) loaded.reset(Mix_LoadMUSType_RW(rw, typeByName(path), 1));
        }
        if (!loaded) {
            if (full.empty()) SDL_SetError("the path leaves the assets");
            reportMissing(path, "music");
            return nullptr;
        }
        return musics.emplace(path, std::move(loaded)).first->second.get();
    }

    /// The channel an id names, or -1 when that start is over or replaced.
    [[nodiscard]] int channelOf(std::uint32_t id) const {
        if (id == 0) return -1;
        const int channel = static_cast<int>(id % kChannels);
        return generation[channel] == id / kChannels ? channel : -1;
    }
};

Audio& Audio::shared() { return Current<Audio>::require("the audio device"); }

Audio::Audio() : impl_(std::make_unique<Impl>()) {}

Audio::~Audio() { shutdown(); }

bool Audio::init(bool silent) {
    Impl& s = *impl_;
    if (s.opened && (s.silent || !silent)) return true;
    if (s.opened) shutdown();
    if (silent) {
        // The hint must beat an SDL_AUDIODRIVER already in the environment.
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    }
    if (!silent) quietAlsa();
    bool ok = openDevice();
    if (!ok && !silent) {
        log::error(kTag, std::string("no sound device (") + Mix_GetError() + "); playing silently");
        // Setting SDL_AUDIODRIVER now would be too late: SDL has read it.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
        silent = true;
        ok = openDevice();
    }
    if (!ok) {
        log::error(kTag, std::string("cannot open even the silent device: ") + Mix_GetError());
        return false;
    }
    Mix_Init(MIX_INIT_MP3);
    Mix_AllocateChannels(kChannels);
    s.opened = true;
    s.silent = silent;
    return true;
}

void Audio::shutdown() {
    Impl& s = *impl_;
    if (!s.opened) return;
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    s.chunks.clear();
    s.pitched.clear();
    s.musics.clear();
    s.current = nullptr;
    s.music = MusicState::Stopped;
    s.track.clear();
    std::fill(std::begin(s.generation), std::end(s.generation), 0u);
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    s.opened = false;
}

void Audio::preloadEffect(const std::string& path) {
    if (impl_->opened) impl_->chunk(path);
}

void Audio::unloadEffect(const std::string& path) {
    Impl& s = *impl_;
    auto it = s.chunks.find(path);
    if (it == s.chunks.end()) return;
    // A channel still playing the chunk must let go of it first.
    for (int ch = 0; ch < kChannels; ++ch) {
        Mix_Chunk* playing = Mix_GetChunk(ch);
        if (!playing) continue;
        bool ours = playing == it->second.get();
        for (const auto& [key, copy] : s.pitched)
            ours = ours || (key.first == path && playing == copy.chunk.get());
        if (ours) Mix_HaltChannel(ch);
    }
    std::erase_if(s.pitched, [&](const auto& entry) { return entry.first.first == path; });
    s.chunks.erase(it);
}

std::uint32_t Audio::playEffect(const std::string& path, bool loop, float pitch, float pan, float gain) {
    Impl& s = *impl_;
    // No device, no decoding: a game run without sound (a replay's check)
    // must not pay for the files.
    if (!s.opened) return 0;
    Mix_Chunk* c = s.chunkAtPitch(path, pitch);
    if (!c) return 0;
    int channel = Mix_PlayChannel(-1, c, loop ? -1 : 0);
    if (channel < 0) {
        // Every channel busy: the newest sound matters more to the player
        // than the tail of the oldest, so that one gives way.
        const int oldest = Mix_GroupOldest(-1);
        if (oldest >= 0) {
            Mix_HaltChannel(oldest);
            channel = Mix_PlayChannel(oldest, c, loop ? -1 : 0);
        }
    }
    if (channel < 0 || channel >= kChannels) {
        log::verbose(kTag, "no free channel for " + path);
        return 0;
    }
    Mix_Volume(channel, static_cast<int>(std::lround(std::clamp(gain, 0.0f, 1.0f) * MIX_MAX_VOLUME)));
    const float p = std::clamp(pan, -1.0f, 1.0f);
    const auto left = static_cast<Uint8>(std::lround(255.0f * std::min(1.0f, 1.0f - p)));
    const auto right = static_cast<Uint8>(std::lround(255.0f * std::min(1.0f, 1.0f + p)));
    Mix_SetPanning(channel, left, right); // 255/255 removes the effect again
    s.generation[channel] = s.nextGeneration++;
    if (recording_) played_.push_back(path);
    return s.generation[channel] * kChannels + static_cast<std::uint32_t>(channel);
}

void Audio::pauseEffect(std::uint32_t id) {
    if (const int ch = impl_->channelOf(id); ch >= 0) Mix_Pause(ch);
}

void Audio::stopEffect(std::uint32_t id) {
    if (const int ch = impl_->channelOf(id); ch >= 0) Mix_HaltChannel(ch);
}

void Audio::stopAllEffects() {
    if (impl_->opened) Mix_HaltChannel(-1);
}

void Audio::preloadMusic(const std::string& path) {
    if (impl_->opened) impl_->musicFor(path);
}

void Audio::playMusic(const std::string& path, bool loop) {
    Impl& s = *impl_;
    s.track = path;
    if (!s.opened) {
        s.music = MusicState::Stopped;
        return;
    }
    Mix_Music* m = s.musicFor(path);
    if (!m || Mix_PlayMusic(m, loop ? -1 : 1) != 0) {
        if (m) log::error(kTag, "cannot play " + path + ": " + Mix_GetError());
        s.current = nullptr;
        s.music = MusicState::Stopped;
        return;
    }
    s.current = m;
    s.music = MusicState::Playing;
    s.looping = loop;
    s.futileRestarts = 0;
    s.restartLogged = false;
}

void Audio::setMusicVolume(float volume) {
    if (impl_->opened)
        Mix_VolumeMusic(static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME)));
}

void Audio::pauseMusic() {
    Impl& s = *impl_;
    if (musicState() != MusicState::Playing) return;
    Mix_PauseMusic();
    s.music = MusicState::Paused;
}

void Audio::stopMusic() {
    Impl& s = *impl_;
    if (s.opened) Mix_HaltMusic();
    s.music = MusicState::Stopped;
}

void Audio::resumeMusic() {
    Impl& s = *impl_;
    if (s.music != MusicState::Paused) return;
    Mix_ResumeMusic();
    s.music = MusicState::Playing;
}

MusicState Audio::musicState() const {
    const Impl& s = *impl_;
    // A track played without looping ends by itself. A looping one that the
    // decoder dropped is still meant to play: update() starts it again.
    if (s.music == MusicState::Playing && s.opened && !s.looping && !Mix_PlayingMusic())
        return MusicState::Stopped;
    return s.music;
}

void Audio::update() {
    Impl& s = *impl_;
    if (!s.opened || s.music != MusicState::Playing || !s.looping || !s.current || Mix_PlayingMusic()) return;
    // A looping track never ends by itself, yet the decoder gives up on one
    // when it meets data it cannot read; left alone, the music would be gone
    // for the rest of the session. Where the decoder got to tells a track
    // that broke down after a while (worth another round) from one that
    // cannot start at all (not worth retrying forever).
    const double reached = Mix_GetMusicPosition(s.current);
    s.futileRestarts = reached >= kShortestPass ? 0 : s.futileRestarts + 1;
    if (s.futileRestarts > kFutileRestarts) {
        log::error(kTag, "music " + s.track + " keeps ending as it starts; leaving it stopped");
        s.music = MusicState::Stopped;
        return;
    }
    if (!s.restartLogged) {
        char where[32];
        std::snprintf(where, sizeof where, "%.1f", std::max(reached, 0.0));
        log::error(kTag,
                   "music " + s.track + " ended by itself after " + where + " s of the track; starting it again");
        s.restartLogged = true;
    }
    if (Mix_PlayMusic(s.current, -1) != 0) {
        log::error(kTag, "cannot start " + s.track + " again: " + Mix_GetError());
        s.music = MusicState::Stopped;
    }
}

const std::string& Audio::musicTrack() const { return impl_->track; }

std::vector<std::string> Audio::takePlayed() {
    std::vector<std::string> out;
    out.swap(played_);
    return out;
}

} // namespace eng
