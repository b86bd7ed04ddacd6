#pragma once
// The resend screen of a reservation nobody took: the tip panel, whose "重发" sends the
// reservation again with the tip chosen and returns to the waiting page, and the bar's "取消订单".
// Reached after the wait it gives up without a request; reached from the order history it
// cancels the reservation on the server, with its reminders, and has a way back to the history.
// Every failure is an alert. Main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Classes/OrderTaxiModules/View/TKTipView.h"
#include "Classes/TuKaKit/TKBase/TKOrderViewController.h"

class TKTipListModel;

class TKROWaitRetryViewController : public TKOrderViewController, public TKTipViewDelegate {
public:
    static constexpr const char* kTitle = "重发订单";
    static constexpr const char* kNetFailureAlert = "网络连接失败";

    // initWithSuperView:navigationController:
    static std::shared_ptr<TKROWaitRetryViewController> create(
        plat::ViewPtr superView, std::weak_ptr<plat::NavigationController> navigationController = {});
    TKROWaitRetryViewController(Passkey key, plat::ViewPtr superView,
                                std::weak_ptr<plat::NavigationController> navigationController);

    TKOrderType getOrderType() const override { return TKOrderType::Reservation; }
    TKMapState getCommonState() const override { return TKMapState::Resend; }
    void viewWillAppearTK(bool animated) override;
    void viewWillDisappearTK(bool animated) override;
    void viewDidDisappearTK(bool keepBarItems) override;

    std::optional<std::string> getOrderCityName() const;
    std::shared_ptr<TKTipListModel> getOrderTipListModel() const;
    // The tip panel at the bottom of the super view, preselecting the reservation's tip.
    void initPriceView();
    void tipViewSenderClicked(TKTipView& tipView, int selected) override;
    void recall();
    void cancelOrder(plat::Control& sender);

    void tkApiAccessReCallModel(TKApiAccess& api, Ptr<TKRequestModel> model) override;
    void tkApiAccessCancelOrderModel(TKApiAccess& api, Ptr<TKOrderStatusModel> model) override;
    // Any type: "网络连接失败".
    void tkApiAccessFailWithErrorWithType(TKApiAccess& api, const std::optional<plat::HttpError>& error,
                                          int type) override;

    const std::shared_ptr<TKTipView>& tipView() const { return tipView_; }

private:
    std::shared_ptr<TKROWaitRetryViewController> self() {
        return std::static_pointer_cast<TKROWaitRetryViewController>(shared_from_this());
    }
    // A progress indicator without text over the super view.
    void showHUD();
    static void showAlert(const std::optional<std::string>& message);
    void backToRoot();

    std::shared_ptr<TKTipView> tipView_;
};
