#pragma once
// Interface and player sounds, synthesised as 16-bit mono WAVE files, and the spoken sample of
// the voice-order guide (espeak-ng, Mandarin), each exactly as long as the manifest says.
#include <optional>
#include <string>
#include <vector>

namespace art {

inline constexpr int kSampleRate = 22050;

using Samples = std::vector<float>;  // -1 .. 1

// Null when the name is not one the generator knows.
std::optional<Samples> synthesise(const std::string& name, double seconds);
// The guide's sample; falls back to a quiet hum of the right length (with a warning) when
// espeak-ng cannot be run.
Samples speak(const std::string& text, double seconds);

// Loudest RMS over 100-ms windows, in dB of full scale (what a level meter shows).
double loudestLevel(const Samples& s);

bool writeWave(const std::string& path, const Samples& s);
std::optional<Samples> readWave(const std::string& path);

}  // namespace art
