#pragma once
// The page that waits for a driver to take a reservation: on each of the home page's ticks it
// counts down (389 ticks, the last 300 a final phase under a HUD, polling at every tick), shows
// the taxis reached and the seconds left in its own bubble and polls the order's status every
// poll interval. A driver taking it stores the status, schedules the departure reminders and
// leads to the reservation's wait for the taxi; no driver in time leads to the resend screen.
// Reopened from the order history and not yet resent, it shows the resend screen at once. In the
// background it changes no page: it schedules local notifications instead. Main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Classes/TuKaKit/LocationMapService/TKWaitResponseBubbleView.h"
#include "Classes/WaitResponseModules/TKCountDownObject.h"
#include "Classes/WaitResponseModules/TKWaitResponseViewController.h"

class TKDriverModel;
class TKPreOrderModel;

class TKROWaitResViewController : public TKWaitResponseViewController {
public:
    static constexpr std::int32_t kCountDown = 389;
    // Ticks held back for the final phase: the seconds shown are the remaining ticks less these.
    static constexpr std::int32_t kFinalPhase = 300;
    static constexpr int kStatusFailureType = 6;
    static constexpr float kBubbleX = 47.5f, kBubbleWidth = 225, kBubbleHeight = 50;

    // initWithSuperView:navigationController:
    static std::shared_ptr<TKROWaitResViewController> create(
        plat::ViewPtr superView, std::weak_ptr<plat::NavigationController> navigationController = {});
    TKROWaitResViewController(Passkey key, plat::ViewPtr superView,
                              std::weak_ptr<plat::NavigationController> navigationController);

    // Also the reservation's tip.
    void setCurrentTip(std::int32_t tip) override;

    // ---- page hooks ----
    void viewWillAppearTK(bool animated) override;
    void viewDidAppearTK(bool animated) override;
    void viewWillDisappearTK(bool animated) override;
    void viewDidDisappearTK(bool keepBarItems) override;
    TKOrderType getOrderType() const override { return TKOrderType::Reservation; }
    TKMapState getCommonState() const override { return TKMapState::WaitResponse; }
    bool shouldUsePollingTimer() const override { return true; }
    void polling() override;

    // ---- hooks of the waiting base ----
    std::optional<std::string> getOrderCityName() const override;
    std::optional<std::string> getOid() const override;
    void saveTipWithIndex(std::int32_t index) override;
    void saveOrderStatus(const std::shared_ptr<TKOrderStatusModel>& model) override;
    bool pushWaitTaxiIfForegroundWithStatusModel(const std::shared_ptr<TKOrderStatusModel>& model) override;
    bool checkTimeout() const override;
    bool isOwnResendScreen(const TKOrderViewController& page) const override;

    // Asks the server, when there is an order id.
    void lookOrderStatus(std::int32_t past);
    void pushRORetryOrWaitTaxiVC();
    // The reservation being waited for (an empty one made when there is none).
    static std::shared_ptr<TKPreOrderModel> reservation();
    // "<company> <plate> <name>将在出发时间来接您～"
    static std::string getNotifyText(const std::shared_ptr<TKDriverModel>& driver);

    void tkApiAccessGetOrderStatusModel(TKApiAccess& api, Ptr<TKOrderStatusModel> model) override;
    void tkApiAccessFailWithErrorWithType(TKApiAccess& api, const std::optional<plat::HttpError>& error,
                                          int type) override;

    // ---- fields ----
    const std::shared_ptr<TKCountDownObject>& countDownObject() const { return countDownObject_; }
    void setCountDownObject(std::shared_ptr<TKCountDownObject> v) { countDownObject_ = std::move(v); }
    bool hasOrderTimeOut() const { return hasOrderTimeOut_; }
    const std::shared_ptr<TKWaitResponseBubbleView>& waitResponseView() const { return waitResponseView_; }

private:
    std::shared_ptr<TKROWaitResViewController> self() {
        return std::static_pointer_cast<TKROWaitResViewController>(shared_from_this());
    }
    // Departure reminders and the order's place in the status list.
    void rememberTaken(const std::shared_ptr<TKOrderStatusModel>& model);
    // The sound in the foreground, the notification in the background, from the page that
    // follows its order; true when the page stays (in the background, on top).
    bool tellTaken(const std::shared_ptr<TKDriverModel>& driver);
    void pushWaitTaxi();
    void createBubble();
    void removeBubble();

    std::shared_ptr<TKCountDownObject> countDownObject_;
    bool hasOrderTimeOut_ = false;
    std::shared_ptr<TKWaitResponseBubbleView> waitResponseView_;
};
