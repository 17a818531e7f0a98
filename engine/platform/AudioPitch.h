#pragma once
// Pitch change by resampling: an effect played at pitch p runs 1/p as long.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace eng::audio_pitch {

/// Interleaved 16-bit samples of `frames` frames of `channels` channels,
/// read at `pitch` times the speed with linear interpolation. Pitch above 1
/// raises the tone and shortens the sound.
std::vector<std::int16_t> resample(const std::int16_t* in, std::size_t frames, int channels, float pitch);

} // namespace eng::audio_pitch
