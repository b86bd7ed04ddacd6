#pragma once
// The machine's sound device through SDL2: every output is converted to the device's format
// once at its start and mixed in the device's callback; a recording opens the default
// microphone at the rate asked (mono, 16-bit), meters what it hears and hands it over at its
// stop. Without a microphone the recording is left to the scripted one (silence).
// Methods may be called from any thread.
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/audio/AudioBackend.h"

namespace plat {

class SdlAudioBackend final : public AudioBackend {
    struct Passkey {};

public:
    // Null when the machine has no sound output (SDL's audio cannot start or open a device).
    static std::shared_ptr<SdlAudioBackend> create();
    SdlAudioBackend(Passkey, std::uint32_t device, int rate);
    ~SdlAudioBackend() override;

    void startOutput(std::uint64_t id, const PcmSound& sound, double from, float volume) override;
    void stopOutput(std::uint64_t id) override;
    void startCapture(std::uint64_t id, int sampleRate) override;
    std::optional<std::vector<std::int16_t>> stopCapture(std::uint64_t id) override;
    std::optional<float> captureLevel(std::uint64_t id, double seconds) override;

private:
    struct Voice {
        std::vector<std::int16_t> samples;  // stereo at the device's rate
        std::size_t position = 0;
        float volume = 1;
    };
    static void mix(void* self, std::uint8_t* stream, int length);
    static void capture(void* self, std::uint8_t* stream, int length);

    std::uint32_t output_ = 0;
    int rate_ = 0;
    std::mutex m_;
    std::map<std::uint64_t, Voice> voices_;
    std::uint32_t input_ = 0;
    std::uint64_t captureId_ = 0;
    int captureRate_ = 0;
    std::vector<std::int16_t> captured_;
};

}  // namespace plat
