#pragma once
// The reservation page "预约叫车": the reservation form over the idle map. On the form's send
// it checks the departure, the city and both ends, fills the shared reservation, asks for a
// login when needed, keeps a local copy of the order for crash recovery, sends "p_preorder"
// and, once the server took it, goes on to the reservation's wait for drivers.
//
// The departure travels as a day word and a clock time. The word is worked out again from the
// picked moment when the order goes out, so a form filled before midnight and sent after it
// still names the right day; a moment that has passed by then counts as no time picked.
//
// Making the page marks an order as being made (the shared state's isOrdering); only going back
// clears it. The form exists only while the page is shown. Main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Classes/MoreModules/LoginModule/TKLoginViewControllerDelegate.h"
#include "Classes/OrderTaxiModules/View/TKReservationView.h"
#include "Classes/TuKaKit/TKBase/TKOrderViewController.h"

class TKReservationOrderViewController : public TKOrderViewController,
                                         public TKReservationViewDelegate,
                                         public TKLoginViewControllerDelegate {
public:
    static constexpr const char* kTitle = "预约叫车";
    static constexpr const char* kSendingText = "正在发送订单";
    static constexpr const char* kSystemErrorText = "系统错误";
    static constexpr int kLoginEnterType = 5;
    static constexpr double kSendDelayAfterLogin = 0.5;

    // initWithSuperView:navigationController:
    // Draws the form once off the screen (its artwork and texts readied), changing nothing.
    static void warmUp();

    static std::shared_ptr<TKReservationOrderViewController> create(
        plat::ViewPtr superView = nullptr, std::weak_ptr<plat::NavigationController> navigationController = {});
    TKReservationOrderViewController(Passkey key, plat::ViewPtr superView,
                                     std::weak_ptr<plat::NavigationController> navigationController)
        : TKOrderViewController(key, std::move(superView), std::move(navigationController)) {}
    ~TKReservationOrderViewController() override;

    // A reservation on the idle map.
    TKOrderType getOrderType() const override { return TKOrderType::Reservation; }
    TKMapState getCommonState() const override { return TKMapState::Idle; }

    void viewWillAppearTK(bool animated) override;
    void viewDidDisappearTK(bool keepBarItems) override;
    void pushPreAnimateTK(bool) override { placeForm(320, std::nullopt); }
    void pushAnimateTK(bool) override { placeForm(0, std::nullopt); }
    void pushNewVCAnimateTK(bool) override;
    void popPreAnimateTK(bool) override { placeForm(0, std::nullopt); }
    void popAnimateTK(bool) override { placeForm(320, std::nullopt); }
    void backButtonClicked(plat::Control& sender) override;

    // The form's send: the checks, then the shared reservation is filled and sent.
    void preDateTime(const std::optional<std::string>& dateTime, std::int32_t city,
                     const std::optional<std::string>& from, const std::optional<std::string>& fromAddress,
                     const std::optional<std::string>& fUid, std::int32_t fCoType, const std::optional<std::string>& to,
                     const std::optional<std::string>& toAddress, const std::optional<std::string>& tUid,
                     std::int32_t tCoType, std::int32_t tip, const std::optional<std::string>& dateTimeCon,
                     const std::optional<std::string>& cityName) override;
    void loginViewControllerSuccessed(TKLoginViewController& login, int loginEnterType) override;
    // Writes the local copy of the reservation, then sends it.
    void sendOrder();

    void tkApiAccessPreOrderModel(TKApiAccess& access, Ptr<TKOrderModel> model) override;
    void tkApiAccessFailWithErrorWithType(TKApiAccess& access, const std::optional<plat::HttpError>& error,
                                          int type) override;

    // A departure counts while its moment lies ahead.
    static bool isDepartureAhead(const std::optional<std::string>& dateTime);

    const std::shared_ptr<TKReservationView>& view() const { return view_; }

private:
    void placeForm(float x, std::optional<float> alpha);
    void presentLogin();
    static void showAlert(const std::optional<std::string>& message);

    std::shared_ptr<TKReservationView> view_;
};
