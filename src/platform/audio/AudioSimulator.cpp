/*
 * Keeps the process-wide scripted audio environment behind the mutex m_. It holds the microphone
 * script, the record permission and its waiting questions, scripted failures, the route script,
 * the log of played sounds and the optional back end. Players and recorders register through add()
 * as weak pointers, with ids from nextId(), so raiseDecodeError and raiseEncodeError reach only
 * live ones. Answers, players and recorders are called after the lock is released, either on a
 * background thread or on the main run loop.
 */
#include "platform/audio/AudioSimulator.h"

#include <algorithm>

#include "platform/audio/AudioPlayer.h"
#include "platform/audio/AudioRecorder.h"
#include "platform/audio/AudioSession.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Services.h"
#include "platform/foundation/RecordLog.h"

namespace plat {

AudioSimulator& AudioSimulator::shared() {
    return *Singleton<AudioSimulator>::instance([] { return std::shared_ptr<AudioSimulator>(new AudioSimulator()); });
}

MicrophoneScript AudioSimulator::microphone() const {
    std::lock_guard lock(m_);
    return microphone_;
}

void AudioSimulator::setMicrophone(MicrophoneScript script) {
    // Sorted before storing, because the recorder's meter stops at the first point later than now.
    std::sort(script.levels.begin(), script.levels.end(),
              [](const LevelPoint& a, const LevelPoint& b) { return a.time < b.time; });
    std::lock_guard lock(m_);
    microphone_ = std::move(script);
}

RecordPermission AudioSimulator::recordPermission() const {
    std::lock_guard lock(m_);
    return permission_;
}

void AudioSimulator::setRecordPermission(RecordPermission permission) {
    std::lock_guard lock(m_);
    permission_ = permission;
}

void AudioSimulator::ask(std::function<void(bool)> answer) {
    bool granted = false;
    {
        std::lock_guard lock(m_);
        ++asked_;
        // The question is counted either way. While the permission is undetermined, the answer
        // waits for answerRecordPermission().
        if (permission_ == RecordPermission::Undetermined) {
            waiting_.push_back(std::move(answer));
            return;
        }
        granted = permission_ == RecordPermission::Granted;
    }
    // The platform answers on a thread of its own, never the main one.
    runInBackground([answer = std::move(answer), granted] {
        if (answer) answer(granted);
    });
}

void AudioSimulator::answerRecordPermission(bool granted) {
    std::vector<std::function<void(bool)>> waiting;
    {
        std::lock_guard lock(m_);
        // The answer becomes the stored permission, so later questions are answered at once.
        permission_ = granted ? RecordPermission::Granted : RecordPermission::Denied;
        // The swap empties the queue under the lock; the waiting answers run after it is released.
        waiting.swap(waiting_);
    }
    for (auto& answer : waiting)
        runInBackground([answer = std::move(answer), granted] {
            if (answer) answer(granted);
        });
}

int AudioSimulator::questionsAsked() const {
    std::lock_guard lock(m_);
    return asked_;
}

int AudioSimulator::questionsWaiting() const {
    std::lock_guard lock(m_);
    return static_cast<int>(waiting_.size());
}

void AudioSimulator::beginInterruption() { AudioSession::shared().interrupt(kAudioSessionBeginInterruption); }

void AudioSimulator::endInterruption() { AudioSession::shared().interrupt(kAudioSessionEndInterruption); }

bool AudioSimulator::recorderCreationFails() const {
    std::lock_guard lock(m_);
    return creationFails_;
}

void AudioSimulator::setRecorderCreationFails(bool fails) {
    std::lock_guard lock(m_);
    creationFails_ = fails;
}

bool AudioSimulator::recordingsSucceed() const {
    std::lock_guard lock(m_);
    return recordingsSucceed_;
}

void AudioSimulator::setRecordingsSucceed(bool succeed) {
    std::lock_guard lock(m_);
    recordingsSucceed_ = succeed;
}

void AudioSimulator::raiseEncodeError(const AudioError& error) {
    std::vector<std::shared_ptr<AudioRecorder>> live;
    {
        std::lock_guard lock(m_);
        // Live recorders are collected under the lock and failed outside it, since failEncoding()
        // takes each recorder's own lock; the shared pointers keep them alive meanwhile.
        for (auto& w : recorders_)
            if (auto r = w.lock()) live.push_back(std::move(r));
    }
    for (auto& r : live) r->failEncoding(error);
}

void AudioSimulator::raiseDecodeError(const AudioError& error) {
    std::vector<std::shared_ptr<AudioPlayer>> live;
    {
        std::lock_guard lock(m_);
        for (auto& w : players_)
            if (auto p = w.lock()) live.push_back(std::move(p));
    }
    for (auto& p : live) {
        // Players belong to the main thread, so each failure is sent there.
        performOnMain([p, error] { p->failDecoding(error); });
    }
}

void AudioSimulator::scriptRoute(std::optional<std::string> route) {
    std::lock_guard lock(m_);
    // Emplacing an empty optional scripts a failing route question, which is not the same as
    // clearing the script.
    route_.emplace(std::move(route));
}

void AudioSimulator::clearRouteScript() {
    std::lock_guard lock(m_);
    route_.reset();
}

std::optional<std::optional<std::string>> AudioSimulator::scriptedRoute() const {
    std::lock_guard lock(m_);
    return route_;
}

std::vector<PlayedSound> AudioSimulator::playedSounds() const {
    std::lock_guard lock(m_);
    return played_;
}

void AudioSimulator::clearPlayedSounds() {
    std::lock_guard lock(m_);
    played_.clear();
}

std::shared_ptr<AudioBackend> AudioSimulator::backend() const {
    std::lock_guard lock(m_);
    return backend_;
}

void AudioSimulator::setBackend(std::shared_ptr<AudioBackend> backend) {
    std::lock_guard lock(m_);
    backend_ = std::move(backend);
}

void AudioSimulator::reset() {
    std::lock_guard lock(m_);
    microphone_ = {};
    // Waiting answers are dropped without being called. Registered players and recorders and the
    // id counter are left as they are.
    permission_ = RecordPermission::Granted;
    waiting_.clear();
    asked_ = 0;
    creationFails_ = false;
    recordingsSucceed_ = true;
    route_.reset();
    played_.clear();
    backend_.reset();
}

void AudioSimulator::logSound(PlayedSound sound) {
    std::lock_guard lock(m_);
    appendRecord(played_, std::move(sound));
}

void AudioSimulator::add(const std::shared_ptr<AudioRecorder>& recorder) {
    std::lock_guard lock(m_);
    // Expired entries are pruned on each add, so the list does not keep growing with gone objects.
    std::erase_if(recorders_, [](const auto& w) { return w.expired(); });
    recorders_.push_back(recorder);
}

void AudioSimulator::add(const std::shared_ptr<AudioPlayer>& player) {
    std::lock_guard lock(m_);
    std::erase_if(players_, [](const auto& w) { return w.expired(); });
    players_.push_back(player);
}

std::uint64_t AudioSimulator::nextId() {
    std::lock_guard lock(m_);
    // Ids start at 1 and are shared by players and recorders, so a back end can tell every output
    // and capture apart.
    return ++lastId_;
}

}  // namespace plat
