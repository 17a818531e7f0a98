// The game's sounds, decoded from the shipped files as the game decodes them
// and mixed at the game's levels: the loudest moments it can produce stay
// below full scale, and the last seconds' warning is heard over the music.
#include "services/AssetCatalogue.h"
#include "services/AudioManager.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

const std::filesystem::path kAssets = MIRRAPEL_ASSET_DIR;
constexpr int kRate = 44100;
constexpr int kFullScale = 32767;
constexpr int kFrameSamples = kRate / 60; // one frame of the game's clock

// One channel of a sound at its mix level, as the mixer adds it: each
// sample times the channel volume (0 to 128, as the engine rounds the gain)
// over 128, truncated.
using Track = std::vector<int>;

struct Sound {
    Track channel[2];
};

class MixHeadroom : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0) << SDL_GetError();
        Mix_Init(MIX_INIT_MP3);
        // The device format the engine opens.
        ASSERT_EQ(Mix_OpenAudio(kRate, AUDIO_S16SYS, 2, 1024), 0) << Mix_GetError();
    }
    static void TearDownTestSuite() {
        sounds().clear();
        Mix_CloseAudio();
        Mix_Quit();
        SDL_Quit();
    }

    static std::map<std::string, Sound>& sounds() {
        static std::map<std::string, Sound> all;
        return all;
    }

    // The catalogue sound `path` at the level the game plays it.
    static const Sound& sound(std::string_view path) {
        auto it = sounds().find(std::string(path));
        if (it != sounds().end()) return it->second;
        Sound s;
        Mix_Chunk* chunk = Mix_LoadWAV((kAssets / path).c_str());
        EXPECT_NE(chunk, nullptr) << path << ": " << Mix_GetError();
        if (chunk) {
            const int volume =
                static_cast<int>(std::lround(std::clamp(AudioManager::mixLevel(path), 0.0f, 1.0f) * MIX_MAX_VOLUME));
            const auto* samples = reinterpret_cast<const Sint16*>(chunk->abuf);
            const std::size_t count = chunk->alen / sizeof(Sint16);
            for (std::size_t i = 0; i < count; ++i)
                s.channel[i % 2].push_back(samples[i] * volume / MIX_MAX_VOLUME);
            Mix_FreeChunk(chunk);
        }
        return sounds().emplace(std::string(path), std::move(s)).first->second;
    }
};

// Sounds that start together, each `at` a number of samples after the first.
struct Started {
    std::string_view path;
    int at = 0;
};

// The loudest a group that starts together reaches on `channel`, its sounds'
// magnitudes added: whatever their signs and the order the mixer adds them
// in, no partial sum gets further from zero.
int groupPeak(const std::vector<const Sound*>& sounds, const std::vector<int>& at, int channel) {
    std::size_t length = 0;
    for (std::size_t i = 0; i < sounds.size(); ++i)
        length = std::max(length, at[i] + sounds[i]->channel[channel].size());
    std::vector<int> sum(length, 0);
    for (std::size_t i = 0; i < sounds.size(); ++i) {
        const Track& t = sounds[i]->channel[channel];
        for (std::size_t j = 0; j < t.size(); ++j) sum[at[i] + j] += std::abs(t[j]);
    }
    return sum.empty() ? 0 : *std::max_element(sum.begin(), sum.end());
}

TEST_F(MixHeadroom, TheLoudestMomentsOfAGameStayBelowFullScale) {
    // Each moment is a list of groups. The sounds of a group start at fixed
    // distances from each other (the same frame, or the win dialog's 0.6 s
    // after the last match); groups are independent of each other, so each
    // is taken at its own loudest, as if their peaks met.
    struct Moment {
        const char* what;
        std::vector<std::vector<Started>> groups;
    };
    const int settle = 36 * kFrameSamples; // the win dialog opens 0.6 s after the last match
    std::vector<Moment> moments;
    for (std::string_view combo :
         {catalogue::kSoundCombo1, catalogue::kSoundCombo2, catalogue::kSoundCombo3, catalogue::kSoundCombo4}) {
        moments.push_back({"a match with its combo over the music, a touch and the warning",
                           {{{catalogue::kSoundLinkTrue}, {combo}},
                            {{catalogue::kMusic}},
                            {{catalogue::kSoundTouch}},
                            {{catalogue::kSoundTiming}}}});
        moments.push_back({"the last match ringing into the win fanfare (the music paused), the warning",
                           {{{catalogue::kSoundLinkTrue}, {combo}, {catalogue::kSoundWin, settle}},
                            {{catalogue::kSoundTiming}}}});
        moments.push_back(
            {"time running out during a match: the fail sting, the warning",
             {{{catalogue::kSoundLinkTrue}, {combo}}, {{catalogue::kSoundFail}}, {{catalogue::kSoundTiming}}}});
    }
    int loudest = 0;
    for (const Moment& m : moments) {
        for (int channel = 0; channel < 2; ++channel) {
            int total = 0;
            std::string parts;
            for (const auto& group : m.groups) {
                std::vector<const Sound*> members;
                std::vector<int> at;
                for (const Started& s : group) {
                    members.push_back(&sound(s.path));
                    at.push_back(s.at);
                    parts += std::string(parts.empty() ? "" : " + ") + std::string(s.path);
                }
                const int peak = groupPeak(members, at, channel);
                EXPECT_GT(peak, 0) << "a silent sound in " << parts;
                total += peak;
            }
            loudest = std::max(loudest, total);
            EXPECT_LE(total, kFullScale) << m.what << " (" << parts << "), channel " << channel;
        }
    }
    // Headroom, not silence: the loudest moment still uses most of the range.
    EXPECT_GT(loudest, kFullScale / 2);
}

// Root mean square of `t` between its first and last sample above a tenth of
// its peak, and how long that is.
struct Loudness {
    double rms = 0;
    double seconds = 0;
};

Loudness loudness(const Track& t) {
    int peak = 0;
    for (int s : t) peak = std::max(peak, std::abs(s));
    std::size_t first = t.size(), last = 0;
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (std::abs(t[i]) * 10 > peak) {
            first = std::min(first, i);
            last = i;
        }
    }
    if (first > last) return {};
    double energy = 0;
    for (std::size_t i = first; i <= last; ++i) energy += static_cast<double>(t[i]) * t[i];
    return {std::sqrt(energy / static_cast<double>(last - first + 1)),
            static_cast<double>(last - first + 1) / kRate};
}

TEST_F(MixHeadroom, TheWarningIsHeardOverTheMusicAndIsNoButtonClick) {
    const Loudness warning = loudness(sound(catalogue::kSoundTiming).channel[0]);
    const Loudness music = loudness(sound(catalogue::kMusic).channel[0]);
    const Loudness click = loudness(sound(catalogue::kSoundButton).channel[0]);
    ASSERT_GT(music.rms, 0);
    ASSERT_GT(click.rms, 0);
    // At least 6 dB above the music's average level while it sounds.
    EXPECT_GT(20 * std::log10(warning.rms / music.rms), 6.0) << "warning " << warning.rms << ", music " << music.rms;
    // A blip as short as a click is taken for one, or missed.
    EXPECT_GT(warning.seconds, 3 * click.seconds)
        << "warning " << warning.seconds << " s, click " << click.seconds << " s";
    // It sounds every second, and must be over before the next.
    EXPECT_LT(warning.seconds, 0.5);
}

} // namespace
