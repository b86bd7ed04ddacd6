/*
 * Drives the recorder and the player for voice orders. startRecord asks for microphone permission
 * when the session offers that question. innerStartRecord then sets up the session and records PCM
 * into the temporary file. When the recorder finishes, the file is read and converted to AMR,
 * written back in place of the PCM, and handed to the delegate, or a failure is reported instead.
 * playWithData stops any current player and replays the data, converting AMR to WAVE first.
 * Interface sounds are cached by name. The recorder, the delegate and the interruption date share
 * one mutex.
 */
#include "Classes/TuKaKit/TuKaUtils/AudioManager.h"

#include "Classes/TuKaKit/CommonView/TKAlertView.h"
#include "Classes/TuKaKit/CommonView/TKSoundHook.h"
#include "Classes/TuKaKit/CoreKit/TukAnalytics.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "Classes/TuKaKit/TuKaUtils/VoiceConvert.h"
#include "platform/audio/AudioSession.h"
#include "platform/audio/SoundManifest.h"
#include "platform/audio/SystemSound.h"
#include "platform/foundation/File.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/Services.h"
#include "platform/foundation/WeakCall.h"
#include "platform/foundation/WriteFailures.h"

namespace {
constexpr const char* kSoundType = "m4a";
constexpr std::size_t kAmrMagicLength = 6;  // "#!AMR\n"
}  // namespace

AudioManager::AudioManager(Passkey, std::weak_ptr<AudioManagerDelegate> delegate) : delegate_(std::move(delegate)) {}

std::shared_ptr<AudioManager> AudioManager::create(std::weak_ptr<AudioManagerDelegate> delegate) {
    auto manager = std::make_shared<AudioManager>(Passkey{}, std::move(delegate));
    const std::weak_ptr<AudioManager> weak = manager;
    plat::AudioSession::shared().setInterruptionListener(
        plat::weakCall(weak, [](auto& self, std::uint32_t state) { self.interruptionChanged(state); }));
    return manager;
}

std::shared_ptr<AudioManager> AudioManager::sharedInstance() {
    // The shared manager starts with no delegate; callers attach one with setDelegate.
    return plat::Singleton<AudioManager>::instance([] { return create({}); });
}

AudioManager::~AudioManager() {
    if (recorder_) recorder_->setDelegate({});
    if (player_) {
        player_->stop();
        player_->setDelegate({});
    }
}

std::weak_ptr<AudioManagerDelegate> AudioManager::delegate() const {
    std::lock_guard lock(m_);
    return delegate_;
}

void AudioManager::setDelegate(std::weak_ptr<AudioManagerDelegate> delegate) {
    std::lock_guard lock(m_);
    delegate_ = std::move(delegate);
}

// The strong reference is taken under the lock, so the delegate stays alive for the call that
// follows even if it is replaced meanwhile.
std::shared_ptr<AudioManagerDelegate> AudioManager::lockedDelegate() const {
    std::lock_guard lock(m_);
    return delegate_.lock();
}

std::optional<plat::Date> AudioManager::interruptionDate() const {
    std::lock_guard lock(m_);
    return interruptionDate_;
}

void AudioManager::setInterruptionDate(std::optional<plat::Date> date) {
    std::lock_guard lock(m_);
    interruptionDate_ = date;
}

// ---- Recording ----

void AudioManager::startRecord() {
    plat::AudioSession& session = plat::AudioSession::shared();
    // When no permission question is offered, recording starts at once, and a failure to start is
    // reported through cannotRecord.
    if (!session.offersRecordPermissionQuestion()) {
        if (!innerStartRecord()) cannotRecord();
        return;
    }
    const std::weak_ptr<AudioManager> weak = weak_from_this();
    session.requestRecordPermission([weak](bool granted) {
        // The answer is stored before the weak check, so it is kept even when the manager is
        // already gone.
        TKGlobalSetting::sharedInstance()->setRecordGranted(granted);
        auto self = weak.lock();
        if (!self) return;
        if (granted) {
            if (!self->innerStartRecord()) self->cannotRecord();
        } else {
            // The refusal alert goes to the main thread, because the answer arrives on a worker
            // thread.
            plat::performOnMain([self] { self->showPromptInfo(); }, true);
        }
    });
}

bool AudioManager::innerStartRecord() {
    plat::AudioSession& session = plat::AudioSession::shared();
    session.setCategory(plat::AudioSessionCategory::PlayAndRecord);
    session.setActive(true);
    session.overrideOutputToSpeaker(true);

    const plat::AudioRecorderSettings settings;  // 8000 Hz, mono, 16-bit little-endian integer PCM
    const std::string path = plat::file::join(plat::Sandbox::temporary(), kRecordFileName);
    std::shared_ptr<plat::AudioRecorder> recorder;
    {
        std::lock_guard lock(m_);
        // An existing recorder is reused, so a second start without stopRecord drives the same
        // recorder. stopRecord clears it, so the next start makes a new one.
        if (!recorder_) {
            plat::AudioError error;
            recorder_ = plat::AudioRecorder::create(path, settings, &error);
            // The guard releases the lock on return, and startRecord turns this false into
            // cannotRecord.
            if (!recorder_) return false;
        }
        // A copy is taken so the recorder is driven outside the lock, while stopRecord may clear
        // the member at the same time.
        recorder = recorder_;
    }
    recorder->setMeteringEnabled(true);
    recorder->setDelegate(weak_from_this());
    return recorder->record();
}

void AudioManager::cannotRecord() {
    plat::WriteFailures::note("the voice recording", false, "this recording is not made");
    plat::performOnMain(
        plat::weakCall(weak_from_this(),
                       [](AudioManager& self) {
                           if (auto delegate = self.lockedDelegate())
                               delegate->recordFailed(self, plat::AudioError{kErrorDomain, kErrorCannotRecord,
                                                                             "the recording cannot be written"});
                       }),
        false);
}

void AudioManager::showPromptInfo() {
    TukAnalytics::didEvent("vc_record_fail");
    TKAlertView::showWithTitle(std::string(), std::string(kMicrophoneMessage), {}, std::nullopt, std::nullopt);
    if (auto delegate = lockedDelegate())
        delegate->recordFailed(*this, plat::AudioError{kErrorDomain, kErrorMicrophoneRefused, {}});
}

void AudioManager::stopRecord() {
    std::shared_ptr<plat::AudioRecorder> recorder;
    {
        std::lock_guard lock(m_);
        // The recorder is swapped out under the lock, so a second stopRecord finds nothing and
        // stop runs once per recording.
        recorder.swap(recorder_);
    }
    if (recorder) recorder->stop();
}

float AudioManager::recordMeters() {
    std::shared_ptr<plat::AudioRecorder> recorder;
    {
        std::lock_guard lock(m_);
        recorder = recorder_;
    }
    // With no recording under way, the meter reads 0.
    if (!recorder) return 0;
    recorder->updateMeters();
    return recorder->averagePowerForChannel(0);
}

// The success flag is not looked at: usable sound may come with a failure.
void AudioManager::audioRecorderDidFinishRecording(plat::AudioRecorder& recorder, bool /*successfully*/) {
    const std::string& path = recorder.path();
    const std::optional<plat::Data> pcm = plat::file::read(path);
    // The data is converted as mono 16-bit, matching the recorder settings. A missing file or a
    // refused layout leaves amr empty.
    const std::optional<plat::Data> amr = pcm ? convertPcmToAmr(*pcm, 1, 16) : std::nullopt;
    // A result no longer than the six-byte AMR header holds no frame. For example, a recording
    // shorter than one 320-byte PCM frame yields just those 6 bytes.
    const bool hasFrame = amr && amr->size() > kAmrMagicLength;
    if (hasFrame) {
        // The sound goes on from memory; the raw recording left in the file's place must not
        // pass for the encoded one.
        const bool saved = plat::file::writeAtomic(path, *amr);
        plat::WriteFailures::note("the voice recording", saved, "the order goes on with it from memory");
        if (!saved) plat::file::remove(path);
    }

    auto delegate = lockedDelegate();
    if (!delegate) return;
    if (hasFrame) {
        // The delegate gets the AMR bytes from memory, whether or not the file write succeeded.
        delegate->recordSucceed(*this, amr);
    } else {
        // Passed on as a success, an empty recording would send the order without its voice.
        delegate->recordFailed(*this, plat::AudioError{kErrorDomain, kErrorNoSound, "no sound recorded"});
    }
}

void AudioManager::audioRecorderEncodeErrorDidOccur(plat::AudioRecorder&, const plat::AudioError& error) {
    // A platform encode error is reported as the cannot-record failure. Any other error reaches
    // the delegate as the recorder gave it.
    if (error.domain == plat::kAudioErrorDomain && error.code == plat::AudioErrorEncode) {
        cannotRecord();
        return;
    }
    if (auto delegate = lockedDelegate()) delegate->recordFailed(*this, error);
}

// ---- Playing ----

bool AudioManager::playWithData(const std::optional<plat::Data>& data, bool isAMR) {
    plat::AudioSession& session = plat::AudioSession::shared();
    session.setCategory(plat::AudioSessionCategory::Playback);
    session.setActive(true);
    // The session is switched to playback even when there is no data to play.
    if (!data) return false;
    // Any current player is stopped and dropped before the new one takes its place.
    stopPlay();

    std::optional<plat::Data> wave;
    // When the conversion fails, wave stays empty and the player gets the data as it is.
    if (isAMR) wave = convertAmrToWave(*data);
    plat::AudioError error;
    player_ = plat::AudioPlayer::create(wave ? *wave : *data, &error);
    if (!player_) return false;
    player_->setDelegate(weak_from_this());
    player_->setVolume(1.0f);
    player_->setMeteringEnabled(true);
    player_->prepareToPlay();
    return player_->play();
}

bool AudioManager::startPlayWithFile(const std::string& name) {
    return playWithData(plat::SoundManifest::data(name, kSoundType), false);
}

void AudioManager::startPlayAudioFile(const std::string& name) {
    const std::optional<plat::Value> soundOn = plat::UserDefaults::standard().object("isSoundOn");
    // Sound stays on unless the default exists and is false; a missing key counts as on.
    if (soundOn && !plat::UserDefaults::standard().boolValue("isSoundOn")) return;

    std::shared_ptr<plat::SystemSound> sound;
    {
        std::lock_guard lock(soundsMutex_);
        auto it = sounds_.find(name);
        // A sound is created on first use under the sounds lock, so threads playing the same name
        // share it. A name whose creation fails is not cached and is tried again next time.
        if (it == sounds_.end()) {
            sound = plat::SystemSound::create(name, kSoundType);
            if (sound) sounds_.emplace(name, sound);
        } else {
            sound = it->second;
        }
    }
    // The sound is played outside the lock.
    if (sound) sound->play();
}

void AudioManager::stopPlay() {
    if (!player_) return;
    player_->stop();
    player_.reset();
}

float AudioManager::playMeters() {
    if (!player_) return 0;
    player_->updateMeters();
    return player_->averagePowerForChannel(0);
}

bool AudioManager::isPlaying() const { return player_ && player_->isPlaying(); }

void AudioManager::audioPlayerDidFinishPlaying(plat::AudioPlayer&, bool) {
    // The player is dropped when it finishes, so isPlaying and playMeters then report false and 0.
    stopPlay();
    if (auto delegate = lockedDelegate()) delegate->playSucceed(*this);
}

void AudioManager::audioPlayerDecodeErrorDidOccur(plat::AudioPlayer&, const plat::AudioError& error) {
    stopPlay();
    if (auto delegate = lockedDelegate()) delegate->playFailed(*this, error);
}

// ---- Session ----

bool AudioManager::isMuted() const {
    const std::optional<std::string> route = plat::AudioSession::shared().currentRoute();
    // With no route known, the session is not taken as muted; an empty route counts as muted.
    if (!route) return false;
    return route->empty();
}

bool AudioManager::isRecentInterrupt() const {
    const std::optional<plat::Date> date = interruptionDate();
    // An interruption counts as recent within 2 seconds: one 1.5 s ago is recent, one 2 s ago is
    // not.
    return date && plat::Date::now().timeIntervalSince(*date) < 2.0;
}

void AudioManager::interruptionChanged(std::uint32_t state) {
    // Any other state is ignored and changes nothing.
    if (state != plat::kAudioSessionBeginInterruption && state != plat::kAudioSessionEndInterruption) return;
    // The state is 1 while interrupted and 0 after the interruption ends; isNormal reads it.
    interruptionState_ = state == plat::kAudioSessionBeginInterruption ? 1 : 0;
    setInterruptionDate(plat::Date::now());
    auto delegate = lockedDelegate();
    if (!delegate) return;
    if (state == plat::kAudioSessionBeginInterruption) {
        delegate->recordBeginInterruption(*this);
    } else {
        // The end of an interruption is always passed on with flags 0.
        delegate->recordEndInterruption(*this, 0);
    }
}
