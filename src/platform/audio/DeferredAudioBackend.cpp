/*
 * Wraps a factory so the real audio back end is built on the first start of output or capture.
 * Each override fetches the back end through backend() and forwards to it, and does nothing, or
 * answers nothing, while none exists. Starts may create it, but stops and level reads only use one
 * already made, so they never open a device.
 */
#include "platform/audio/DeferredAudioBackend.h"

#include <utility>

namespace plat {

DeferredAudioBackend::DeferredAudioBackend(std::function<std::shared_ptr<AudioBackend>()> make,
                                           std::function<void()> unavailable)
    : make_(std::move(make)), unavailable_(std::move(unavailable)) {}

std::shared_ptr<AudioBackend> DeferredAudioBackend::backend(bool make) {
    std::lock_guard lk(m_);
    // made_ is set before make_ runs, so a factory that answers null is not retried and
    // unavailable fires at most once.
    if (!made_ && make) {
        // Made under the lock: a recording may start off the main thread while a sound starts.
        made_ = true;
        backend_ = make_ ? make_() : nullptr;
        if (!backend_ && unavailable_) unavailable_();
    }
    return backend_;
}

bool DeferredAudioBackend::made() const {
    std::lock_guard lk(m_);
    return made_;
}

void DeferredAudioBackend::startOutput(std::uint64_t id, const PcmSound& sound, double from, float volume) {
    if (auto b = backend(true)) b->startOutput(id, sound, from, volume);
}

void DeferredAudioBackend::stopOutput(std::uint64_t id) {
    if (auto b = backend(false)) b->stopOutput(id);
}

void DeferredAudioBackend::startCapture(std::uint64_t id, int sampleRate) {
    if (auto b = backend(true)) b->startCapture(id, sampleRate);
}

std::optional<std::vector<std::int16_t>> DeferredAudioBackend::stopCapture(std::uint64_t id) {
    if (auto b = backend(false)) return b->stopCapture(id);
    return std::nullopt;
}

std::optional<float> DeferredAudioBackend::captureLevel(std::uint64_t id, double seconds) {
    if (auto b = backend(false)) return b->captureLevel(id, seconds);
    return std::nullopt;
}

}  // namespace plat
