#pragma once
// The single way the game plays sound. Two player switches gate every start:
// a switched-off channel stays silent without any caller checking.

#include <cstdint>
#include <string>
#include <string_view>

class AudioManager {
public:
    static bool SOUND_ENABLE; ///< effects may start; false until loadSwitches()
    static bool MUSIC_ENABLE; ///< music may start or resume; false until loadSwitches()

    /// Reads the two switches from the store ("sound", "music", default on):
    /// the menu at its set-up, the pause and settings dialogs when they open.
    static void loadSwitches();

    /// Starts an effect (pitch 1, pan 0, gain `volume` times its mix level);
    /// 0 when gated off.
    static std::uint32_t playSound(const std::string& path, float volume, bool loop);
    /// Starts `path` from the beginning, then sets the music volume to
    /// `volume` times its mix level.
    static void playMusic(const std::string& path, float volume, bool loop);
    /// The share of full scale a sound of the catalogue gets in the mix (1
    /// for any other path). The files peak near full scale; these levels keep
    /// the loudest moment of play, all its sounds at once, from clipping.
    static float mixLevel(std::string_view path);
    /// Stops the effect `id` when `stop`, else pauses it.
    static void pauseSound(std::uint32_t id, bool stop);
    /// Stops every effect (going to the background).
    static void stopAllSound();
    /// Stops (keeping the data) when `stop`, else pauses.
    static void pauseMusic(bool stop);
    /// Resumes paused music; nothing while the music switch is off.
    static void resumeMusic();

    /// The switch toggles of the settings and pause dialogs: click (gated by
    /// the old value), invert, store; music restarts or pauses. The switch is
    /// the player's at once; a store that refuses it is only logged (the
    /// next start shows the old state).
    static void toggleSound();
    static void toggleMusic();

    /// Back to process-start values (the game context's start and end).
    static void reset();
};
