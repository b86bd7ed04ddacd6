#pragma once
// The voice-order sample of the home screen's guide: a play button labelled "听听示例" that plays
// the sample recording "guide_record" through the audio manager, with a wave picture above it
// following the playback level; a second tap, the end of the sample or an error stops it.
#include <memory>

#include "Classes/TuKaKit/TuKaUtils/AudioManagerDelegate.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"

class TKRecordGuideView : public plat::View, public AudioManagerDelegate {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    static std::shared_ptr<TKRecordGuideView> create(const plat::Rect& frame);
    TKRecordGuideView(Passkey, const plat::Rect& frame) : plat::View(Key{}, frame) {}
    ~TKRecordGuideView() override;
    const char* className() const override { return "TKRecordGuideView"; }

    // Plays the sample, or stops whatever the audio manager's player plays.
    void soundClick();
    void updatePlayMeters();
    // Back to the play pictures, the player stopped, no wave.
    void stopPlay();
    void stopTimer();

    void playSucceed(AudioManager& manager) override;
    void playFailed(AudioManager& manager, const plat::AudioError& error) override;

    const std::shared_ptr<plat::ImageView>& waveImageView() const { return waveImageView_; }
    const std::shared_ptr<plat::Button>& soundButton() const { return soundButton_; }
    const plat::TimerPtr& timerPlayer() const { return timerPlayer_; }

private:
    void build();
    void showButtonImages(const char* normal, const char* pressed);

    std::shared_ptr<plat::ImageView> waveImageView_;
    std::shared_ptr<plat::Button> soundButton_;
    plat::TimerPtr timerPlayer_;
};
