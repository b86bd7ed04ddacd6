#pragma once
// The page shown once a driver has taken a reservation. While departure is more than an hour
// away it counts down to it ("距离出发还有", refreshed every minute, no server polls); from an
// hour before on it shows the "我已上车" panel for good, writes the order's recovery record once,
// and follows the taxi like the real-time page, polling every coor_interval ticks. The driver
// reporting arrival boards the passenger at once. Its back button leads to the order history.
// Main thread only.
#include <cstdint>
#include <memory>
#include <optional>

#include "Classes/WaitTaxiModules/TKWaitTaxiBaseViewController.h"
#include "Classes/WaitTaxiModules/View/TKRealTimeWaitTaxiBottomView.h"
#include "Classes/WaitTaxiModules/View/TKReservationWaitTaxiBottomView.h"

class TKReservationWaitTaxiViewController : public TKWaitTaxiBaseViewController,
                                            public TKRealTimeWaitTaxiBottomViewDelegate {
public:
    static constexpr int kStatusWaitSeconds = 89;
    // Departure closer than this (seconds) follows the taxi.
    static constexpr double kRealTimeWindow = 3600;
    static constexpr int kCountDownRefreshTicks = 60;

    // initWithSuperView:navigationController:
    static std::shared_ptr<TKReservationWaitTaxiViewController> create(
        plat::ViewPtr superView, std::weak_ptr<plat::NavigationController> navigationController = {});
    TKReservationWaitTaxiViewController(Passkey key, plat::ViewPtr superView,
                                        std::weak_ptr<plat::NavigationController> navigationController);

    TKOrderType getOrderType() const override { return TKOrderType::Reservation; }
    TKMapState getCommonState() const override { return TKMapState::WaitTaxi; }
    bool shouldUsePollingTimer() const override { return true; }
    void polling() override;
    void viewWillAppearTK(bool animated) override;
    void viewDidAppearTK(bool animated) override;
    void viewDidDisappearTK(bool keepBarItems) override;
    void removeAllSubViews() override {}
    // The order keeps running: no recovery record is to be restored, then the history.
    void backToMyOrderButtonClicked(plat::Control& sender) override;

    // The bar's button, the driver card, the bottom panel (countdown or boarding, by the time),
    // the share tip and the status strip; on every appearance.
    void initStyle();
    // The "我已上车" panel as the page's panel; the recovery record once.
    void configRealOrderView();
    // Departure (a missing or unreadable one counts as now) at most an hour away.
    bool shouldInRealTimeForCurrentTime() const;
    // Reports boarding, cancels the order's notifications and opens the evaluation page.
    void onAboard();
    void removeDriverInfo();

    void tkApiAccessGetOrderStatusModel(TKApiAccess& api, Ptr<TKOrderStatusModel> model) override;
    void realTimeWaitTaxiBottomViewConfirmBoard(TKRealTimeWaitTaxiBottomView& view) override;
    void finishOrder(plat::Control& sender);

    const std::shared_ptr<TKDriverInfoView>& driverView() const { return driverCard_; }

protected:
    std::int32_t onBoardReminderKind() const override { return 1; }
    // The departure.
    std::optional<plat::Date> onBoardReminderDate() const override;
    // Not for an order reopened from the order history.
    bool shouldPopShareTip() const override;
    // The page hears the tip panel only once it shows it again after a return.
    bool delegatesNewTipPanel() const override { return false; }

private:
    std::shared_ptr<TKReservationWaitTaxiViewController> self() {
        return std::static_pointer_cast<TKReservationWaitTaxiViewController>(shared_from_this());
    }
    // Whole seconds from now until departure (0 when missing or unreadable).
    static int secondsToDeparture();
    std::shared_ptr<TKRealTimeWaitTaxiBottomView> makeBoardingPanel();
};
