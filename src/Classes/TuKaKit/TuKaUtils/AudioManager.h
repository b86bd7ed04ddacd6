#pragma once
// The one owner of the microphone and the speaker: records the voice order as PCM into
// "tmprecord.pcm" of the temporary folder, converts it to AMR-NB and hands it to the delegate;
// replays AMR data and the client's sound files; plays the interface sounds ("sfx_click"...),
// which the user mutes with the default "isSoundOn" NO; follows audio interruptions.
//
// Threads: startRecord runs on the recording queue (or any thread); the permission answer
// arrives on a worker thread. Everything else, and every delegate call, is on the main thread,
// except the interface sounds, which may be played from any thread. The recorder and the
// delegate are guarded, as the recording queue sets them while the main thread meters.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Classes/TuKaKit/TuKaUtils/AudioManagerDelegate.h"
#include "platform/audio/AudioPlayer.h"
#include "platform/audio/AudioRecorder.h"
#include "platform/foundation/Clock.h"

namespace plat {
class SystemSound;
}

class AudioManager : public plat::AudioRecorderDelegate,
                     public plat::AudioPlayerDelegate,
                     public std::enable_shared_from_this<AudioManager> {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    static constexpr const char* kErrorDomain = "AudioManager";
    static constexpr int kErrorMicrophoneRefused = 2;
    static constexpr int kErrorNoSound = 4;
    // The recording cannot be kept: its file cannot be written (a full or read-only disk).
    static constexpr int kErrorCannotRecord = 5;
    static constexpr const char* kRecordFileName = "tmprecord.pcm";
    static constexpr const char* kMicrophoneMessage =
        "麦克风未开启，请在\"设置>隐私>麦克风\"中允许途卡打车访问，以便语音叫车~";

    // Made once, with no delegate; registers itself as the player of the common views' sounds.
    static std::shared_ptr<AudioManager> sharedInstance();
    static std::shared_ptr<AudioManager> create(std::weak_ptr<AudioManagerDelegate> delegate);
    AudioManager(Passkey, std::weak_ptr<AudioManagerDelegate> delegate);
    ~AudioManager() override;
    AudioManager(const AudioManager&) = delete;
    AudioManager& operator=(const AudioManager&) = delete;

    std::weak_ptr<AudioManagerDelegate> delegate() const;
    void setDelegate(std::weak_ptr<AudioManagerDelegate> delegate);
    std::uint32_t interruptionState() const { return interruptionState_; }
    void setInterruptionState(std::uint32_t state) { interruptionState_ = state; }
    std::optional<plat::Date> interruptionDate() const;
    void setInterruptionDate(std::optional<plat::Date> date);

    // Recording.
    void startRecord();
    bool innerStartRecord();
    void showPromptInfo();
    void stopRecord();
    float recordMeters();

    // Playing.
    bool playWithData(const std::optional<plat::Data>& data, bool isAMR);
    bool startPlayWithAMRData(const std::optional<plat::Data>& data) { return playWithData(data, true); }
    // A sound of the client's ("guide_record"); not muted by "isSoundOn".
    bool startPlayWithFile(const std::string& name);
    // An interface sound, made once per name and kept.
    void startPlayAudioFile(const std::string& name);
    void stopPlay();
    float playMeters();
    bool isPlaying() const;

    bool isMuted() const;
    bool isNormal() const { return interruptionState_ == 0; }
    bool isRecentInterrupt() const;

    void audioPlayerDidFinishPlaying(plat::AudioPlayer& player, bool successfully) override;
    void audioPlayerDecodeErrorDidOccur(plat::AudioPlayer& player, const plat::AudioError& error) override;
    void audioRecorderDidFinishRecording(plat::AudioRecorder& recorder, bool successfully) override;
    void audioRecorderEncodeErrorDidOccur(plat::AudioRecorder& recorder, const plat::AudioError& error) override;

private:
    void interruptionChanged(std::uint32_t state);
    std::shared_ptr<AudioManagerDelegate> lockedDelegate() const;
    // Says once that the recording's file cannot be written and tells the delegate, on main.
    void cannotRecord();

    mutable std::mutex m_;  // recorder_, delegate_, interruptionDate_
    std::shared_ptr<plat::AudioRecorder> recorder_;
    std::weak_ptr<AudioManagerDelegate> delegate_;
    std::optional<plat::Date> interruptionDate_;
    std::atomic<std::uint32_t> interruptionState_{0};

    std::shared_ptr<plat::AudioPlayer> player_;  // main thread

    std::mutex soundsMutex_;
    std::map<std::string, std::shared_ptr<plat::SystemSound>> sounds_;
};
