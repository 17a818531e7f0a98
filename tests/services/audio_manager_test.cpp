/*
 * Checks how the sound and music switches decide what is heard, how toggling them clicks, stores
 * and restarts music, and what volume reaches the mixer. The fixture copies small sounds under the
 * expected names into the test's data folder and points the asset root there. The tests act
 * through AudioManager and read the result from the shared engine, the settings or SDL_mixer
 * itself. Switches, engine and settings are shared state, so a test sets the switches it relies on
 * first and drains the list of played files before reading it.
 */
#include "services/AudioManager.h"

#include "engine/platform/Audio.h"
#include "engine/core/Files.h"
#include "engine/platform/Settings.h"
#include "support/GameEnvironment.h"

#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>

namespace {

const std::string kButton = "raw/so-button.mp3";
const std::string kMusic = "raw/mu-common.mp3";
const std::string kOther = "raw/other.mp3";
const std::string kTouch = "raw/so-touch.mp3";

std::string data(const std::string& relative) { return std::string(MIRRAPEL_TEST_DATA_DIR) + "/" + relative; }

/// The catalogue's sound names over an asset root of fixture sounds, so the
/// tests hear every start whatever the real assets hold.
class AudioManagerTest : public GameTest {
protected:
    // The base set-up runs first, and the current root is saved before it is replaced, or TearDown
    // would have nothing to restore.
    void SetUp() override {
        GameTest::SetUp();
        savedRoot_ = eng::files::assetRoot();
        const std::string root = GameEnvironment::dataDir() + "/assets";
        std::filesystem::create_directories(root + "/raw");
        // copy_file reports an error when the target exists, so the data folder must not hold
        // these names yet.
        std::filesystem::copy_file(data("sounds/beep.wav"), root + "/" + kButton);
        std::filesystem::copy_file(data("sounds/beep.wav"), root + "/" + kTouch);
        std::filesystem::copy_file(data("sounds/hum.wav"), root + "/" + kMusic);
        std::filesystem::copy_file(data("sounds/hum.wav"), root + "/" + kOther);
        eng::files::setAssetRoot(root);
        audio().takePlayed();
    }
    void TearDown() override {
        // The root is put back before the base class tears down, in the reverse order of SetUp.
        eng::files::setAssetRoot(savedRoot_);
        GameTest::TearDown();
    }
    static eng::Audio& audio() { return eng::Audio::shared(); }
    static eng::Settings& store() { return eng::Settings::shared(); }

    std::string savedRoot_;
};

TEST_F(AudioManagerTest, TheSwitchesGateEveryStart) {
    struct Case {
        bool sound, music;
    };
    for (const Case c : std::vector<Case>{{false, false}, {true, false}, {false, true}, {true, true}}) {
        SCOPED_TRACE(std::string("sound ") + (c.sound ? "on" : "off") + ", music " + (c.music ? "on" : "off"));
        // Silence and an empty list are the starting point of each case, so that Stopped below
        // means playMusic started nothing.
        audio().stopMusic();
        audio().takePlayed();
        AudioManager::SOUND_ENABLE = c.sound;
        AudioManager::MUSIC_ENABLE = c.music;

        // An id of 0 stands for a sound that was not started.
        const std::uint32_t id = AudioManager::playSound(kTouch, 1.0f, false);
        EXPECT_EQ(id != 0, c.sound);
        EXPECT_EQ(audio().takePlayed(), c.sound ? std::vector<std::string>{kTouch} : std::vector<std::string>{});

        AudioManager::playMusic(kMusic, 1.0f, true);
        EXPECT_EQ(audio().musicState(), c.music ? eng::MusicState::Playing : eng::MusicState::Stopped);

        // Pausing is never gated; resuming is.
        AudioManager::MUSIC_ENABLE = true;
        // The switch is on just for this start, so that the cases with music off also have a
        // playing track to pause.
        AudioManager::playMusic(kMusic, 1.0f, true);
        AudioManager::MUSIC_ENABLE = c.music;
        AudioManager::pauseMusic(false);
        EXPECT_EQ(audio().musicState(), eng::MusicState::Paused);
        AudioManager::resumeMusic();
        EXPECT_EQ(audio().musicState(), c.music ? eng::MusicState::Playing : eng::MusicState::Paused);
        // With true the music is stopped for good instead of paused.
        AudioManager::pauseMusic(true);
        EXPECT_EQ(audio().musicState(), eng::MusicState::Stopped);
    }
}

// The click is judged by the sound switch as it was before the toggle: turning sound off still
// clicks, turning it on is silent. Toggling sound leaves the music alone, while toggling music on
// starts the common track from new instead of resuming the paused one.
TEST_F(AudioManagerTest, SwitchTogglesClickWithTheOldValueThenFlipAndStore) {
    struct Case {
        const char* what;
        bool sound, music; // before
        std::function<void()> toggle;
        bool clicks;
        bool soundAfter, musicAfter;
        eng::MusicState state;
        const char* track;
    };
    const std::vector<Case> cases = {
        {"sound off: still clicks", true, true, AudioManager::toggleSound, true, false, true,
         eng::MusicState::Playing, "raw/other.mp3"},
        {"sound on: silent", false, true, AudioManager::toggleSound, false, true, true, eng::MusicState::Playing,
         "raw/other.mp3"},
        {"music off: pauses", true, true, AudioManager::toggleMusic, true, true, false, eng::MusicState::Paused,
         "raw/other.mp3"},
        {"music on: a fresh start of the common track", true, false, AudioManager::toggleMusic, true, true, true,
         eng::MusicState::Playing, "raw/mu-common.mp3"},
        {"music on with sound off: no click", false, false, AudioManager::toggleMusic, false, false, true,
         eng::MusicState::Playing, "raw/mu-common.mp3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Another track plays (or is paused, with music off): a resume would
        // bring it back, a fresh start plays the common one.
        AudioManager::MUSIC_ENABLE = true;
        // Starting needs the music switch on, so the track is started first and the switches of
        // the case are set afterwards.
        AudioManager::playMusic(kOther, 1.0f, true);
        if (!c.music) AudioManager::pauseMusic(false);
        AudioManager::SOUND_ENABLE = c.sound;
        AudioManager::MUSIC_ENABLE = c.music;
        // Drops what the preparation recorded, so that the list below holds the click alone.
        audio().takePlayed();

        c.toggle();
        EXPECT_EQ(audio().takePlayed(), c.clicks ? std::vector<std::string>{kButton} : std::vector<std::string>{});
        EXPECT_EQ(AudioManager::SOUND_ENABLE, c.soundAfter);
        EXPECT_EQ(AudioManager::MUSIC_ENABLE, c.musicAfter);
        // Only the toggled switch is stored, under its own key.
        const bool soundToggle = c.sound != c.soundAfter;
        const char* key = soundToggle ? "sound" : "music";
        const bool value = soundToggle ? c.soundAfter : c.musicAfter;
        // The fallback is the opposite of the expected value, so a key that was never stored fails
        // the check.
        EXPECT_EQ(store().getBool(key, !value), value);
        EXPECT_EQ(audio().musicState(), c.state);
        EXPECT_EQ(audio().musicTrack(), c.track);
    }
}

TEST_F(AudioManagerTest, EffectsCanBePausedStoppedAndStoppedAll) {
    AudioManager::SOUND_ENABLE = true;
    // The longer music file is played here as a looping effect, so it is still running when it is
    // paused and stopped.
    const std::uint32_t id = AudioManager::playSound(kMusic, 1.0f, true);
    ASSERT_NE(id, 0u);
    AudioManager::SOUND_ENABLE = false;
    // Not gated: these reach the engine whatever the switch says.
    AudioManager::pauseSound(id, false);
    AudioManager::pauseSound(id, true);
    AudioManager::stopAllSound();
    AudioManager::SOUND_ENABLE = true;
    EXPECT_NE(AudioManager::playSound(kMusic, 1.0f, false), id);
}

TEST_F(AudioManagerTest, SoundsReachTheMixerAtTheCallersVolumeTimesTheirMixLevel) {
    // These levels must differ from 1 and from each other, or a forgotten or mixed-up factor would
    // not show in the volumes below.
    ASSERT_LT(AudioManager::mixLevel(kTouch), 1.0f) << "the touch has headroom";
    ASSERT_LT(AudioManager::mixLevel(kMusic), AudioManager::mixLevel(kTouch)) << "the music sits below the effects";
    EXPECT_EQ(AudioManager::mixLevel(kOther), 1.0f);
    // Turns a gain into SDL_mixer's integer scale, where MIX_MAX_VOLUME is 128, so a gain of 0.5
    // gives 64.
    auto mixerVolume = [](float gain) { return static_cast<int>(std::lround(gain * MIX_MAX_VOLUME)); };
    AudioManager::SOUND_ENABLE = true;
    AudioManager::MUSIC_ENABLE = true;
    AudioManager::stopAllSound();
    for (const float volume : {1.0f, 0.5f}) {
        SCOPED_TRACE(volume);
        // Looping, so it still plays when its channel is read.
        ASSERT_NE(AudioManager::playSound(kTouch, volume, true), 0u);
        std::vector<int> playing;
        // Passing -1 asks SDL_mixer for the channel count, and below for a volume, without
        // changing either.
        for (int channel = 0; channel < Mix_AllocateChannels(-1); ++channel) {
            if (Mix_Playing(channel)) playing.push_back(Mix_Volume(channel, -1));
        }
        // Comparing the whole list also proves that exactly one channel is playing, which is why
        // effects are stopped before and after each pass.
        EXPECT_EQ(playing, std::vector<int>{mixerVolume(volume * AudioManager::mixLevel(kTouch))});
        AudioManager::stopAllSound();

        AudioManager::playMusic(kMusic, volume, true);
        EXPECT_EQ(Mix_VolumeMusic(-1), mixerVolume(volume * AudioManager::mixLevel(kMusic)));
    }
    AudioManager::pauseMusic(true);
}

TEST_F(AudioManagerTest, ResetGoesBackToSilence) {
    AudioManager::SOUND_ENABLE = true;
    AudioManager::MUSIC_ENABLE = true;
    // Both switches are turned on beforehand, so finding them off is the work of reset.
    AudioManager::reset();
    EXPECT_FALSE(AudioManager::SOUND_ENABLE);
    EXPECT_FALSE(AudioManager::MUSIC_ENABLE);
    EXPECT_EQ(AudioManager::playSound(kTouch, 1.0f, false), 0u);
}

} // namespace
