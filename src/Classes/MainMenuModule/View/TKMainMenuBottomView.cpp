/*
 * Builds the bottom bar and switches it among the three call types by moving the call button and
 * the switch inside the text button. The text button clips to its bounds, so both can be hidden by
 * placing them at negative x. build creates the buttons, then reads the stored type and applies it
 * without animation. changeVoiceType is the only place that sets voiceType_: it normalizes the
 * type, lays it out with or without animation, and writes it back to the user defaults.
 * switchButtonClicked only toggles between voice and text; text only is reached through
 * changeVoiceType alone.
 */
#include "Classes/MainMenuModule/View/TKMainMenuBottomView.h"

#include "Classes/TuKaKit/CoreKit/TKGlobal.h"
#include "Classes/TuKaKit/CoreKit/TukAnalytics.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "Classes/TuKaKit/TuKaUtils/AudioManager.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/WeakCall.h"
#include "platform/ui/ViewAnimation.h"

namespace {

// Sizes shared by build and setIconFrameWithVoiceType, so frames set in either place agree.
constexpr float kTextWidth = 218;
constexpr float kControlHeight = 40.5f;
constexpr float kCallWidth = 176;
constexpr float kSwitchWidth = 42;

// A stored value from an older or damaged installation reads as voice.
int knownType(long long type) {
    // For example, 1 and 2 pass through unchanged, while 0, 7 or -1 all give kVoice.
    return type == TKMainMenuBottomView::kTextOnly || type == TKMainMenuBottomView::kText
               ? static_cast<int>(type)
               : TKMainMenuBottomView::kVoice;
}

}  // namespace

std::shared_ptr<TKMainMenuBottomView> TKMainMenuBottomView::create(const plat::Rect& frame) {
    auto bar = std::make_shared<TKMainMenuBottomView>(Passkey{}, frame);
    bar->addBottomTabBackground();
    bar->build();
    return bar;
}

void TKMainMenuBottomView::build() {
    textButton_ = plat::Button::create(plat::ButtonType::Custom, {7, 12, kTextWidth, kControlHeight});
    textButton_->layer().setCornerRadius(4);
    textButton_->setClipsToBounds(true);
    textButton_->setBackgroundImage(TKGlobal::imageNamed("text_border"), plat::control::Normal);
    textButton_->setBackgroundImage(TKGlobal::imageNamed("text_border"), plat::control::Highlighted);
    textButton_->setTitle(std::string(kTextTitle));
    textButton_->setTitleColor(plat::Color::lightGray());
    textButton_->titleLabel()->setFont(plat::Font::system(16));
    textButton_->setContentEdgeInsets({2, 2, 0, 0});
    addSubview(textButton_);

    // The x of 43 does not last: the changeVoiceType call at the end of build sets the final
    // frame.
    realTimeOrderButton_ = plat::Button::create(plat::ButtonType::Custom, {43, 0, kCallWidth, kControlHeight});
    realTimeOrderButton_->setBackgroundImage(TKGlobal::imageNamed("mainmenu_call_taxi_normal"), plat::control::Normal);
    realTimeOrderButton_->setBackgroundImage(TKGlobal::imageNamed("mainmenu_call_taxi_press"),
                                             plat::control::Highlighted);
    auto& layer = realTimeOrderButton_->layer();
    layer.setShadowPath(realTimeOrderButton_->bounds());
    layer.setShadowOffset({3, 0});
    layer.setShadowColor(plat::Color::rgb(145, 145, 145));
    // The shadow starts hidden. An animated switch to voice or text raises it to 0.8, and only a
    // switch to text only lowers it again, after its slide.
    layer.setShadowOpacity(0);
    textButton_->addSubview(realTimeOrderButton_);

    switchButton_ = plat::Button::create(plat::ButtonType::Custom, {0, 0, kSwitchWidth, kControlHeight});
    // The target is the bar's own shared pointer, so build must run after make_shared, as create
    // does.
    switchButton_->addTarget(std::static_pointer_cast<TKMainMenuBottomView>(shared_from_this()),
                             &TKMainMenuBottomView::switchButtonClicked, plat::control::TouchUpInside);
    textButton_->addSubview(switchButton_);

    // The reservation button starts 10 points right of the text button: 7 + 218 + 10 = 235.
    const float right = textButton_->frame().maxX() + 10;
    reservationOrderButton_ = plat::Button::create(plat::ButtonType::Custom, {right, 12, 82, kControlHeight});
    reservationOrderButton_->setBackgroundImage(TKGlobal::imageNamed("mainmenu_reservation_normal"),
                                                plat::control::Normal);
    reservationOrderButton_->setBackgroundImage(TKGlobal::imageNamed("mainmenu_reservation_press"),
                                                plat::control::Highlighted);
    addSubview(reservationOrderButton_);

    innerIsRecording_ = false;
    // The stored integer is normalized before use, so a bad stored value shows as voice.
    changeVoiceType(knownType(plat::UserDefaults::standard().integer(kVoiceTypeKey)), false);
}

void TKMainMenuBottomView::setIconFrameWithVoiceType(int type) {
    const bool textOnly = type == kTextOnly;
    // In text only the switch moves to x -218, completely left of the clipped text button; in the
    // other types it sits at 0.
    switchButton_->setFrame({textOnly ? -kTextWidth : 0, 0, kSwitchWidth, kControlHeight});
    // In voice the call button starts right of the switch at 42, spanning 42 to 218. Otherwise it
    // sits at -176, out of sight.
    const float callX = type == kVoice ? kSwitchWidth : -kCallWidth;
    realTimeOrderButton_->setFrame({callX, 0, kCallWidth, kControlHeight});
    // The title's left inset drops from 2 to 0 only in text only.
    textButton_->setContentEdgeInsets({2, textOnly ? 0.0f : 2.0f, 0, 0});
}

void TKMainMenuBottomView::setIconImageWithVoiceType(int type) {
    // In text only the switch is off screen, so its images are left unchanged.
    if (type == kTextOnly) return;
    const bool voice = type == kVoice;
    // The switch shows the other type's icon: the text icon while in voice, and the voice icon
    // while in text.
    switchButton_->setImage(TKGlobal::imageNamed(voice ? "call_text_icon" : "call_voice_icon"), plat::control::Normal);
    switchButton_->setImage(TKGlobal::imageNamed(voice ? "call_text_icon_pressed" : "call_voice_icon_pressed"),
                            plat::control::Highlighted);
}

void TKMainMenuBottomView::changeVoiceType(int type, bool animate) {
    // Normalized again here because callers may pass any int.
    type = knownType(type);
    voiceType_ = type;
    if (!animate) {
        setIconImageWithVoiceType(type);
        setIconFrameWithVoiceType(type);
    } else {
        const std::weak_ptr<TKMainMenuBottomView> weak = std::static_pointer_cast<TKMainMenuBottomView>(shared_from_this());
        // Switching to text only skips the cross-dissolve and the shadow raise; only the slide
        // runs.
        if (type != kTextOnly) {
            realTimeOrderButton_->layer().setShadowOpacity(0.8f);
            plat::ViewAnimation::transition(
                switchButton_, kSwitchDuration, plat::animation::TransitionCrossDissolve,
                plat::weakCall(weak, [type](auto& bar) { bar.setIconImageWithVoiceType(type); }));
        }
        plat::ViewAnimation::animate(kSwitchDuration,
                                     plat::weakCall(weak, [type](auto& bar) { bar.setIconFrameWithVoiceType(type); }),
                                     [weak, type](bool) {
                                         auto bar = weak.lock();
                                         if (bar && type == kTextOnly)
                                             bar->realTimeOrderButton_->layer().setShadowOpacity(0);
                                     });
    }
    // The type is stored on every call, animated or not, including the one made from build.
    auto& defaults = plat::UserDefaults::standard();
    defaults.setInteger(kVoiceTypeKey, type);
    defaults.synchronize();
}

void TKMainMenuBottomView::switchButtonClicked() {
    AudioManager::sharedInstance()->startPlayAudioFile("sfx_click");
    TukAnalytics::event("btn_txt_v_swtich");
    // From text only the type stays text only, so the call re-applies it with animation and stores
    // it again.
    int type = voiceType_;
    if (type == kVoice) {
        type = kText;
    } else if (type == kText) {
        type = kVoice;
    }
    changeVoiceType(type, true);
}

void TKMainMenuBottomView::warmUp() {
    // Reads the pixels once and discards them, so the pressed picture is prepared before
    // setRecordingStatus first shows it.
    if (auto picture = TKGlobal::imageNamed("mainmenu_call_taxi_press")) (void)picture->pixels();
}

void TKMainMenuBottomView::setRecordingStatus(bool recording) {
    // Only the Normal-state background changes, so the call button looks pressed for the whole
    // recording; the Highlighted image stays the press picture.
    TKGlobalSetting::sharedInstance()->setIsRecord(recording);
    realTimeOrderButton_->setBackgroundImage(
        TKGlobal::imageNamed(recording ? "mainmenu_call_taxi_press" : "mainmenu_call_taxi_normal"),
        plat::control::Normal);
    // This flag reflects only the last call here, not the audio manager's own state.
    innerIsRecording_ = recording;
}
