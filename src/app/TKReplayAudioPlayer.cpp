/*
 * Bridges the map facade's replay hook to the shared audio manager. install builds one player and
 * gives the facade four callbacks: the playing state and meter levels are read straight from the
 * audio manager, while start and stop go through the player, which their lambdas keep alive for
 * the process. startPlay stores the end callback and makes the player the manager's delegate.
 * playSucceed and playFailed both end in finish, which drops the delegate and calls the stored
 * callback.
 */
#include "app/TKReplayAudioPlayer.h"

#include "Classes/TuKaKit/LocationMapService/TKMapViewManager.h"
#include "Classes/TuKaKit/TuKaUtils/AudioManager.h"

std::shared_ptr<TKReplayAudioPlayer> TKReplayAudioPlayer::create() {
    return std::make_shared<TKReplayAudioPlayer>(Passkey{});
}

void TKReplayAudioPlayer::install() {
    auto player = create();
    TKMapViewManager::setReplayAudio({
        [] { return AudioManager::sharedInstance()->isPlaying(); },
        [player] { player->stopPlay(); },
        [player](const std::optional<plat::Data>& amr, std::function<void(bool)> ended) {
            player->startPlay(amr, std::move(ended));
        },
        [] { return AudioManager::sharedInstance()->playMeters(); },
    });
}

void TKReplayAudioPlayer::startPlay(const std::optional<plat::Data>& amr, std::function<void(bool)> ended) {
    auto manager = AudioManager::sharedInstance();
    ended_ = std::move(ended);
    manager->setDelegate(weak_from_this());
    // Data that cannot be played ends the replay at once, as a decoding error would.
    if (!manager->startPlayWithAMRData(amr)) finish(*manager, false);
}

void TKReplayAudioPlayer::stopPlay() {
    auto manager = AudioManager::sharedInstance();
    manager->stopPlay();
    // The delegate is cleared only while this player still holds it, so a delegate set by someone
    // else since then is left in place.
    if (manager->delegate().lock().get() == this) manager->setDelegate({});
    ended_ = nullptr;
}

void TKReplayAudioPlayer::playSucceed(AudioManager& manager) { finish(manager, true); }

void TKReplayAudioPlayer::playFailed(AudioManager& manager, const plat::AudioError&) { finish(manager, false); }

void TKReplayAudioPlayer::finish(AudioManager& manager, bool succeeded) {
    if (manager.delegate().lock().get() == this) manager.setDelegate({});
    // The callback is moved out and cleared before it runs, so a callback that starts a new replay
    // keeps the end callback it stores.
    auto ended = std::move(ended_);
    ended_ = nullptr;
    if (ended) ended(succeeded);
}
