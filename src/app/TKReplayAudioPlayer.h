#pragma once
// Plays the voice bubble's replay through the audio manager for the map facade: the facade
// lives below the audio manager's callers and only knows the replay hook. While a replay runs
// this object is the audio manager's delegate; the end of the replay clears it again.
#include <functional>
#include <memory>
#include <optional>

#include "Classes/TuKaKit/TuKaUtils/AudioManagerDelegate.h"
#include "platform/foundation/Value.h"

class TKReplayAudioPlayer : public AudioManagerDelegate, public std::enable_shared_from_this<TKReplayAudioPlayer> {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    explicit TKReplayAudioPlayer(Passkey) {}
    static std::shared_ptr<TKReplayAudioPlayer> create();

    // Registers the player as the map facade's replay (kept for the process).
    static void install();

    void startPlay(const std::optional<plat::Data>& amr, std::function<void(bool)> ended);
    // Stops the replay on a second tap: the caller ends it itself, so nothing is called back,
    // and the audio manager's delegate is cleared as at the replay's end.
    void stopPlay();
    void playSucceed(AudioManager& manager) override;
    void playFailed(AudioManager& manager, const plat::AudioError& error) override;

private:
    void finish(AudioManager& manager, bool succeeded);

    std::function<void(bool)> ended_;
};
