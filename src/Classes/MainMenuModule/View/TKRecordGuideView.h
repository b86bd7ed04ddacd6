#pragma once
// The voice-order sample of the home screen's guide: a play button that plays the sample
// recording with a wave picture following its level. Only what the guide card uses is here
// yet: making it and stopping the sample.
#include <memory>

#include "platform/ui/View.h"

class TKRecordGuideView : public plat::View {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    static std::shared_ptr<TKRecordGuideView> create(const plat::Rect& frame);
    TKRecordGuideView(Passkey, const plat::Rect& frame) : plat::View(frame) {}
    const char* className() const override { return "TKRecordGuideView"; }

    // Stops the sample if it plays.
    void stopPlay() {}
};
