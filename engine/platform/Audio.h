#pragma once
// Sound effects and one music stream on SDL2_mixer. When no sound device can
// be opened the engine falls back to SDL's silent dummy device (one line on
// stderr). Headless runs use the silent device from the start. Every effect
// that starts is recorded for the state dump while recording is on (scripted
// runs and tests turn it on; a real game keeps nothing). Music is
// streamed from its file, kept open while the track is.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace eng {

enum class MusicState { Stopped, Playing, Paused };

class Audio {
public:
    /// Made by the engine context; the device opens with init().
    Audio();
    ~Audio();
    Audio(const Audio&) = delete;
    Audio& operator=(const Audio&) = delete;

    /// The engine context's audio.
    static Audio& shared();
    /// Opens the device (`silent`: the dummy device). Safe to call again.
    bool init(bool silent);
    void shutdown();

    void preloadEffect(const std::string& path);
    void unloadEffect(const std::string& path);
    /// Starts an effect; returns its id (never 0), or 0 when it cannot play.
    std::uint32_t playEffect(const std::string& path, bool loop, float pitch, float pan, float gain);
    void pauseEffect(std::uint32_t id);
    void stopEffect(std::uint32_t id);
    void stopAllEffects();

    void preloadMusic(const std::string& path);
    /// Starts `path` from its beginning; with `loop`, over and over until stopped.
    void playMusic(const std::string& path, bool loop);
    void setMusicVolume(float volume);
    void pauseMusic();
    void stopMusic();
    void resumeMusic();
    /// Playing, paused or stopped as last asked; a track without loop that
    /// ended is stopped.
    [[nodiscard]] MusicState musicState() const;
    /// Once a frame: a looping track that the decoder ended is started again
    /// (one line on stderr); one that keeps ending at once is left stopped.
    void update();
    /// The track last started, empty when none.
    [[nodiscard]] const std::string& musicTrack() const;

    /// Keep the path of every effect that starts from now on (off at first:
    /// a game that is not scripted would gather them for its whole life).
    void setRecording(bool on) { recording_ = on; }
    /// Paths of the effects that started while recording since the last
    /// take, in order.
    [[nodiscard]] const std::vector<std::string>& playedSinceTake() const { return played_; }
    std::vector<std::string> takePlayed();

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
    std::vector<std::string> played_;
    bool recording_ = false;
};

} // namespace eng
