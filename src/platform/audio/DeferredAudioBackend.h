#pragma once
// A back end made when sound is first used: opening a sound device starts the sound server's
// connection, its threads and the device's callback, which a client that plays nothing should
// not pay for. A stop or a level asked before anything started makes nothing.
#include <functional>
#include <memory>
#include <mutex>

#include "platform/audio/AudioBackend.h"

namespace plat {

class DeferredAudioBackend final : public AudioBackend {
public:
    // make answers the real back end, or null when there is no device; unavailable is called
    // once when it answered null (everything then stays silent, as without a back end).
    DeferredAudioBackend(std::function<std::shared_ptr<AudioBackend>()> make, std::function<void()> unavailable);

    void startOutput(std::uint64_t id, const PcmSound& sound, double from, float volume) override;
    void stopOutput(std::uint64_t id) override;
    void startCapture(std::uint64_t id, int sampleRate) override;
    std::optional<std::vector<std::int16_t>> stopCapture(std::uint64_t id) override;
    std::optional<float> captureLevel(std::uint64_t id, double seconds) override;

    // Whether the real back end was asked for yet.
    bool made() const;

private:
    std::shared_ptr<AudioBackend> backend(bool make);

    mutable std::mutex m_;
    std::function<std::shared_ptr<AudioBackend>()> make_;
    std::function<void()> unavailable_;
    bool made_ = false;
    std::shared_ptr<AudioBackend> backend_;
};

}  // namespace plat
