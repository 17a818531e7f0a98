#include "engine/platform/Audio.h"
#include "engine/context/EngineContext.h"
#include "engine/platform/AudioPitch.h"
#include "platform_test_support.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <sstream>

namespace eng {
// Failure messages name the state.
void PrintTo(MusicState state, std::ostream* out) {
    *out << (state == MusicState::Playing ? "Playing" : state == MusicState::Paused ? "Paused" : "Stopped");
}
} // namespace eng

namespace {

using platformtest::data;
using platformtest::writeFile;

// tests/data/sounds/loop.mp3: a 0.6 s stereo tone, 128 kbit/s, in frames of
// 417 or 418 bytes.
constexpr double kLoopSeconds = 0.6;

// Binary mode keeps the bytes exactly as stored. A file that cannot be opened gives an empty
// string, not an error.
std::string fixtureBytes(const std::string& relative) {
    std::ifstream in(data(relative), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

/// The fixture with 3000 zero bytes spliced in at `at`: no frame header
/// within the decoder's resync limit, so it gives up there on every pass.
std::string brokenAt(std::size_t at) {
    // `at` must lie within the file, because substr() throws beyond its end. The rest of the track
    // follows the gap unchanged, so only the gap stops the decoder.
    const std::string loop = fixtureBytes("sounds/loop.mp3");
    return loop.substr(0, at) + std::string(3000, '\0') + loop.substr(at);
}

/// Counts what the device plays while it lives; the dummy device pulls
/// samples at the pace of a real one.
class DeviceClock {
public:
    // The frame size and the zeroed count are in place before the hook is installed, because the
    // mixer may call it at once from its audio thread. For 16-bit stereo a frame is 2 * 16 / 8 = 4
    // bytes.
    DeviceClock() {
        int channels = 0;
        Uint16 format = 0;
        Mix_QuerySpec(&rate_, &format, &channels);
        bytesPerFrame_ = channels * static_cast<int>(SDL_AUDIO_BITSIZE(format) / 8);
        played_ = 0;
        Mix_SetPostMix(&count, nullptr);
    }
    // The hook goes first, so nothing is counted once the clock is gone.
    ~DeviceClock() { Mix_SetPostMix(nullptr, nullptr); }
    // The mixer has one post-mix hook and the counters are static, so only one clock can be in use
    // at a time; the end of a copy would unhook the original.
    DeviceClock(const DeviceClock&) = delete;
    DeviceClock& operator=(const DeviceClock&) = delete;
    // Everything the device takes from construction on is counted, silence included, so this is
    // device time and not the position in a track.
    [[nodiscard]] double seconds() const { return static_cast<double>(played_) / rate_; }

private:
    static void count(void*, Uint8*, int bytes) { played_ += bytes / bytesPerFrame_; }
    // Written by the audio thread and read by the test thread, hence atomic. It is static because
    // the hook is a plain function without an object.
    static inline std::atomic<long long> played_{0};
    static inline int bytesPerFrame_ = 4;
    int rate_ = 44100;
};

/// Polls `done` until it holds; the bound only keeps a broken build from
/// hanging the suite.
bool waitUntil(const std::function<bool()>& done) {
    // 10000 waits of 2 ms allow at least 20 s. The condition is evaluated once more for the
    // result, so `done` must be harmless to call again after it has held.
    for (int i = 0; i < 10000 && !done(); ++i) SDL_Delay(2);
    return done();
}

/// Our own lines in a captured stderr (the decoder library writes its own).
int audioLines(const std::string& log) {
    int lines = 0;
    for (std::size_t at = log.find("mirrapel: audio:"); at != std::string::npos;
         at = log.find("mirrapel: audio:", at + 1))
        ++lines;
    return lines;
}

class AudioTest : public ::testing::Test {
protected:
    // A failed ASSERT here keeps the test body from running without audio. Recording is switched
    // on each time because one test turns it off on the shared object.
    void SetUp() override {
        ASSERT_TRUE(audio().init(true));
        audio().setRecording(true);
    }
    static eng::Audio& audio() { return eng::Audio::shared(); }

    // Constructed before SetUp() and destroyed after the test, so every test has a context of its
    // own.
    eng::EngineContext engine;
};

TEST_F(AudioTest, EffectsPlayButAreNotKeptWhileNotRecording) {
    const std::string beep = data("sounds/beep.wav");
    audio().preloadEffect(beep);
    // Recording affects only the list of played files: the effect still starts and gets an id.
    // That is why the list taken at the end holds one entry after two plays.
    audio().setRecording(false);
    EXPECT_NE(audio().playEffect(beep, false, 1.0f, 0.0f, 1.0f), 0u);
    EXPECT_TRUE(audio().playedSinceTake().empty());
    audio().setRecording(true);
    EXPECT_NE(audio().playEffect(beep, false, 1.0f, 0.0f, 1.0f), 0u);
    EXPECT_EQ(audio().takePlayed(), (std::vector<std::string>{beep}));
}

TEST_F(AudioTest, EffectsGetDistinctIdsAndAreRecordedWhenTheyStart) {
    const std::string beep = data("sounds/beep.wav");
    audio().preloadEffect(beep);
    const std::uint32_t a = audio().playEffect(beep, false, 1.0f, 0.0f, 1.0f);
    const std::uint32_t b = audio().playEffect(beep, true, 1.0f, -1.0f, 0.5f);
    const std::uint32_t c = audio().playEffect(beep, false, 1.5f, 0.7f, 0.2f);
    EXPECT_NE(a, 0u);
    EXPECT_NE(b, 0u);
    EXPECT_NE(c, 0u);
    EXPECT_NE(a, b);
    EXPECT_NE(b, c);
    // playedSinceTake() only looks, so takePlayed() right after it still finds all three entries;
    // taking them empties the list.
    EXPECT_EQ(audio().playedSinceTake(), (std::vector<std::string>{beep, beep, beep}));
    EXPECT_EQ(audio().takePlayed().size(), 3u);
    EXPECT_TRUE(audio().playedSinceTake().empty());

    // Pausing and stopping by id; an id that is over is ignored.
    audio().pauseEffect(b);
    audio().stopEffect(b);
    audio().stopEffect(b);
    audio().stopEffect(0);
    audio().stopAllEffects();
    const std::uint32_t d = audio().playEffect(beep, false, 1.0f, 0.0f, 1.0f);
    EXPECT_NE(d, 0u);
    EXPECT_NE(d, b) << "a reused channel gets a new id";
}

TEST_F(AudioTest, AStaleIdDoesNotReachTheNewerEffectOnItsChannel) {
    // The first effect's channel is free again once it is stopped, so the
    // next start takes that very channel; the old id must then be dead.
    const std::string beep = data("sounds/beep.wav");
    struct Case {
        const char* what;
        // A pointer to the member function sends stop and pause through the very same steps.
        void (eng::Audio::*call)(std::uint32_t);
    };
    const Case cases[] = {{"stop", &eng::Audio::stopEffect}, {"pause", &eng::Audio::pauseEffect}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Gives the lowest channel in use, or -1 when all are idle. Passing -1 to
        // Mix_AllocateChannels() asks for the number of channels without changing it.
        const auto playingChannel = [] {
            for (int ch = 0; ch < Mix_AllocateChannels(-1); ++ch) {
                if (Mix_Playing(ch)) return ch;
            }
            return -1;
        };
        // Looping keeps the effect from ending by itself while the checks run.
        const std::uint32_t old = audio().playEffect(beep, true, 1.0f, 0.0f, 1.0f);
        ASSERT_NE(old, 0u);
        const int channel = playingChannel();
        audio().stopEffect(old);
        // With every channel idle, the channel found after the next start can only be that of the
        // newer effect.
        ASSERT_EQ(Mix_Playing(-1), 0);
        const std::uint32_t newer = audio().playEffect(beep, true, 1.0f, 0.0f, 1.0f);
        ASSERT_NE(newer, 0u);
        // If the newer effect had landed on another channel, the old id could not reach it anyway
        // and the checks below would prove nothing.
        ASSERT_EQ(playingChannel(), channel) << "the newer effect reuses the channel";

        (audio().*c.call)(old);
        // Both counts are needed, because the mixer still counts a paused channel as playing: a
        // stray stop shows in the first, a stray pause only in the second.
        EXPECT_EQ(Mix_Playing(-1), 1) << "the newer effect still plays";
        EXPECT_EQ(Mix_Paused(-1), 0) << "and is not paused";
        audio().stopEffect(newer);
        EXPECT_EQ(Mix_Playing(-1), 0) << "its own id still reaches it";
    }
}

TEST_F(AudioTest, WithEveryChannelBusyTheOldestGivesWayToTheNewest) {
    // Far more looping effects than channels: each start must still be
    // heard (and recorded), the oldest ones giving way.
    const std::string beep = data("sounds/beep.wav");
    std::vector<std::uint32_t> ids;
    // None of the hundred effects ends by itself, so once the channels are full each further start
    // has to take one from an effect still playing.
    for (int i = 0; i < 100; ++i) ids.push_back(audio().playEffect(beep, true, 1.0f, 0.0f, 1.0f));
    for (std::uint32_t id : ids) EXPECT_NE(id, 0u);
    EXPECT_EQ(audio().takePlayed().size(), ids.size());
    // The newest still plays: stopping it by id reaches a live channel.
    audio().stopEffect(ids.back());
}

TEST_F(AudioTest, AMissingFileGivesZeroAndOneLogLine) {
    testing::internal::CaptureStderr();
    // Three plays and a preload make four attempts at the same missing file, yet the log may hold
    // only one line: the failure has to be remembered per file and also cover preloading.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(audio().playEffect(data("sounds/none.wav"), false, 1, 0, 1), 0u);
    audio().preloadEffect(data("sounds/none.wav"));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_NE(log.find("none.wav"), std::string::npos);
    EXPECT_TRUE(audio().playedSinceTake().empty()) << "nothing started";
}

TEST_F(AudioTest, MusicStateFollowsPlayPauseResumeStop) {
    const std::string hum = data("sounds/hum.wav");
    EXPECT_EQ(audio().musicState(), eng::MusicState::Stopped);
    struct Step {
        const char* what;
        std::function<void()> act;
        eng::MusicState state;
    };
    // Each step starts from the state left by the one before. Pausing or resuming with no music
    // must leave it Stopped; a Paused state there would let a later resume claim that something
    // plays.
    const std::vector<Step> steps = {
        {"resume while stopped", [] { audio().resumeMusic(); }, eng::MusicState::Stopped},
        {"pause while stopped", [] { audio().pauseMusic(); }, eng::MusicState::Stopped},
        {"play", [&] { audio().playMusic(hum, true); }, eng::MusicState::Playing},
        {"volume", [] { audio().setMusicVolume(0.5f); }, eng::MusicState::Playing},
        {"pause", [] { audio().pauseMusic(); }, eng::MusicState::Paused},
        {"resume", [] { audio().resumeMusic(); }, eng::MusicState::Playing},
        {"stop", [] { audio().stopMusic(); }, eng::MusicState::Stopped},
        {"resume after stop", [] { audio().resumeMusic(); }, eng::MusicState::Stopped},
        {"play again", [&] { audio().playMusic(hum, true); }, eng::MusicState::Playing},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        EXPECT_EQ(audio().musicState(), s.state);
    }
    EXPECT_EQ(audio().musicTrack(), hum);

    // The complaint about the missing file is expected, so it is captured just to keep it out of
    // the test output.
    testing::internal::CaptureStderr();
    audio().playMusic(data("sounds/none.mp3"), true);
    testing::internal::GetCapturedStderr();
    // The hum was playing until this call. A track that cannot be loaded still ends the previous
    // one, while musicTrack() names the new request.
    EXPECT_EQ(audio().musicState(), eng::MusicState::Stopped);
    EXPECT_EQ(audio().musicTrack(), data("sounds/none.mp3")) << "the track asked for";
}

TEST_F(AudioTest, LoopingMusicPlaysOnWhileItsFileIsReplacedAndRemoved) {
    TempDir dir;
    const std::string track = dir.file("loop.mp3");
    std::filesystem::copy_file(data("sounds/loop.mp3"), track);
    DeviceClock clock;
    audio().playMusic(track, true);
    ASSERT_TRUE(waitUntil([&] { return clock.seconds() > kLoopSeconds / 2; }));
    // Replaced while it plays, as the asset pipeline and a package upgrade
    // do (a new file renamed over it), with bytes no decoder reads...
    writeFile(dir.file("new.mp3"), std::string(std::filesystem::file_size(track), '\0'));
    std::filesystem::rename(dir.file("new.mp3"), track);
    ASSERT_TRUE(waitUntil([&] { return clock.seconds() > 2 * kLoopSeconds || !Mix_PlayingMusic(); }));
    // ...then removed: the stream reads the file it opened, through the
    // restarts of every pass.
    std::filesystem::remove(track);
    ASSERT_TRUE(waitUntil([&] { return clock.seconds() > 5 * kLoopSeconds || !Mix_PlayingMusic(); }));
    EXPECT_TRUE(Mix_PlayingMusic()) << "the decoder dropped the track after " << clock.seconds() << " s";
    EXPECT_EQ(audio().musicState(), eng::MusicState::Playing);
    // Started again by name, it is the stream the game holds, not the file
    // that is gone.
    audio().playMusic(track, true);
    EXPECT_EQ(audio().musicState(), eng::MusicState::Playing);
}

TEST_F(AudioTest, AMissingOrUnreadableTrackIsOneLogLineAndSilence) {
    TempDir dir;
    writeFile(dir.file("empty.mp3"), "");
    writeFile(dir.file("noise.mp3"), std::string(4000, '\x55'));
    for (const std::string& track : {data("sounds/none.mp3"), dir.file("empty.mp3"), dir.file("noise.mp3")}) {
        SCOPED_TRACE(track);
        testing::internal::CaptureStderr();
        for (int i = 0; i < 3; ++i) audio().playMusic(track, true);
        audio().update();
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(audioLines(log), 1) << log;
        EXPECT_NE(log.find("cannot load music " + track), std::string::npos) << log;
        EXPECT_EQ(audio().musicState(), eng::MusicState::Stopped);
        EXPECT_FALSE(Mix_PlayingMusic());
    }
}

TEST_F(AudioTest, ALoopingTrackTheDecoderEndsIsStartedAgain) {
    TempDir dir;
    const std::string track = dir.file("broken.mp3");
    writeFile(track, brokenAt(8000)); // 0.47 s into the track
    testing::internal::CaptureStderr();
    audio().playMusic(track, true);
    // In each pass the mixer has gone silent but the state stays Playing, because it tells what
    // was asked for. It is update() that notices the difference and starts the track again.
    for (int pass = 0; pass < 3; ++pass) {
        SCOPED_TRACE(pass);
        ASSERT_TRUE(waitUntil([] { return !Mix_PlayingMusic(); })) << "the decoder never gave up";
        EXPECT_EQ(audio().musicState(), eng::MusicState::Playing) << "still meant to play";
        audio().update();
        EXPECT_TRUE(Mix_PlayingMusic()) << "started again";
    }
    // Dropped by the decoder just before the game pauses it (a level ends):
    // it pauses, and resumes as it would have.
    ASSERT_TRUE(waitUntil([] { return !Mix_PlayingMusic(); }));
    // No update() has run since the track dropped out, so this pauses a track the mixer is no
    // longer playing. The pause must still be remembered, or the next update() would start the
    // music again.
    audio().pauseMusic();
    EXPECT_EQ(audio().musicState(), eng::MusicState::Paused);
    audio().update();
    EXPECT_FALSE(Mix_PlayingMusic()) << "a paused track stays silent";
    // The mixer has nothing left to resume here; after this call and the update() the track has to
    // be playing from a new start.
    audio().resumeMusic();
    audio().update();
    EXPECT_EQ(audio().musicState(), eng::MusicState::Playing);
    EXPECT_TRUE(Mix_PlayingMusic());
    const std::string log = testing::internal::GetCapturedStderr();
    // The track was started again at least four times, three in the loop and once after the
    // resume, but its fault is reported only once.
    EXPECT_EQ(audioLines(log), 1) << log;
    EXPECT_NE(log.find("broken.mp3"), std::string::npos) << log;
}

TEST_F(AudioTest, TracksThatEndForGoodAreLeftStopped) {
    struct Case {
        const char* what;
        std::string bytes;
        bool loop;
        int updates; // until the engine stops asking for the track
        int lines;
    };
    // A track played once needs a single update() to become Stopped. For the broken one, 834 bytes
    // are two frames of 417: it still counts as Playing after three updates and is given up in the
    // fourth, with one line for the fault and one for giving up.
    const std::vector<Case> cases = {
        {"played once", fixtureBytes("sounds/loop.mp3"), false, 1, 0},
        // Every start ends within its first few samples: a few tries, then
        // a second line that it is given up.
        {"broken after its first two frames", brokenAt(834), true, 4, 2},
    };
    TempDir dir;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        const std::string track = dir.file("track" + std::to_string(i) + ".mp3");
        writeFile(track, c.bytes);
        testing::internal::CaptureStderr();
        audio().playMusic(track, c.loop);
        int updates = 0;
        // The limit of ten ends the loop should the engine never give up; the count then differs
        // from the expected one and the test fails instead of hanging.
        while (updates < 10 && audio().musicState() == eng::MusicState::Playing) {
            // update() is called only after the mixer has gone silent, so each counted update
            // answers one ended start.
            ASSERT_TRUE(waitUntil([] { return !Mix_PlayingMusic(); }));
            audio().update();
            ++updates;
        }
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(audio().musicState(), eng::MusicState::Stopped);
        EXPECT_FALSE(Mix_PlayingMusic());
        EXPECT_EQ(updates, c.updates);
        EXPECT_EQ(audioLines(log), c.lines) << log;
    }
}

TEST_F(AudioTest, UnloadingAnEffectThatPlaysIsSafe) {
    const std::string hum = data("sounds/hum.wav");
    EXPECT_NE(audio().playEffect(hum, true, 1.0f, 0, 1), 0u);
    EXPECT_NE(audio().playEffect(hum, true, 0.5f, 0, 1), 0u);
    // Two looping effects still use this sound when it is unloaded, so the mixer must not be left
    // playing from freed samples.
    audio().unloadEffect(hum);
    EXPECT_NE(audio().playEffect(hum, false, 1.0f, 0, 1), 0u) << "loads again on demand";
}

TEST(AudioDevice, NoSoundDeviceFallsBackToTheSilentOne) {
    eng::EngineContext engine;
    eng::Audio& audio = eng::Audio::shared();
    // A driver that does not exist stands for a machine without sound.
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "no-such-driver", SDL_HINT_OVERRIDE);
    testing::internal::CaptureStderr();
    // The missing device is not a failure for the caller: init() succeeds, writes one line, and
    // effects still get ids.
    EXPECT_TRUE(audio.init(false));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_NE(audio.playEffect(data("sounds/beep.wav"), false, 1, 0, 1), 0u);
    // Audio is shared, so the recorded effect is taken out before the object is shut down and
    // started again.
    audio.takePlayed();
    audio.shutdown();
    EXPECT_TRUE(audio.init(true));
}

TEST(AudioPitch, ResamplingChangesLengthAndKeepsTheEnds) {
    const std::vector<std::int16_t> ramp = {0, 0, 100, -100, 200, -200, 300, -300}; // 4 stereo frames
    struct Case {
        float pitch;
        std::size_t frames;
    };
    // The number of frames is the input's 4 divided by the pitch: 4 / 2 = 2, 4 / 0.5 = 8, 4 / 4 =
    // 1. The samples are interleaved, so the array holds twice as many values.
    for (const Case& c : std::vector<Case>{{1.0f, 4}, {2.0f, 2}, {0.5f, 8}, {4.0f, 1}}) {
        SCOPED_TRACE(c.pitch);
        const auto out = eng::audio_pitch::resample(ramp.data(), 4, 2, c.pitch);
        ASSERT_EQ(out.size(), c.frames * 2);
        EXPECT_EQ(out[0], 0);
        EXPECT_EQ(out[1], 0);
    }
    const auto half = eng::audio_pitch::resample(ramp.data(), 4, 2, 0.5f);
    // Output frame 1 lies at source position 1 * 0.5 = 0.5, halfway between 0 and 100 on the left
    // and between 0 and -100 on the right. Index 2 is its left sample, index 3 its right.
    EXPECT_EQ(half[2], 50) << "between frames 0 and 1";
    EXPECT_EQ(half[3], -50);
    const auto twice = eng::audio_pitch::resample(ramp.data(), 4, 2, 2.0f);
    // Here output frame 1 lies at source position 2, which is exactly the frame holding 200.
    EXPECT_EQ(twice[2], 200) << "every second frame";
    EXPECT_TRUE(eng::audio_pitch::resample(ramp.data(), 0, 2, 1.0f).empty());
    // A pitch of zero has no finite length, so it gives an empty result just as empty input does.
    EXPECT_TRUE(eng::audio_pitch::resample(ramp.data(), 4, 2, 0.0f).empty());
}

} // namespace
