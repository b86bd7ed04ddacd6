/*
 * Holds the process's session state behind the mutex m_; each setter reports success. Permission
 * requests are handed to AudioSimulator, which queues or answers them. currentRoute() lets a route
 * scripted on the simulator win, and otherwise works it out from the category and the speaker
 * override. interrupt() is reached through AudioSimulator.
 */
#include "platform/audio/AudioSession.h"

#include "platform/audio/AudioSimulator.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Services.h"

namespace plat {

AudioSession& AudioSession::shared() {
    return *Singleton<AudioSession>::instance([] { return std::shared_ptr<AudioSession>(new AudioSession()); });
}

AudioSessionCategory AudioSession::category() const {
    std::lock_guard lock(m_);
    return category_;
}

bool AudioSession::setCategory(AudioSessionCategory category) {
    std::lock_guard lock(m_);
    category_ = category;
    return true;
}

bool AudioSession::isActive() const {
    std::lock_guard lock(m_);
    return active_;
}

bool AudioSession::setActive(bool active) {
    std::lock_guard lock(m_);
    active_ = active;
    return true;
}

void AudioSession::setInterruptionListener(InterruptionListener listener) {
    std::lock_guard lock(m_);
    listener_ = std::move(listener);
}

void AudioSession::requestRecordPermission(std::function<void(bool granted)> answer) {
    AudioSimulator::shared().ask(std::move(answer));
}

bool AudioSession::overrideOutputToSpeaker(bool speaker) {
    std::lock_guard lock(m_);
    speaker_ = speaker;
    return true;
}

bool AudioSession::isOutputOverriddenToSpeaker() const {
    std::lock_guard lock(m_);
    return speaker_;
}

std::optional<std::string> AudioSession::currentRoute() const {
    // A script holding nothing makes the route question fail; without a script, the route is
    // worked out below.
    if (auto scripted = AudioSimulator::shared().scriptedRoute()) return *scripted;
    std::lock_guard lock(m_);
    if (category_ == AudioSessionCategory::PlayAndRecord)
        return speaker_ ? "SpeakerAndMicrophone" : "ReceiverAndMicrophone";
    return "Speaker";
}

void AudioSession::reset() {
    std::lock_guard lock(m_);
    category_ = AudioSessionCategory::SoloAmbient;
    active_ = false;
    speaker_ = false;
    listener_ = nullptr;
}

void AudioSession::interrupt(std::uint32_t state) {
    InterruptionListener listener;
    {
        std::lock_guard lock(m_);
        // Only the start of an interruption deactivates the session; its end leaves the session
        // off.
        if (state == kAudioSessionBeginInterruption) active_ = false;
        // The listener is copied under the lock and called on the main thread once the lock is
        // released. A later setInterruptionListener or reset() does not change a call already
        // sent.
        listener = listener_;
    }
    if (listener) performOnMain([listener, state] { listener(state); });
}

}  // namespace plat
