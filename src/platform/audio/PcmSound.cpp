/*
 * Sizes and measures interleaved 16-bit sound: averagePower turns a span of seconds into a frame
 * range of one channel and hands it to averagePowerOf, with the channel count as stride, for an
 * RMS level in dB.
 */
#include "platform/audio/PcmSound.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/AudioError.h"

namespace plat {

std::size_t PcmSound::frameCount() const {
    // A trailing partial frame is dropped: 5 samples of 2 channels make 2 frames.
    return channels > 0 ? samples.size() / static_cast<std::size_t>(channels) : 0;
}

double PcmSound::duration() const {
    return sampleRate > 0 ? static_cast<double>(frameCount()) / sampleRate : 0.0;
}

float PcmSound::averagePower(int channel, double from, double to) const {
    if (channel < 0 || channel >= channels || sampleRate <= 0 || !(to > from)) return kSilenceDecibels;
    const double frames = static_cast<double>(frameCount());
    // The start rounds down and the end rounds up, both clamped to the sound: 0.1 to 0.2 s at 8000
    // Hz reads frames 800 to 1600.
    const auto first = static_cast<std::size_t>(std::clamp(std::floor(from * sampleRate), 0.0, frames));
    const auto last = static_cast<std::size_t>(std::clamp(std::ceil(to * sampleRate), 0.0, frames));
    if (last <= first) return kSilenceDecibels;
    const auto ch = static_cast<std::size_t>(channels);
    return averagePowerOf(samples.data() + first * ch + static_cast<std::size_t>(channel), last - first, ch);
}

float averagePowerOf(const std::int16_t* samples, std::size_t count, std::size_t stride) {
    if (count == 0 || stride == 0) return kSilenceDecibels;
    double sum = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const double v = samples[i * stride] / 32768.0;
        sum += v * v;
    }
    const double rms = std::sqrt(sum / static_cast<double>(count));
    if (rms <= 0) return kSilenceDecibels;
    // A constant 16384 gives an rms of 0.5, about -6 dB; very quiet input is capped at the silence
    // floor.
    return std::max(kSilenceDecibels, static_cast<float>(20.0 * std::log10(rms)));
}

}  // namespace plat
