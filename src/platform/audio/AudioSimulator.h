#pragma once
// The sound device, played on Linux: the microphone (scripted samples and levels on the clock,
// silence by default), the user's answer to the record-permission question, audio
// interruptions (a call, an alarm), failures a test asks for, and a log of every sound played.
// Its defaults let the client run anywhere: permission granted, a silent microphone.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio/AudioBackend.h"
#include "platform/audio/AudioError.h"
#include "platform/foundation/Clock.h"

namespace plat {

class AudioPlayer;
class AudioRecorder;

// The meter of the microphone from the start of a recording: each level holds until the next.
struct LevelPoint {
    double time = 0;  // seconds from the start of the recording
    float decibels = kSilenceDecibels;
};

// What the microphone hears from the start of every recording: mono samples at their rate
// (silence after the last), and the level curve the meter reads (measured from the samples
// when empty).
struct MicrophoneScript {
    int sampleRate = 8000;
    std::vector<std::int16_t> samples;
    std::vector<LevelPoint> levels;
};

enum class RecordPermission {
    Granted,       // the question is answered yes at once (the default)
    Denied,        // answered no at once
    Undetermined,  // the question waits for answerRecordPermission()
};

struct PlayedSound {
    enum class Kind { InterfaceSound, Player };
    Kind kind = Kind::Player;
    std::string name;  // the resource; empty for a player of other data (a replayed recording)
    double duration = 0;
    float volume = 1;
    Date at;  // when it started
};

class AudioSimulator {
public:
    static AudioSimulator& shared();

    // The microphone, read by each recording as it starts.
    MicrophoneScript microphone() const;
    void setMicrophone(MicrophoneScript script);

    // The record-permission question. Every answer reaches its asker on a worker thread.
    RecordPermission recordPermission() const;
    void setRecordPermission(RecordPermission permission);
    // The user answers: every waiting question gets the answer, which is remembered.
    void answerRecordPermission(bool granted);
    int questionsAsked() const;
    int questionsWaiting() const;

    // Interruptions of the audio session; its listener hears them on the main thread.
    void beginInterruption();
    void endInterruption();

    // Failures on request.
    bool recorderCreationFails() const;
    void setRecorderCreationFails(bool fails);
    // The success flag recorders report when they finish (true unless a test says otherwise).
    bool recordingsSucceed() const;
    void setRecordingsSucceed(bool succeed);
    // Every recorder that records stops and reports the error; every player that plays stops
    // and reports the error.
    void raiseEncodeError(const AudioError& error = {kAudioErrorDomain, AudioErrorScripted, "Encoding failed"});
    void raiseDecodeError(const AudioError& error = {kAudioErrorDomain, AudioErrorScripted, "Decoding failed"});

    // The route the session reports: a text, an empty one (nothing routed), or nothing (the
    // question fails). Unscripted, the session derives it from its category and override.
    void scriptRoute(std::optional<std::string> route);
    void clearRouteScript();
    std::optional<std::optional<std::string>> scriptedRoute() const;

    // Every sound started, in order.
    std::vector<PlayedSound> playedSounds() const;
    void clearPlayedSounds();

    std::shared_ptr<AudioBackend> backend() const;
    void setBackend(std::shared_ptr<AudioBackend> backend);

    // Back to the defaults (the log emptied, no back end).
    void reset();

private:
    friend class AudioSession;
    friend class AudioRecorder;
    friend class AudioPlayer;
    friend class SystemSound;
    AudioSimulator() = default;

    void ask(std::function<void(bool)> answer);
    void logSound(PlayedSound sound);
    void add(const std::shared_ptr<AudioRecorder>& recorder);
    void add(const std::shared_ptr<AudioPlayer>& player);
    std::uint64_t nextId();

    mutable std::mutex m_;
    MicrophoneScript microphone_;
    RecordPermission permission_ = RecordPermission::Granted;
    std::vector<std::function<void(bool)>> waiting_;
    int asked_ = 0;
    bool creationFails_ = false;
    bool recordingsSucceed_ = true;
    std::optional<std::optional<std::string>> route_;
    std::vector<PlayedSound> played_;
    std::shared_ptr<AudioBackend> backend_;
    std::vector<std::weak_ptr<AudioRecorder>> recorders_;
    std::vector<std::weak_ptr<AudioPlayer>> players_;
    std::uint64_t lastId_ = 0;
};

}  // namespace plat
