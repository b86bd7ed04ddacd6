/*
 * Records mono 16-bit PCM into a CAF file built by fileLocked(). create() checks the settings and
 * the simulator's scripted failure, then writes a file with no samples through prepareToRecord().
 * record() takes a copy of the simulator's microphone script, rewrites that file and starts the
 * back end's capture. stop() takes the back end's samples, or makes them from the script for the
 * elapsed time, writes the finished file and frees the samples. deliver() then posts the delegate
 * callback to the main run loop. The mutex m_ guards the mutable state; callbacks are posted after
 * it is released.
 */
#include "platform/audio/AudioRecorder.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "platform/audio/PcmSound.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/File.h"
#include "platform/foundation/RunLoop.h"

namespace plat {
namespace {

// The sample-rate range that unsupported() accepts, inclusive at both ends.
constexpr double kMinRate = 1000, kMaxRate = 48000;
constexpr std::size_t kSamplesAt = 4096;  // where the samples start in the file
constexpr double kRecordMeterWindow = 0.05;     // seconds of samples one meter reading measures
// All ones is written as the data chunk's size while the recording runs.
constexpr std::uint64_t kUnknownSize = ~std::uint64_t{0};

// Writes the low `bytes` bytes of v, most significant first. For example, v = 32 with 8 bytes
// gives seven zero bytes, then 0x20.
void setBe(Data& out, std::size_t at, std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * (bytes - 1 - i)));
}

void setTag(Data& out, std::size_t at, const char* tag) { std::memcpy(out.data() + at, tag, 4); }

std::optional<AudioError> unsupported(const AudioRecorderSettings& s) {
    if (s.format != AudioFormatID::LinearPCM || s.isFloat || s.bitDepth != 16)
        return AudioError{kAudioErrorDomain, AudioErrorUnsupportedFormat, "Only 16-bit integer linear PCM is recorded"};
    if (s.channels != 1)
        return AudioError{kAudioErrorDomain, AudioErrorUnsupportedFormat, "Only one channel is recorded"};
    // Written as a negated range test so that a NaN rate is refused too.
    if (!(s.sampleRate >= kMinRate && s.sampleRate <= kMaxRate))
        return AudioError{kAudioErrorDomain, AudioErrorUnsupportedFormat, "Unsupported sample rate"};
    return std::nullopt;
}

// The scripted sample at frame i of a recording at rate.
std::int16_t scriptedSample(const MicrophoneScript& script, std::size_t i, double rate) {
    // A script without a rate yields silence.
    if (script.sampleRate <= 0) return 0;
    // Maps a recording frame to the script's own rate by truncation. With a 16000 Hz script and an
    // 8000 Hz recording, frame 10 reads script sample 20; past the script's end it reads 0.
    const auto at = static_cast<std::size_t>(static_cast<double>(i) * script.sampleRate / rate);
    return at < script.samples.size() ? script.samples[at] : std::int16_t{0};
}

}  // namespace

std::shared_ptr<AudioRecorder> AudioRecorder::create(const std::string& path, const AudioRecorderSettings& settings,
                                                     AudioError* error) {
    auto fail = [&](AudioError e) -> std::shared_ptr<AudioRecorder> {
        if (error) *error = std::move(e);
        return nullptr;
    };
    AudioSimulator& sim = AudioSimulator::shared();
    if (sim.recorderCreationFails())
        return fail({kAudioErrorDomain, AudioErrorScripted, "The recorder cannot be made"});
    if (auto e = unsupported(settings)) return fail(*e);
    // An empty path or a directory is refused before any file is written.
    if (path.empty() || file::isDirectory(path))
        return fail({kAudioErrorDomain, AudioErrorFileNotWritable, "No file to record into"});
    auto recorder = std::make_shared<AudioRecorder>(Key{}, path, settings, sim.nextId());
    // Writing the file with no samples now makes a path that cannot be written fail at creation
    // rather than at record().
    if (!recorder->prepareToRecord())
        return fail({kAudioErrorDomain, AudioErrorFileNotWritable, "The file cannot be written"});
    // Registered so that raiseEncodeError can reach this recorder.
    sim.add(recorder);
    return recorder;
}

AudioRecorder::AudioRecorder(Key, std::string path, AudioRecorderSettings settings, std::uint64_t id)
    : path_(std::move(path)), settings_(settings), id_(id) {}

// Ends the back end's capture and discards what it returns; no delegate callback follows.
AudioRecorder::~AudioRecorder() {
    if (recording_) {
        if (auto backend = AudioSimulator::shared().backend()) backend->stopCapture(id_);
    }
}

std::weak_ptr<AudioRecorderDelegate> AudioRecorder::delegate() const {
    std::lock_guard lock(m_);
    return delegate_;
}

void AudioRecorder::setDelegate(std::weak_ptr<AudioRecorderDelegate> delegate) {
    std::lock_guard lock(m_);
    delegate_ = std::move(delegate);
}

bool AudioRecorder::isMeteringEnabled() const {
    std::lock_guard lock(m_);
    return metering_;
}

void AudioRecorder::setMeteringEnabled(bool enabled) {
    std::lock_guard lock(m_);
    metering_ = enabled;
    // Switching metering off also drops the last reading, so the meter answers the floor.
    if (!enabled) average_ = kSilenceDecibels;
}

bool AudioRecorder::prepareToRecord() {
    std::lock_guard lock(m_);
    // While recording, the file in progress must not be overwritten by a file with no samples.
    if (recording_) return true;
    return file::writeAtomic(path_, fileLocked(false));
}

bool AudioRecorder::record() {
    std::lock_guard lock(m_);
    if (recording_) return true;
    AudioSimulator& sim = AudioSimulator::shared();
    // A copy of the script is taken, so a later setMicrophone does not change this recording.
    script_ = sim.microphone();
    captured_.clear();
    // Each record() starts the file over. If the write fails, whatever was left at the path is
    // removed.
    if (!file::writeAtomic(path_, fileLocked(false))) {
        file::remove(path_);  // an earlier recording there is not this one
        return false;
    }
    startNanos_ = Clock::monotonicNanos();
    recording_ = true;
    average_ = kSilenceDecibels;
    // The back end gets the rate truncated to an int; 22050.5 becomes 22050.
    if (auto backend = sim.backend()) backend->startCapture(id_, static_cast<int>(settings_.sampleRate));
    return true;
}

void AudioRecorder::stop() {
    bool written = false;
    {
        std::lock_guard lock(m_);
        if (!recording_) return;
        // Read before the state is reset; it sets how many scripted frames are made.
        const double elapsed = elapsedLocked();
        recording_ = false;
        average_ = kSilenceDecibels;
        std::optional<std::vector<std::int16_t>> captured;
        if (auto backend = AudioSimulator::shared().backend()) captured = backend->stopCapture(id_);
        if (captured) {
            captured_ = std::move(*captured);
        } else {
            // The 1e-6 absorbs rounding, so 0.5 s at 8000 Hz gives 4000 frames even if the product
            // lands just under 4000.
            const auto frames = static_cast<std::size_t>(std::floor(elapsed * settings_.sampleRate + 1e-6));
            captured_.resize(frames);
            for (std::size_t i = 0; i < frames; ++i) captured_[i] = scriptedSample(script_, i, settings_.sampleRate);
        }
        // The file is written while the lock is held, so no other call sees a half-finished state.
        written = file::writeAtomic(path_, fileLocked(true));
        if (!written) file::remove(path_);  // only the empty start is there: no recording
        // The samples are needed only to build the file, so their memory is released.
        captured_.clear();
        captured_.shrink_to_fit();
    }
    if (written) {
        // The file is written, but the reported success comes from the simulator's scripted
        // recordingsSucceed.
        deliver(true, AudioSimulator::shared().recordingsSucceed(), {});
    } else {
        // A failed write is reported as an encode error, not as a finish.
        deliver(false, false, {kAudioErrorDomain, AudioErrorEncode, "The recording could not be written"});
    }
}

// Stops without writing; the path keeps the file with no samples that record() wrote.
void AudioRecorder::failEncoding(const AudioError& error) {
    {
        std::lock_guard lock(m_);
        if (!recording_) return;
        recording_ = false;
        average_ = kSilenceDecibels;
        // Whatever the back end captured is discarded.
        if (auto backend = AudioSimulator::shared().backend()) backend->stopCapture(id_);
    }
    deliver(false, false, error);
}

void AudioRecorder::deliver(bool finished, bool successfully, const AudioError& error) {
    // Always posted, even when called on the main thread, so the callback runs later on the main
    // run loop. The captured shared pointer keeps the recorder alive until then. The delegate is
    // read when the callback runs, not when it is posted.
    RunLoop::main().post([self = shared_from_this(), finished, successfully, error] {
        auto delegate = self->delegate().lock();
        if (!delegate) return;
        if (finished) {
            delegate->audioRecorderDidFinishRecording(*self, successfully);
        } else {
            delegate->audioRecorderEncodeErrorDidOccur(*self, error);
        }
    });
}

bool AudioRecorder::isRecording() const {
    std::lock_guard lock(m_);
    return recording_;
}

double AudioRecorder::currentTime() const {
    std::lock_guard lock(m_);
    return recording_ ? elapsedLocked() : 0.0;
}

double AudioRecorder::elapsedLocked() const {
    // A clock reading before the start counts as 0.
    return static_cast<double>(std::max<std::int64_t>(0, Clock::monotonicNanos() - startNanos_)) / 1e9;
}

void AudioRecorder::updateMeters() {
    std::lock_guard lock(m_);
    if (!metering_ || !recording_) {
        average_ = kSilenceDecibels;
        return;
    }
    const double t = elapsedLocked();
    // A real microphone is metered from what it hears.
    if (auto backend = AudioSimulator::shared().backend()) {
        // A level from the back end wins, clamped to between -160 and 0 dB.
        if (auto level = backend->captureLevel(id_, kRecordMeterWindow)) {
            average_ = std::clamp(*level, kSilenceDecibels, 0.0f);
            return;
        }
    }
    // The level points are sorted by time (setMicrophone sorts them), and the last point at or
    // before t wins. With points at 0 s (-40) and 1 s (-10), t = 0.5 reads -40; before the first
    // point the meter reads the floor.
    if (!script_.levels.empty()) {
        average_ = kSilenceDecibels;
        for (const auto& point : script_.levels) {
            if (point.time > t) break;
            average_ = std::clamp(point.decibels, kSilenceDecibels, 0.0f);
        }
        return;
    }
    // No curve: measure the scripted samples just heard (silence past their end).
    const double rate = script_.sampleRate > 0 ? script_.sampleRate : 0.0;
    const double count = static_cast<double>(script_.samples.size());
    // The window covers the script samples from about 50 ms before t up to t; at 8000 Hz that is
    // about 400 samples. Both ends are clamped to the script's length, so past its end the window
    // is empty.
    const auto first = static_cast<std::size_t>(std::clamp(std::floor((t - kRecordMeterWindow) * rate), 0.0, count));
    const auto last = static_cast<std::size_t>(std::clamp(std::ceil(t * rate), 0.0, count));
    // An empty window reads the silence floor.
    average_ = last > first ? averagePowerOf(script_.samples.data() + first, last - first) : kSilenceDecibels;
}

float AudioRecorder::averagePowerForChannel(int channel) const {
    std::lock_guard lock(m_);
    // The recording is mono, so only channel 0 has a level.
    return channel == 0 ? average_ : kSilenceDecibels;
}

// The CAF image: header, "desc", "free" padding up to the samples, "data" (its size unknown
// while recording, as a recorder leaves it until it finishes).
Data AudioRecorder::fileLocked(bool finished) const {
    // An unfinished file has no sample bytes.
    const std::size_t sampleBytes = finished ? captured_.size() * 2 : 0;
    Data out(kSamplesAt + sampleBytes, 0);
    setTag(out, 0, "caff");
    // Two bytes of version 1; the two flag bytes that follow stay zero.
    setBe(out, 4, 1, 2);  // version; flags 0
    setTag(out, 8, "desc");
    // The desc chunk's size: its bytes run from 20 up to the free tag at 52, which is 32 bytes.
    setBe(out, 12, 32, 8);
    // The sample rate is stored as the raw bits of the double, most significant byte first.
    setBe(out, 20, std::bit_cast<std::uint64_t>(settings_.sampleRate), 8);
    setTag(out, 28, "lpcm");
    setBe(out, 32, settings_.bigEndian ? 0 : 2, 4);  // integer; the little-endian flag
    setBe(out, 36, 2, 4);                            // bytes per packet
    setBe(out, 40, 1, 4);                            // frames per packet
    setBe(out, 44, 1, 4);                            // channels
    setBe(out, 48, 16, 4);                           // bits per channel
    setTag(out, 52, "free");
    // After the free chunk's bytes come the data chunk's header and its edit count (0).
    const std::size_t dataChunk = kSamplesAt - 12 - 4;
    // The free chunk's bytes run from 64, after its 12-byte header at 52, up to the data chunk:
    // 4080 - 64 = 4016.
    setBe(out, 56, dataChunk - 64, 8);
    setTag(out, dataChunk, "data");
    // The size counts the 4-byte edit count as well: 4000 samples give 8004.
    setBe(out, dataChunk + 4, finished ? 4 + sampleBytes : kUnknownSize, 8);
    for (std::size_t i = 0; finished && i < captured_.size(); ++i) {
        // The cast to uint16 keeps the two's-complement bits. With little-endian order, -2 is
        // written as FE then FF.
        const auto u = static_cast<std::uint16_t>(captured_[i]);
        const auto hi = static_cast<std::uint8_t>(u >> 8), lo = static_cast<std::uint8_t>(u);
        out[kSamplesAt + 2 * i] = settings_.bigEndian ? hi : lo;
        out[kSamplesAt + 2 * i + 1] = settings_.bigEndian ? lo : hi;
    }
    return out;
}

}  // namespace plat
