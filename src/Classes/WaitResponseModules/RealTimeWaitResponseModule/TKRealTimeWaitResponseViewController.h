#pragma once
// The page right after a real-time order was accepted: on each of the home page's ticks it
// counts down (398 ticks, the last 300 a final phase under a HUD), shows the taxis reached and
// the seconds left on the map and polls the order's status every poll interval. A driver
// taking the order leads to the wait for the taxi, no driver in time to the resend screen. In
// the background it keeps counting and polling but changes no page: it schedules local
// notifications instead, and the next tick in the foreground makes the change.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Classes/WaitResponseModules/TKCountDownObject.h"
#include "Classes/WaitResponseModules/TKWaitResponseViewController.h"

class TKRealTimeWaitResponseViewController : public TKWaitResponseViewController {
public:
    static constexpr std::int32_t kCountDown = 398;
    // Ticks held back for the final phase: the seconds shown are the remaining ticks less these.
    static constexpr std::int32_t kFinalPhase = 300;
    static constexpr int kStatusFailureType = 6;

    // initWithSuperView:navigationController:
    static std::shared_ptr<TKRealTimeWaitResponseViewController> create(
        plat::ViewPtr superView, std::weak_ptr<plat::NavigationController> navigationController = {});
    TKRealTimeWaitResponseViewController(Passkey key, plat::ViewPtr superView,
                                         std::weak_ptr<plat::NavigationController> navigationController);

    // Set by the creator before the push.
    void setTextCall(bool v) { innerTextCall_ = v; }
    void setSlideCall(bool v) { innerSlideCall_ = v; }
    // Also the shared state's tip.
    void setCurrentTip(std::int32_t tip) override;
    // 21 with a destination, else 20.
    void setOrderType(TKOrderType v) { orderType_ = v; }

    // ---- page hooks ----
    void viewWillAppearTK(bool animated) override;
    void viewDidAppearTK(bool animated) override;
    void viewWillDisappearTK(bool animated) override;
    TKOrderType getOrderType() const override { return orderType_; }
    TKMapState getCommonState() const override { return TKMapState::WaitResponse; }
    bool shouldUsePollingTimer() const override { return true; }
    // One tick of the home page's timer; only while this page is on top.
    void polling() override;

    // ---- hooks of the waiting base ----
    std::optional<std::string> getOrderCityName() const override;
    std::optional<std::string> getOid() const override;
    void saveTipWithIndex(std::int32_t index) override;
    void saveOrderStatus(const std::shared_ptr<TKOrderStatusModel>& model) override;
    bool pushWaitTaxiIfForegroundWithStatusModel(const std::shared_ptr<TKOrderStatusModel>& model) override;
    bool checkTimeout() const override;
    bool isOwnResendScreen(const TKOrderViewController& page) const override;

    void pushWaitResponseRetryVC();
    void tkApiAccessGetOrderStatusModel(TKApiAccess& api, Ptr<TKOrderStatusModel> model) override;
    void tkApiAccessFailWithErrorWithType(TKApiAccess& api, const std::optional<plat::HttpError>& error,
                                          int type) override;

    // ---- fields ----
    TKOrderType orderType() const { return orderType_; }
    bool innerTextCall() const { return innerTextCall_; }
    bool innerSlideCall() const { return innerSlideCall_; }
    const std::shared_ptr<TKCountDownObject>& countDownObject() const { return countDownObject_; }
    void setCountDownObject(std::shared_ptr<TKCountDownObject> v) { countDownObject_ = std::move(v); }
    bool hasOrderTimeOut() const { return hasOrderTimeOut_; }
    bool hasLocalNotify() const { return hasLocalNotify_; }
    bool hasSoundNotify() const { return hasSoundNotify_; }
    bool savedStrivedTime() const { return savedStrivedTime_; }
    void setSavedStrivedTime(bool v) { savedStrivedTime_ = v; }

private:
    void pushWaitTaxi();

    TKOrderType orderType_ = TKOrderType::RealTimeVoice;
    bool innerTextCall_ = false;
    bool innerSlideCall_ = false;
    std::shared_ptr<TKCountDownObject> countDownObject_;
    bool hasOrderTimeOut_ = false;
    bool hasLocalNotify_ = false;
    bool hasSoundNotify_ = false;
    bool savedStrivedTime_ = false;
};
