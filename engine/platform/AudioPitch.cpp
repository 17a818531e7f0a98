/*
 * Walks the output frames, reads the input at output index times pitch, and blends the two nearest
 * input frames separately for each channel.
 */
#include "engine/platform/AudioPitch.h"

#include <cmath>

namespace eng::audio_pitch {

std::vector<std::int16_t> resample(const std::int16_t* in, std::size_t frames, int channels, float pitch) {
    std::vector<std::int16_t> out;
    if (frames == 0 || channels <= 0 || !(pitch > 0.0f)) return out;
    // Rounded down: 5 frames at pitch 2 give 2, read at positions 0 and 2.
    const auto outFrames = static_cast<std::size_t>(std::floor(static_cast<double>(frames) / pitch));
    const auto ch = static_cast<std::size_t>(channels);
    out.resize(outFrames * ch);
    for (std::size_t i = 0; i < outFrames; ++i) {
        const double pos = static_cast<double>(i) * pitch;
        const auto a = static_cast<std::size_t>(pos);
        // The last frame has no successor and blends with itself.
        const std::size_t b = a + 1 < frames ? a + 1 : a;
        const double frac = pos - static_cast<double>(a);
        for (std::size_t c = 0; c < ch; ++c) {
            const double v = in[a * ch + c] * (1.0 - frac) + in[b * ch + c] * frac;
            out[i * ch + c] = static_cast<std::int16_t>(std::lround(v));
        }
    }
    return out;
}

} // namespace eng::audio_pitch
