#pragma once
// The process's audio session: what it does with sound (category), whether it is active, the
// listener of interruptions, the record-permission question, the speaker override and the
// current route. Safe from any thread; the interruption listener runs on the main thread and
// permission answers on a worker thread, never on the main thread.
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace plat {

enum class AudioSessionCategory {
    SoloAmbient,    // before any is set
    Playback,
    PlayAndRecord,
};

// States the interruption listener receives.
inline constexpr std::uint32_t kAudioSessionEndInterruption = 0;
inline constexpr std::uint32_t kAudioSessionBeginInterruption = 1;

class AudioSession {
public:
    using InterruptionListener = std::function<void(std::uint32_t state)>;

    static AudioSession& shared();

    AudioSessionCategory category() const;
    bool setCategory(AudioSessionCategory category);
    bool isActive() const;
    bool setActive(bool active);

    // One listener, replaced by the next; an interruption's begin also deactivates the session.
    void setInterruptionListener(InterruptionListener listener);

    // The user's permission to record. This platform always offers the question; the answer
    // comes once per request, on a worker thread.
    bool offersRecordPermissionQuestion() const { return true; }
    void requestRecordPermission(std::function<void(bool granted)> answer);

    // Sends output to the built-in speaker instead of the receiver while recording.
    bool overrideOutputToSpeaker(bool speaker);
    bool isOutputOverriddenToSpeaker() const;

    // The output and input in use ("SpeakerAndMicrophone", "Speaker"); an empty text when
    // nothing is routed; nothing when the question fails.
    std::optional<std::string> currentRoute() const;

    // Tests: back to a fresh session.
    void reset();

private:
    friend class AudioSimulator;
    AudioSession() = default;
    void interrupt(std::uint32_t state);

    mutable std::mutex m_;
    AudioSessionCategory category_ = AudioSessionCategory::SoloAmbient;
    bool active_ = false;
    bool speaker_ = false;
    InterruptionListener listener_;
};

}  // namespace plat
