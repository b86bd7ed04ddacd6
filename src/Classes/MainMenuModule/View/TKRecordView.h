#pragma once
// The press-and-hold voice order: over a blurred map snapshot it shows a level meter and a
// countdown from the configured limit, and three drop targets (home, company, cancel). The host
// forwards its call button's touches, calls reset before each recording and updateLevel every
// 0.2 s. A release away from the targets lets the recording run one second more, then delivers
// it (or reports it too short); a release on a target drops it and reports the target.
//
// Main thread, except the start of each recording, which runs on its own "record_queue".
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Classes/MainMenuModule/View/TKRecordViewDelegate.h"
#include "Classes/TuKaKit/CommonView/BDImageView.h"
#include "Classes/TuKaKit/TuKaUtils/AudioManagerDelegate.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

class TKRecordView : public plat::View, public AudioManagerDelegate {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    static constexpr const char* kErrorDomain = "TKRecordView";
    static constexpr int kErrorTooShort = 1;
    static constexpr int kErrorTooShortAtOnce = 3;
    static constexpr int kNoneSelected = 3;
    static constexpr const char* kHint = "例:我在万达,要去机场";
    static constexpr const char* kCountdownFormat = "还剩 %d 秒";

    static std::shared_ptr<TKRecordView> create(const plat::Rect& frame);
    // Readies the overlay's first showing while home is idle: its pictures read and its texts'
    // glyphs drawn once, on a throwaway overlay of the given size.
    static void warmUp(plat::Size size);
    TKRecordView(Passkey, const plat::Rect& frame);
    ~TKRecordView() override;
    const char* className() const override { return "TKRecordView"; }

    // The host's call button.
    void touchDown(const plat::Event* event);
    void touchDragInside(const plat::Event* event);
    void touchDragOutside(const plat::Event* event);
    void touchFinished(const plat::Event* event);

    void reset();
    void stop();
    // Ends the recording as if it never was: the microphone stops, and nothing of this press
    // (its countdown, a pending end or drop, the recorder's result) reaches the delegate.
    void cancel();
    void updateLevel();

    // The targets' choices; also their tap actions.
    void homeTap();
    void companyTap();
    void cancelTap();

    bool isValidRecord() const;

    // AudioManagerDelegate.
    void recordSucceed(AudioManager& manager, const std::optional<plat::Data>& audioData) override;
    void recordFailed(AudioManager& manager, const plat::AudioError& error) override;
    void recordBeginInterruption(AudioManager& manager) override;

    std::weak_ptr<TKRecordViewDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<TKRecordViewDelegate> d) { delegate_ = std::move(d); }
    std::int32_t selectedTag() const { return selectedTag_; }
    void setSelectedTag(std::int32_t tag) { selectedTag_ = tag; }
    bool isShowGuide() const { return isShowGuide_; }
    void setIsShowGuide(bool show) { isShowGuide_ = show; }
    std::int32_t recordTime() const { return recordTime_; }
    // Absent until the recording has started.
    std::optional<plat::Date> touchDownDate() const { return touchDownDate_; }
    void setTouchDownDate(std::optional<plat::Date> date) { touchDownDate_ = date; }
    const std::map<std::string, std::string>& imageNameData() const { return imageNameData_; }
    const std::shared_ptr<BDImageView>& backgorundView() const { return backgorundView_; }
    const std::shared_ptr<plat::View>& voiceImageView() const { return voiceImageView_; }
    const std::shared_ptr<plat::ImageView>& imgVoice() const { return imgVoice_; }
    const std::shared_ptr<plat::ImageView>& imgHome() const { return imgHome_; }
    const std::shared_ptr<plat::ImageView>& imgCompany() const { return imgCompany_; }
    const std::shared_ptr<plat::ImageView>& imgGarbge() const { return imgGarbge_; }
    const std::shared_ptr<plat::Label>& lbTip() const { return lbTip_; }

    // Where the targets fly out from.
    plat::Point getPoint() const;

private:
    void initStyle();
    // The configured limit in seconds: the configuration's "audio_time" (13 when absent).
    static std::int32_t configuredLimit();
    // The targets' layout for a distance (0: the resting one).
    void updateButtonsLayoutWithTriangleHypotenuse(float h);
    static bool isTallScreen();
    void scaleImageView(const std::shared_ptr<plat::ImageView>& view, float scale);
    void setImageView(const plat::ImageView* view, const std::string& prefix, bool isBig);
    bool isValidImageView(const plat::ImageView* view, const std::string& prefix, bool isBig) const;
    void isInImageView(const std::shared_ptr<plat::ImageView>& view, const plat::Event* event,
                       const std::string& prefix);
    void setTargetsBackground(float alpha);
    void hideBackground();
    void delayFailedRecord();
    void delayStopRecord();
    void choose(std::int32_t tag, const std::shared_ptr<plat::ImageView>& target);
    void timeLeft();
    void startRecord();
    void stopRecord();
    void releaseMicrophone();
    void setButtonWithTag(int tag, plat::Point origin);
    void open();
    void quadCurveMenuItemTouchesEnd(const std::shared_ptr<plat::ImageView>& chosen);
    void test();
    void scheduleOwn(double delay, const char* key, void (TKRecordView::*method)());
    std::shared_ptr<TKRecordView> self();

    std::shared_ptr<plat::ImageView> imgVoice_, imgGarbge_, imgHome_, imgCompany_;
    std::shared_ptr<plat::Label> lbTip_;
    std::int32_t recordTime_ = 0;
    bool isShowGuide_ = false;
    std::weak_ptr<TKRecordViewDelegate> delegate_;
    std::int32_t selectedTag_ = kNoneSelected;
    std::shared_ptr<plat::View> voiceImageView_;
    std::map<std::string, std::string> imageNameData_;
    std::shared_ptr<BDImageView> backgorundView_;
    std::optional<plat::Date> touchDownDate_;
    float restingDistance_ = 108, overshootDistance_ = 120;
    std::unique_ptr<plat::OperationQueue> recordQueue_;
    std::uint64_t recording_ = 0;    // which press the record queue's answer belongs to
    std::uint64_t cancelled_ = 0;    // the last press cancelled
    bool failureReported_ = false;  // this press was reported too short: nothing more of it
};
