#pragma once
// The tip panel of the order pages: a caption, the city's tip amounts on a segmented slider and
// the send button. Modes: 0 the confirm page and the waiting pages, 1 the real-time resend page
// (with a header strip above the panel), 2 the reservation form (the slider always built,
// hidden without amounts), 3 the reservation resend page. A mode of 4 or more builds nothing.
// It reports the slider's index; the pages turn it into yuan. Main thread only.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Classes/Model/NodeModel/TKTipListModel.h"
#include "Classes/OrderTaxiModules/View/SEFilterControl.h"
#include "Classes/TuKaKit/TKBase/TKOrderBottomViewBase.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

class TKTipView;

class TKTipViewDelegate {
public:
    virtual ~TKTipViewDelegate() = default;
    // The send button, with the slider's index (0 without a slider).
    virtual void tipViewSenderClicked(TKTipView&, int /*index*/) {}
    // The slider's selection changed.
    virtual void tipViewChangedTip(TKTipView&, int /*index*/) {}
};

class TKTipView : public TKOrderBottomViewBase {
public:
    static constexpr float kButtonWidth = 202;
    static constexpr float kButtonHeight = 41;

    // initWithFrame: an empty panel; setModel builds it.
    static std::shared_ptr<TKTipView> create(const plat::Rect& frame);
    TKTipView(Passkey key, const plat::Rect& frame) : TKOrderBottomViewBase(key, frame) {}
    const char* className() const override { return "TKTipView"; }

    // 320 x 140 with amounts, 320 x 62 without.
    static plat::Size sizeByModel(const std::shared_ptr<TKTipListModel>& model);
    static plat::Size sizeInReservation() { return {320, 140}; }

    // Builds or rebuilds the slider and caption; the send button is made once and then only
    // moved.
    void setModel(const std::shared_ptr<TKTipListModel>& model, int type);
    void setSelectedIndex(int index);
    void setDisableMaxIndex(int index);
    // The lowest stop the slider still allows (0 without a slider).
    int disableMaxIndex() const;
    void setConfirmButtonTitle(const std::optional<std::string>& title);
    // Keeps the button's y and centres it in the panel.
    void setComfirmButtonFrame(plat::Size size);
    // The amount (yuan) the next setModel preselects.
    void setDefaultSelected(int amount) { defaultSelected_ = amount; }
    int defaultSelected() const { return defaultSelected_; }

    std::weak_ptr<TKTipViewDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<TKTipViewDelegate> d) { delegate_ = std::move(d); }
    bool isWait() const { return isWait_; }
    const std::shared_ptr<SEFilterControl>& tipSlider() const { return tipSlider_; }
    const std::shared_ptr<plat::Label>& tipLabel() const { return tipLabel_; }
    const std::shared_ptr<plat::Button>& sendButton() const { return sendButton_; }
    const std::vector<plat::ViewPtr>& headerViews() const { return headerViews_; }

    void filterValueChanged(plat::Control& sender);
    void sendButtonClicked(plat::Control& sender);

private:
    void createFilterControl(const std::shared_ptr<TKTipListModel>& model);
    void removeFilterControl();
    void createTipHeaderWith(const std::shared_ptr<TKTipListModel>& model, int type);

    std::weak_ptr<TKTipViewDelegate> delegate_;
    int defaultSelected_ = 0;
    bool isWait_ = false;
    std::shared_ptr<SEFilterControl> tipSlider_;
    std::shared_ptr<plat::Label> tipLabel_;
    std::shared_ptr<plat::Button> sendButton_;
    std::vector<plat::ViewPtr> headerViews_;
};
