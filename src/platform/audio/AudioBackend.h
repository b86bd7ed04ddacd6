#pragma once
// Where sound leaves and enters the machine. Without a back end (the default) everything runs
// silently on the clock: players last their sound's length, recorders take the scripted
// microphone. A real device plugs in here through AudioSimulator::setBackend; calls come on
// the thread that starts or stops the sound (recordings may start off the main thread).
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/audio/PcmSound.h"

namespace plat {

class AudioBackend {
public:
    virtual ~AudioBackend() = default;

    // A player or an interface sound starts from a position (seconds). A player's sound is
    // stopped when it stops or ends on the clock; an interface sound is left to run out.
    virtual void startOutput(std::uint64_t id, const PcmSound& sound, double from, float volume) = 0;
    virtual void stopOutput(std::uint64_t id) = 0;

    // A recording starts; at its stop the back end hands over what it captured (mono, at the
    // rate asked), or nothing to let the scripted microphone answer.
    virtual void startCapture(std::uint64_t id, int sampleRate) = 0;
    virtual std::optional<std::vector<std::int16_t>> stopCapture(std::uint64_t id) = 0;
    // While a recording runs: the level (decibels, 0 loudest) of the last seconds it heard, or
    // nothing to let the scripted microphone's meter answer.
    virtual std::optional<float> captureLevel(std::uint64_t /*id*/, double /*seconds*/) { return std::nullopt; }
};

}  // namespace plat
