#pragma once
// The page shown once a driver has taken a real-time order, until the passenger is aboard or
// ends the order: the driver's card under the bar, the taxi on the map with its distance and
// minutes, the arrival tip (once per page), the "我已上车" panel and the share tip. It polls the
// order status every coor_interval ticks of the home page's one-second tick, and at once on
// every appearance. Main thread only.
#include <cstdint>
#include <memory>
#include <optional>

#include "Classes/WaitTaxiModules/TKWaitTaxiBaseViewController.h"
#include "Classes/WaitTaxiModules/View/TKRealTimeWaitTaxiBottomView.h"


class TKRealTimeWaitTaxiViewController : public TKWaitTaxiBaseViewController,
                                         public TKRealTimeWaitTaxiBottomViewDelegate {
public:
    static constexpr int kStatusWaitSeconds = 98;

    // initWithSuperView:navigationController:
    static std::shared_ptr<TKRealTimeWaitTaxiViewController> create(
        plat::ViewPtr superView, std::weak_ptr<plat::NavigationController> navigationController);
    TKRealTimeWaitTaxiViewController(Passkey key, plat::ViewPtr superView,
                                     std::weak_ptr<plat::NavigationController> navigationController);

    TKOrderType getOrderType() const override { return TKOrderType::RealTimeVoice; }
    TKMapState getCommonState() const override { return TKMapState::WaitTaxi; }
    bool shouldUsePollingTimer() const override { return true; }
    void polling() override;
    void viewWillAppearTK(bool animated) override;
    void viewDidAppearTK(bool animated) override;
    void viewDidDisappearTK(bool keepBarItems) override;

    void tkApiAccessGetOrderStatusModel(TKApiAccess& api, Ptr<TKOrderStatusModel> model) override;

    void realTimeWaitTaxiBottomViewConfirmBoard(TKRealTimeWaitTaxiBottomView& view) override;
    void finishOrder(plat::Control& sender);

    // The driver card's frame, hidden (under the bar) or shown.
    plat::Rect frameOfOptionView(bool hidden) const;
    void createDriverInfoView();
    void removeDriverInfoView();

    // ---- state ----
    bool hasDrop() const { return hasDrop_; }
    const std::shared_ptr<TKDriverInfoView>& driverInfoView() const { return driverCard_; }

protected:
    std::int32_t onBoardReminderKind() const override { return 0; }
    // The time a driver took the order.
    std::optional<plat::Date> onBoardReminderDate() const override;


private:
    std::shared_ptr<TKRealTimeWaitTaxiViewController> self();

    bool hasDrop_ = false;
};
