#pragma once
// Plays a sound from data: a WAVE image of linear PCM (the client's own sounds come as such,
// see SoundManifest). Main thread only. Without a sound device it plays silently for the
// sound's length on the clock, then reports the finish; every play is logged by
// AudioSimulator.
#include <cstdint>
#include <memory>

#include "platform/audio/AudioError.h"
#include "platform/audio/PcmSound.h"
#include "platform/foundation/Value.h"

namespace plat {

class AudioPlayer;

class AudioPlayerDelegate {
public:
    virtual ~AudioPlayerDelegate() = default;
    virtual void audioPlayerDidFinishPlaying(AudioPlayer& /*player*/, bool /*successfully*/) {}
    virtual void audioPlayerDecodeErrorDidOccur(AudioPlayer& /*player*/, const AudioError& /*error*/) {}
};

class AudioPlayer : public std::enable_shared_from_this<AudioPlayer> {
    struct Key {};

public:
    // Nothing, and the reason in *error, for empty data or data that is no playable sound.
    static std::shared_ptr<AudioPlayer> create(const Data& data, AudioError* error = nullptr);
    AudioPlayer(Key, PcmSound sound, std::uint64_t id);
    ~AudioPlayer();
    AudioPlayer(const AudioPlayer&) = delete;
    AudioPlayer& operator=(const AudioPlayer&) = delete;

    std::weak_ptr<AudioPlayerDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<AudioPlayerDelegate> delegate) { delegate_ = std::move(delegate); }

    float volume() const { return volume_; }
    void setVolume(float volume);  // 0 to 1
    bool isMeteringEnabled() const { return metering_; }
    void setMeteringEnabled(bool enabled) { metering_ = enabled; }

    bool prepareToPlay() { return true; }
    // Plays from the current time (from the start after a finish); true while playing.
    bool play();
    // Stops where it is; a later play() goes on from there.
    void stop();
    bool isPlaying() const { return playing_; }
    double duration() const { return sound_.duration(); }
    double currentTime() const;
    const std::string& name() const { return sound_.name; }  // the resource, when the data names it

    // Meters: updateMeters() reads the level of the sound now (scaled by the volume);
    // averagePowerForChannel() answers the last reading in dB.
    void updateMeters();
    float averagePowerForChannel(int channel) const;

private:
    friend class AudioSimulator;
    void finish();
    void failDecoding(const AudioError& error);
    void halt();

    PcmSound sound_;
    const std::uint64_t id_;
    std::weak_ptr<AudioPlayerDelegate> delegate_;
    float volume_ = 1;
    bool metering_ = false;
    bool playing_ = false;
    double position_ = 0;  // seconds, where the last play started or the last stop left it
    std::int64_t startNanos_ = 0;
    float average_ = kSilenceDecibels;
};

}  // namespace plat
