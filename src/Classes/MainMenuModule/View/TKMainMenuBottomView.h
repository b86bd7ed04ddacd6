#pragma once
// The home page's bottom bar: the wide text button, which holds the press-and-hold call button
// and the voice/text switch, and the reservation button beside it. Three call types: voice
// (the call button covers the text button), text (the call button slid away, the switch leads
// back to voice) and text only (call button and switch both slid away). The type shown last is
// kept in the user defaults, so a new bar starts with it. The recording state is mirrored into
// the shared state. Main thread only.
#include <cstdint>
#include <memory>

#include "Classes/TuKaKit/TKBase/TKOrderBottomViewBase.h"
#include "platform/ui/Button.h"

class TKMainMenuBottomView : public TKOrderBottomViewBase {
public:
    static constexpr const char* kVoiceTypeKey = "voiceTypeKey";
    static constexpr const char* kTextTitle = "现在要去哪儿？";
    static constexpr int kVoice = 0;
    static constexpr int kTextOnly = 1;
    static constexpr int kText = 2;
    static constexpr double kSwitchDuration = 0.2;

    // initWithFrame: not recording, showing the stored type without animation.
    static std::shared_ptr<TKMainMenuBottomView> create(const plat::Rect& frame);
    TKMainMenuBottomView(Passkey key, const plat::Rect& frame) : TKOrderBottomViewBase(key, frame) {}
    const char* className() const override { return "TKMainMenuBottomView"; }

    // Switches to the type (other values count as voice) and stores it.
    void changeVoiceType(int type, bool animate);
    void setRecordingStatus(bool recording);
    // Reads the call button's recording picture while home is idle, before its first press.
    static void warmUp();
    bool isRecording() const { return innerIsRecording_; }
    void switchButtonClicked();

    const std::shared_ptr<plat::Button>& textButton() const { return textButton_; }
    const std::shared_ptr<plat::Button>& realTimeOrderButton() const { return realTimeOrderButton_; }
    const std::shared_ptr<plat::Button>& switchButton() const { return switchButton_; }
    const std::shared_ptr<plat::Button>& reservationOrderButton() const { return reservationOrderButton_; }
    int voiceType() const { return voiceType_; }

private:
    void build();
    void setIconFrameWithVoiceType(int type);
    void setIconImageWithVoiceType(int type);

    std::shared_ptr<plat::Button> textButton_, realTimeOrderButton_, switchButton_, reservationOrderButton_;
    int voiceType_ = kVoice;
    bool innerIsRecording_ = false;
};
