#pragma once
// The home screen's first-use card in two steps: the voice order with a sample to listen to,
// then the slide call onto a saved address with its looping lesson. "我知道了" leads from the
// first step to the second and then tells the delegate the guide is done.
#include <cstdint>
#include <memory>

#include "Classes/MainMenuModule/View/TKRecordGuideView.h"
#include "Classes/TuKaKit/CommonView/TKGuideBaseView.h"
#include "Classes/TuKaKit/CommonView/TKSlideGuideView.h"
#include "platform/ui/Button.h"

class MainGuideViewDelegate {
public:
    virtual ~MainGuideViewDelegate() = default;
    virtual void guideFinish() {}
};

class TKMainGuideView : public plat::View {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    static std::shared_ptr<TKMainGuideView> create(const plat::Rect& frame);
    TKMainGuideView(Passkey, const plat::Rect& frame) : plat::View(Key{}, frame) {}
    const char* className() const override { return "TKMainGuideView"; }

    void comfirmClicked();
    // 1 or 2 show that step; other values are only stored.
    void setGuideStep(std::int32_t step);

    std::weak_ptr<MainGuideViewDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<MainGuideViewDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<TKSlideGuideView> slideView() const { return slideView_; }
    std::shared_ptr<TKRecordGuideView> recordView() const { return recordView_; }
    std::shared_ptr<plat::Button> comfirmButton() const { return comfirmButton_; }
    std::shared_ptr<TKGuideBaseView> recordGuideView() const { return recordGuideView_; }
    std::shared_ptr<TKGuideBaseView> slideGuideView() const { return slideGuideView_; }
    std::int32_t guideStep() const { return guideStep_; }

private:
    std::weak_ptr<MainGuideViewDelegate> delegate_;
    std::shared_ptr<TKSlideGuideView> slideView_;
    std::shared_ptr<TKRecordGuideView> recordView_;
    std::shared_ptr<plat::Button> comfirmButton_;
    std::shared_ptr<TKGuideBaseView> recordGuideView_, slideGuideView_;
    std::int32_t guideStep_ = 0;
};
