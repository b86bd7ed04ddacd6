#pragma once
// Decoded sound: signed 16-bit samples, channels interleaved, at a sample rate. What players
// play, what the device would send to a speaker, and where meters read their levels.
#include <cstdint>
#include <string>
#include <vector>

namespace plat {

struct PcmSound {
    int sampleRate = 8000;
    int channels = 1;
    std::vector<std::int16_t> samples;  // frames of `channels` samples each
    std::string name;                   // the resource it came from, when it says so

    std::size_t frameCount() const;
    double duration() const;  // seconds
    // Average power of one channel over [from, to) seconds, in dB of full scale; the
    // silence floor when the span holds no sample or only zeros.
    float averagePower(int channel, double from, double to) const;
};

// Average power of samples (one channel, in order), in dB of full scale (floor: silence).
float averagePowerOf(const std::int16_t* samples, std::size_t count, std::size_t stride = 1);

}  // namespace plat
