#pragma once
// The bottom panel of the wait-for-the-taxi pages: one "我已上车" button, grey while the taxi is
// far (a tap asks for confirmation first) and orange once it is near (a tap confirms at once).
#include <memory>
#include <optional>

#include "Classes/TuKaKit/CommonView/TKAlertViewDelegate.h"
#include "Classes/TuKaKit/TKBase/TKOrderBottomViewBase.h"
#include "platform/ui/Button.h"

class TKRealTimeWaitTaxiBottomView;

class TKRealTimeWaitTaxiBottomViewDelegate {
public:
    virtual ~TKRealTimeWaitTaxiBottomViewDelegate() = default;
    virtual void realTimeWaitTaxiBottomViewConfirmBoard(TKRealTimeWaitTaxiBottomView&) = 0;
};

class TKRealTimeWaitTaxiBottomView : public TKOrderBottomViewBase, public TKAlertViewDelegate {
public:
    static constexpr const char* kConfirmMessage = "未上车之前确认，可能会给您带来司机爽约风险~";

    // initWithFrame:
    static std::shared_ptr<TKRealTimeWaitTaxiBottomView> create(const plat::Rect& frame);
    TKRealTimeWaitTaxiBottomView(Passkey key, const plat::Rect& frame);
    const char* className() const override { return "TKRealTimeWaitTaxiBottomView"; }

    // Restyles the button only when the value changes.
    void setIsShortDistance(bool isShort);
    bool innerIsShortDistance() const { return innerIsShortDistance_; }
    void onTrainClicked(plat::Control& sender);
    // Index 1 ("确认上车") confirms; every index closes the box.
    std::optional<bool> alertViewClickedIndex(int index) override;

    std::weak_ptr<TKRealTimeWaitTaxiBottomViewDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<TKRealTimeWaitTaxiBottomViewDelegate> d) { delegate_ = std::move(d); }
    const std::shared_ptr<plat::Button>& hasOnTrainButton() const { return hasOnTrainButton_; }

private:
    void build();
    void applyStyle(bool isShort);
    void confirm();

    std::weak_ptr<TKRealTimeWaitTaxiBottomViewDelegate> delegate_;
    std::shared_ptr<plat::Button> hasOnTrainButton_;
    bool innerIsShortDistance_ = false;
};
