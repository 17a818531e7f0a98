#include "services/AudioManager.h"

#include "engine/core/Log.h"
#include "engine/platform/Audio.h"
#include "engine/platform/Settings.h"
#include "services/AssetCatalogue.h"

namespace {
// The switches' stored keys (the same as the stored-state table's; services
// sit below state and do not include it).
constexpr const char* kSoundKey = "sound";
constexpr const char* kMusicKey = "music";

struct MixLevel {
    std::string_view path;
    float level;
};

// Every sound file peaks near full scale and the mixer adds the sounds that
// play at once, clipping the sum. The loudest moment of play is the music
// under a match, its combo, a touch of the same frame and the last seconds'
// warning; at these levels even their peaks together stay below full scale
// (tests/assets checks the sum on the real files). The music sits below the
// effects; the warning peaks as high as the music, and being a steady beep it
// is then well above the music's average level.
constexpr MixLevel kMixLevels[] = {
    {catalogue::kMusic, 0.22f},      {catalogue::kSoundLinkTrue, 0.3f}, {catalogue::kSoundCombo1, 0.3f},
    {catalogue::kSoundCombo2, 0.3f}, {catalogue::kSoundCombo3, 0.3f},   {catalogue::kSoundCombo4, 0.3f},
    {catalogue::kSoundTouch, 0.25f}, {catalogue::kSoundTiming, 0.22f},  {catalogue::kSoundLinkFalse, 0.3f},
    {catalogue::kSoundButton, 0.4f}, {catalogue::kSoundWin, 0.5f},      {catalogue::kSoundFail, 0.5f},
};

void storeSwitch(const char* key, bool on) {
    const eng::WriteResult result = eng::Settings::shared().setBool(key, on);
    if (result != eng::WriteResult::Stored) {
        eng::log::error("audio",
                        std::string("the ") + key + " switch was not stored (" + eng::toString(result) + ")");
    }
}
} // namespace

float AudioManager::mixLevel(std::string_view path) {
    for (const MixLevel& m : kMixLevels) {
        if (m.path == path) return m.level;
    }
    return 1.0f;
}

bool AudioManager::SOUND_ENABLE = false;
bool AudioManager::MUSIC_ENABLE = false;

void AudioManager::loadSwitches() {
    const eng::Settings& store = eng::Settings::shared();
    SOUND_ENABLE = store.getBool(kSoundKey, true);
    MUSIC_ENABLE = store.getBool(kMusicKey, true);
}

std::uint32_t AudioManager::playSound(const std::string& path, float volume, bool loop) {
    if (!SOUND_ENABLE) return 0;
    return eng::Audio::shared().playEffect(path, loop, 1.0f, 0.0f, volume * mixLevel(path));
}

void AudioManager::playMusic(const std::string& path, float volume, bool loop) {
    if (!MUSIC_ENABLE) return;
    eng::Audio::shared().playMusic(path, loop);
    eng::Audio::shared().setMusicVolume(volume * mixLevel(path));
}

void AudioManager::pauseSound(std::uint32_t id, bool stop) {
    if (stop) eng::Audio::shared().stopEffect(id);
    else eng::Audio::shared().pauseEffect(id);
}

void AudioManager::stopAllSound() { eng::Audio::shared().stopAllEffects(); }

void AudioManager::pauseMusic(bool stop) {
    if (stop) eng::Audio::shared().stopMusic();
    else eng::Audio::shared().pauseMusic();
}

void AudioManager::resumeMusic() {
    if (!MUSIC_ENABLE) return;
    eng::Audio::shared().resumeMusic();
}

void AudioManager::toggleSound() {
    // The click goes through the old value: switching effects on is silent,
    // switching them off still clicks.
    playSound(std::string(catalogue::kSoundButton), 1.0f, false);
    SOUND_ENABLE = !SOUND_ENABLE;
    storeSwitch(kSoundKey, SOUND_ENABLE);
}

void AudioManager::toggleMusic() {
    playSound(std::string(catalogue::kSoundButton), 1.0f, false);
    MUSIC_ENABLE = !MUSIC_ENABLE;
    storeSwitch(kMusicKey, MUSIC_ENABLE);
    // Back on means a fresh start of the track, never a resume.
    if (MUSIC_ENABLE) playMusic(std::string(catalogue::kMusic), 1.0f, true);
    else pauseMusic(false);
}

void AudioManager::reset() {
    SOUND_ENABLE = false;
    MUSIC_ENABLE = false;
}
