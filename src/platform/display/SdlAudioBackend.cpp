/*
 * Plays sounds and records from the microphone through SDL2 audio devices. create opens the output
 * device with mix as its callback. startOutput converts a whole sound to the device's stereo
 * 16-bit format up front and stores it as a Voice keyed by id, and mix sums every voice into each
 * buffer SDL asks for. startCapture opens an input device whose capture callback appends to
 * captured_, which captureLevel meters and stopCapture hands over. The mutex m_ guards voices_ and
 * the capture state, which the caller's threads and SDL's callback thread share.
 */
#include "platform/display/SdlAudioBackend.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/audio/AudioError.h"
#include "platform/audio/PcmSound.h"

namespace plat {

namespace {

constexpr int kChannels = 2;
// A recording longer than this keeps only its first part (the client's limit is far shorter).
constexpr std::size_t kMaxCaptureSamples = 8000 * 600;

}  // namespace

std::shared_ptr<SdlAudioBackend> SdlAudioBackend::create() {
    // Each successful SDL_InitSubSystem is matched by one SDL_QuitSubSystem: here on the no-device
    // path, otherwise in the destructor.
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return nullptr;
    if (SDL_GetNumAudioDevices(0) <= 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    // The callback's user data is fixed at opening: make the object first.
    auto backend = std::make_shared<SdlAudioBackend>(Passkey{}, 0, 44100);
    SDL_AudioSpec want{}, have{};
    want.freq = backend->rate_;
    want.format = AUDIO_S16SYS;
    want.channels = kChannels;
    want.samples = 1024;
    want.callback = &SdlAudioBackend::mix;
    want.userdata = backend.get();
    // have is not read: with no changes allowed, SDL converts to the format asked, so mix always
    // fills stereo 16-bit at rate_.
    backend->output_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (backend->output_ == 0) return nullptr;  // the destructor quits the subsystem
    // Unpausing starts the callback; mix may run from here on.
    SDL_PauseAudioDevice(backend->output_, 0);
    return backend;
}

SdlAudioBackend::SdlAudioBackend(Passkey, std::uint32_t device, int rate) : output_(device), rate_(rate) {}

SdlAudioBackend::~SdlAudioBackend() {
    if (input_) SDL_CloseAudioDevice(input_);
    if (output_) SDL_CloseAudioDevice(output_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudioBackend::startOutput(std::uint64_t id, const PcmSound& sound, double from, float volume) {
    // A sound with no samples, with channels other than 1 or 2, or with no rate is ignored, and
    // any voice already under this id keeps playing.
    if (sound.samples.empty() || sound.channels < 1 || sound.channels > 2 || sound.sampleRate <= 0) return;
    SDL_AudioStream* stream = SDL_NewAudioStream(AUDIO_S16SYS, static_cast<Uint8>(sound.channels), sound.sampleRate,
                                                 AUDIO_S16SYS, kChannels, rate_);
    if (!stream) return;
    // from is seconds into the sound: 1.5 s of a 22050 Hz stereo sound skips 33075 frames, 66150
    // samples. The skip is capped at the sound's length, so a start past the end leaves nothing.
    const std::size_t skip = std::min(sound.samples.size(),
                                      static_cast<std::size_t>(std::max(0.0, from) * sound.sampleRate) *
                                          static_cast<std::size_t>(sound.channels));
    Voice v;
    v.volume = std::clamp(volume, 0.0f, 1.0f);
    const std::size_t bytes = (sound.samples.size() - skip) * sizeof(std::int16_t);
    // The whole rest is put and flushed at once so the stream yields every converted sample. If
    // the put fails or nothing is left, the voice is stored empty, and mix erases it on its next
    // call.
    if (bytes > 0 && SDL_AudioStreamPut(stream, sound.samples.data() + skip, static_cast<int>(bytes)) == 0) {
        SDL_AudioStreamFlush(stream);
        v.samples.resize(static_cast<std::size_t>(SDL_AudioStreamAvailable(stream)) / sizeof(std::int16_t));
        const int got = SDL_AudioStreamGet(stream, v.samples.data(), static_cast<int>(v.samples.size() * sizeof(std::int16_t)));
        // Trimmed to what SDL_AudioStreamGet returned, which may be less than Available reported;
        // a negative answer leaves the voice empty.
        v.samples.resize(got > 0 ? static_cast<std::size_t>(got) / sizeof(std::int16_t) : 0);
    }
    SDL_FreeAudioStream(stream);
    // Only the map update holds the lock, so the conversion above does not hold up mix; a voice
    // under the same id is replaced and starts over.
    std::lock_guard lk(m_);
    voices_[id] = std::move(v);
}

void SdlAudioBackend::stopOutput(std::uint64_t id) {
    std::lock_guard lk(m_);
    voices_.erase(id);
}

void SdlAudioBackend::mix(void* self, std::uint8_t* stream, int length) {
    auto* b = static_cast<SdlAudioBackend*>(self);
    // n counts int16 samples of interleaved stereo; a voice ending mid-buffer leaves zeros after
    // its last sample.
    const std::size_t n = static_cast<std::size_t>(length) / sizeof(std::int16_t);
    std::vector<float> acc(n, 0.0f);
    {
        std::lock_guard lk(b->m_);
        for (auto it = b->voices_.begin(); it != b->voices_.end();) {
            Voice& v = it->second;
            const std::size_t take = std::min(n, v.samples.size() - v.position);
            // Sums in float so several loud voices do not wrap; the total is clamped to the 16-bit
            // range below.
            for (std::size_t i = 0; i < take; ++i) acc[i] += float(v.samples[v.position + i]) * v.volume;
            v.position += take;
            // A voice is erased in the same pass that hands out its last sample.
            it = v.position >= v.samples.size() ? b->voices_.erase(it) : std::next(it);
        }
    }
    std::vector<std::int16_t> out(n);
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::int16_t>(std::clamp(acc[i], -32768.0f, 32767.0f));
    std::memcpy(stream, out.data(), n * sizeof(std::int16_t));
}

// A recording in progress is dropped for the new one: its samples are cleared and its id replaced,
// so the old id then gets nullopt from captureLevel and stopCapture.
void SdlAudioBackend::startCapture(std::uint64_t id, int sampleRate) {
    SDL_AudioDeviceID old = 0;
    {
        std::lock_guard lk(m_);
        old = std::exchange(input_, 0);
        captured_.clear();
        captureId_ = id;
    }
    // Closing waits for a running callback, which takes m_.
    if (old) SDL_CloseAudioDevice(old);
    SDL_AudioSpec want{}, have{};
    // A rate of zero or less asks for 8000 Hz.
    want.freq = sampleRate > 0 ? sampleRate : 8000;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    want.callback = &SdlAudioBackend::capture;
    want.userdata = this;
    // No changes allowed: SDL converts the microphone to the rate and format asked.
    const SDL_AudioDeviceID dev = SDL_OpenAudioDevice(nullptr, 1, &want, &have, 0);
    // On failure input_ stays 0 while captureId_ already holds id, so captureLevel and stopCapture
    // for this id answer nullopt.
    if (dev == 0) {
        std::fprintf(stderr, "plat: warning: the microphone cannot be opened (%s); recording silence\n", SDL_GetError());
        return;
    }
    {
        std::lock_guard lk(m_);
        input_ = dev;
        // captureRate_ is what captureLevel uses to turn seconds into a sample count.
        captureRate_ = have.freq > 0 ? have.freq : want.freq;
    }
    SDL_PauseAudioDevice(dev, 0);
}

std::optional<float> SdlAudioBackend::captureLevel(std::uint64_t id, double seconds) {
    std::lock_guard lk(m_);
    if (id != captureId_ || input_ == 0) return std::nullopt;
    // seconds become a count of the newest samples: 0.1 s at 8000 Hz looks at the last 800. With
    // fewer captured, all of them are used.
    const auto window = static_cast<std::size_t>(std::max(0.0, seconds) * captureRate_);
    const std::size_t n = std::min(window, captured_.size());
    // Nothing captured yet, or a zero window, reads as kSilenceDecibels rather than nullopt.
    if (n == 0) return kSilenceDecibels;
    return averagePowerOf(captured_.data() + (captured_.size() - n), n);
}

void SdlAudioBackend::capture(void* self, std::uint8_t* stream, int length) {
    auto* b = static_cast<SdlAudioBackend*>(self);
    const std::size_t n = static_cast<std::size_t>(length) / sizeof(std::int16_t);
    std::lock_guard lk(b->m_);
    // Once captured_ holds kMaxCaptureSamples, room is 0 and later buffers are dropped, so the
    // recording keeps its start.
    const std::size_t room = kMaxCaptureSamples - std::min(kMaxCaptureSamples, b->captured_.size());
    const std::size_t take = std::min(n, room);
    const auto* s = reinterpret_cast<const std::int16_t*>(stream);
    b->captured_.insert(b->captured_.end(), s, s + take);
}

std::optional<std::vector<std::int16_t>> SdlAudioBackend::stopCapture(std::uint64_t id) {
    SDL_AudioDeviceID dev = 0;
    {
        std::lock_guard lk(m_);
        // Answers only for the current recording with an open device. The device is taken out
        // under the lock, so a second stop finds input_ at 0.
        if (id != captureId_ || input_ == 0) return std::nullopt;
        dev = input_;
        input_ = 0;
    }
    // Closing waits for a running callback, which takes m_: close outside it.
    SDL_CloseAudioDevice(dev);
    std::lock_guard lk(m_);
    // Once the device is closed no callback adds to captured_; the samples leave the object, and
    // the next startCapture clears captured_ before use.
    return std::move(captured_);
}

}  // namespace plat
