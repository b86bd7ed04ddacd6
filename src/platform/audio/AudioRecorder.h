#pragma once
// Records the microphone into a file of linear PCM inside a CAF container ("caff" with "desc",
// "free" and "data" chunks; the samples start at byte 4096). It may be made and started on any
// thread; meters and stop belong to the main thread. The file is whole once stop() returns;
// the finish (or encode-error) callback follows on the main thread, the recorder kept alive
// until it has run. On Linux the microphone is AudioSimulator's (or its back end's).
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/audio/AudioError.h"
#include "platform/audio/AudioSimulator.h"
#include "platform/foundation/Value.h"

namespace plat {

class AudioRecorder;

class AudioRecorderDelegate {
public:
    virtual ~AudioRecorderDelegate() = default;
    // recorder.path() names the finished file.
    virtual void audioRecorderDidFinishRecording(AudioRecorder& /*recorder*/, bool /*successfully*/) {}
    virtual void audioRecorderEncodeErrorDidOccur(AudioRecorder& /*recorder*/, const AudioError& /*error*/) {}
};

enum class AudioFormatID { LinearPCM, Other };

// The recorder's settings; only integer linear PCM of 16 bits, one channel, is recorded.
struct AudioRecorderSettings {
    AudioFormatID format = AudioFormatID::LinearPCM;
    double sampleRate = 8000.0;
    int channels = 1;
    int bitDepth = 16;
    bool nonInterleaved = false;
    bool isFloat = false;
    bool bigEndian = false;
};

class AudioRecorder : public std::enable_shared_from_this<AudioRecorder> {
    struct Key {};

public:
    // Nothing, and the reason in *error, when the settings cannot be recorded, the file cannot
    // be made, or the device refuses (AudioSimulator::setRecorderCreationFails).
    static std::shared_ptr<AudioRecorder> create(const std::string& path, const AudioRecorderSettings& settings,
                                                 AudioError* error = nullptr);
    AudioRecorder(Key, std::string path, AudioRecorderSettings settings, std::uint64_t id);
    ~AudioRecorder();
    AudioRecorder(const AudioRecorder&) = delete;
    AudioRecorder& operator=(const AudioRecorder&) = delete;

    const std::string& path() const { return path_; }
    const AudioRecorderSettings& settings() const { return settings_; }

    std::weak_ptr<AudioRecorderDelegate> delegate() const;
    void setDelegate(std::weak_ptr<AudioRecorderDelegate> delegate);
    bool isMeteringEnabled() const;
    void setMeteringEnabled(bool enabled);

    bool prepareToRecord();
    // Starts (again) from the beginning of the file; true while recording.
    bool record();
    // Writes the file; a stop while not recording does nothing.
    void stop();
    bool isRecording() const;
    double currentTime() const;  // seconds since record(), 0 when not recording

    // Meters: updateMeters() reads the level now; averagePowerForChannel() answers the last
    // reading in dB (the silence floor without metering, while stopped, or for channel > 0).
    void updateMeters();
    float averagePowerForChannel(int channel) const;

private:
    friend class AudioSimulator;
    void failEncoding(const AudioError& error);
    double elapsedLocked() const;
    Data fileLocked(bool finished) const;
    void deliver(bool finished, bool successfully, const AudioError& error);

    const std::string path_;
    const AudioRecorderSettings settings_;
    const std::uint64_t id_;

    mutable std::mutex m_;
    std::weak_ptr<AudioRecorderDelegate> delegate_;
    bool metering_ = false;
    bool recording_ = false;
    std::int64_t startNanos_ = 0;
    MicrophoneScript script_;
    std::vector<std::int16_t> captured_;
    float average_ = kSilenceDecibels;
};

}  // namespace plat
