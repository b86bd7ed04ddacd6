/*
 * Decodes WAVE data into a PCM sound and plays it against the main run loop's clock. play() stores
 * the monotonic start time, logs the play, hands the sound to the back end if one is set, and
 * schedules finish() for when the rest of the sound has run. stop(), finish() and failDecoding()
 * all go through halt(), which cancels that scheduled finish and stops the back end's output.
 * currentTime() adds the elapsed clock time to position_ while playing.
 */
#include "platform/audio/AudioPlayer.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/AudioSimulator.h"
#include "platform/audio/WaveCodec.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"

namespace plat {
namespace {

constexpr double kPlayMeterWindow = 0.05;  // seconds of sound one meter reading measures
const char* const kFinishKey = "finish";

}  // namespace

std::shared_ptr<AudioPlayer> AudioPlayer::create(const Data& data, AudioError* error) {
    auto sound = WaveCodec::decode(data, error);
    if (!sound) return nullptr;
    AudioSimulator& sim = AudioSimulator::shared();
    // The private Key lets only create() construct a player. Registering it with the simulator
    // lets raiseDecodeError reach it.
    auto player = std::make_shared<AudioPlayer>(Key{}, std::move(*sound), sim.nextId());
    sim.add(player);
    return player;
}

AudioPlayer::AudioPlayer(Key, PcmSound sound, std::uint64_t id) : sound_(std::move(sound)), id_(id) {}

// The pending finish holds only a weak pointer, so it does nothing once the player is gone; only
// the back end's output needs stopping here.
AudioPlayer::~AudioPlayer() {
    if (playing_) {
        if (auto backend = AudioSimulator::shared().backend()) backend->stopOutput(id_);
    }
}

void AudioPlayer::setVolume(float volume) {
    // NaN or infinity resets to full volume; 1.5 becomes 1 and -0.2 becomes 0.
    volume_ = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 1.0f;
}

bool AudioPlayer::play() {
    if (playing_) return true;
    // A play after the end starts over. For example, at position 3.0 of a 3.0 s sound it restarts
    // from 0.
    if (position_ >= duration()) position_ = 0;
    playing_ = true;
    startNanos_ = Clock::monotonicNanos();
    AudioSimulator& sim = AudioSimulator::shared();
    sim.logSound({PlayedSound::Kind::Player, sound_.name, duration(), volume_, Date::now()});
    if (auto backend = sim.backend()) backend->startOutput(id_, sound_, position_, volume_);
    // Silent or not, the sound lasts its length on the clock.
    std::weak_ptr<AudioPlayer> weak = weak_from_this();
    // The finish is keyed by this player and kFinishKey so halt() can cancel it. For a 3 s sound
    // stopped at 1.2 s, the next play schedules it 1.8 s later.
    RunLoop::main().performAfter(
        duration() - position_,
        [weak] {
            if (auto self = weak.lock()) self->finish();
        },
        this, kFinishKey);
    return true;
}

void AudioPlayer::stop() {
    if (!playing_) return;
    position_ = currentTime();
    halt();
}

void AudioPlayer::halt() {
    playing_ = false;
    average_ = kSilenceDecibels;
    RunLoop::main().cancelPerform(this, kFinishKey);
    if (auto backend = AudioSimulator::shared().backend()) backend->stopOutput(id_);
}

double AudioPlayer::currentTime() const {
    if (!playing_) return position_;
    const double elapsed = static_cast<double>(Clock::monotonicNanos() - startNanos_) / 1e9;
    // The clamp to the length keeps a late finish timer from reporting past the end. max(0,
    // elapsed) ignores a clock reading earlier than the start.
    return std::min(duration(), position_ + std::max(0.0, elapsed));
}

void AudioPlayer::finish() {
    if (!playing_) return;
    position_ = 0;
    halt();
    // Keeps the player alive through the callback.
    auto self = shared_from_this();  // the delegate may drop its reference
    if (auto delegate = delegate_.lock()) delegate->audioPlayerDidFinishPlaying(*this, true);
}

void AudioPlayer::failDecoding(const AudioError& error) {
    if (!playing_) return;
    position_ = currentTime();
    halt();
    auto self = shared_from_this();
    if (auto delegate = delegate_.lock()) delegate->audioPlayerDecodeErrorDidOccur(*this, error);
}

void AudioPlayer::updateMeters() {
    if (!metering_ || !playing_ || volume_ <= 0) {
        average_ = kSilenceDecibels;
        return;
    }
    const double t = currentTime();
    const float level = sound_.averagePower(0, std::max(0.0, t - kPlayMeterWindow), t);
    // Volume scales the level in decibels: at volume 0.5, a level of -30 reads about -36. A volume
    // of 0 was sent to the floor above, since log10(0) is minus infinity.
    average_ = level <= kSilenceDecibels ? kSilenceDecibels
                                         : std::max(kSilenceDecibels, level + 20.0f * std::log10(volume_));
}

float AudioPlayer::averagePowerForChannel(int channel) const {
    // Every valid channel index answers the same single reading.
    return channel >= 0 && channel < sound_.channels ? average_ : kSilenceDecibels;
}

}  // namespace plat
