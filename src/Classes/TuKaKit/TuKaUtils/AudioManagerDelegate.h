#pragma once
// What the audio manager tells whoever records or replays through it. Every method is
// optional; all run on the main thread.
#include <cstdint>
#include <optional>

#include "platform/audio/AudioError.h"
#include "platform/foundation/Value.h"

class AudioManager;

class AudioManagerDelegate {
public:
    virtual ~AudioManagerDelegate() = default;
    // The AMR-NB bytes of a finished recording.
    virtual void recordSucceed(AudioManager& /*manager*/, const std::optional<plat::Data>& /*audioData*/) {}
    // Domain "AudioManager": code 2 the microphone was refused, code 4 the recording held no
    // sound to send; otherwise the recorder's own error.
    virtual void recordFailed(AudioManager& /*manager*/, const plat::AudioError& /*error*/) {}
    virtual void recordBeginInterruption(AudioManager& /*manager*/) {}
    virtual void recordEndInterruption(AudioManager& /*manager*/, std::uint32_t /*flags*/) {}
    virtual void playSucceed(AudioManager& /*manager*/) {}
    virtual void playFailed(AudioManager& /*manager*/, const plat::AudioError& /*error*/) {}
};
