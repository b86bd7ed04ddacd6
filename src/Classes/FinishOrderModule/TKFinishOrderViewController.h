#pragma once
// The order-flow page "我未上车", pushed by the wait-for-the-taxi pages when the passenger did not
// get in: three reasons as rows that open in place (one at most, the open one is the reason),
// each with an optional remark, and "确认", which ends the order on the server. For an agreed
// end or a driver who did not come, the page then offers to send the same order again as a new
// one naming the ended order (a reservation again before its departure, a text or voice order
// now); otherwise it returns to the home page.
//
// The order's reminders and its order-status entry go once the server has answered the end
// request; without any answer the order still runs there and keeps both. Main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Classes/FinishOrderModule/View/TKExpendTableViewCell.h"
#include "Classes/FinishOrderModule/View/TKFinishDataModel.h"
#include "Classes/TuKaKit/CommonView/TKAlertViewDelegate.h"
#include "Classes/TuKaKit/DataCenter/TKOrderInfoModel.h"
#include "Classes/TuKaKit/TKBase/TKOrderViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/TableView.h"

class TKFinishOrderViewController : public TKOrderViewController,
                                    public plat::TableViewDataSource,
                                    public plat::TableViewDelegate,
                                    public plat::GestureRecognizerDelegate,
                                    public TKExpendDelegate,
                                    public TKAlertViewDelegate {
public:
    static constexpr const char* kTitle = "我未上车";
    static constexpr const char* kNoReasonText = "请告诉我们结束原因吧~";
    static constexpr const char* kContactText = "与司机联系了？没有沟通取消订单可能被司机投诉";
    static constexpr const char* kResendText = "车没有来？马上重发订单，\n再给途卡一次机会吧";
    static constexpr const char* kEndFailedText = "结束订单失败";
    static constexpr const char* kSendingText = "正在发送订单";
    static constexpr const char* kTooLateText = "如需用车，请重新叫车";
    // A stored order that cannot be sent again (no record, an unknown kind, no departure).
    static constexpr const char* kResendFailedText = "订单发送失败，请重新叫车";
    static constexpr const char* kNetFailedText = "网络连接失败";
    static constexpr int kContactAlertTag = 0, kResendAlertTag = 1;
    static constexpr float kOpenRowHeight = 148, kClosedRowHeight = 54;
    static constexpr std::int32_t kAgreedID = 30, kNoShowID = 31, kNotNeededID = 32;

    // initWithSuperView:navigationController: the list is built and added to the super view.
    static std::shared_ptr<TKFinishOrderViewController> create(plat::ViewPtr superView,
                                                               std::weak_ptr<plat::NavigationController> navigationController);
    TKFinishOrderViewController(Passkey key, plat::ViewPtr superView,
                                std::weak_ptr<plat::NavigationController> navigationController);
    ~TKFinishOrderViewController() override;

    // The map keeps what the page below declared.
    bool shouldChangeOrderTypeCommonState() const override { return false; }
    void viewWillAppearTK(bool animated) override;
    void viewDidDisappearTK(bool keepBarItems) override;
    void pushPreAnimateTK(bool animated) override;
    void pushAnimateTK(bool animated) override;
    void pushPostAnimateTK(bool animated) override;
    void popAnimateTK(bool animated) override;

    // ---- the list ----
    int tableViewNumberOfRowsInSection(plat::TableView& tableView, int section) override;
    plat::TableViewCellPtr tableViewCellForRow(plat::TableView& tableView, const plat::IndexPath& indexPath) override;
    std::optional<float> tableViewHeightForRow(plat::TableView& tableView, const plat::IndexPath& indexPath) override;
    bool gestureRecognizerShouldReceiveTouch(plat::GestureRecognizer& recognizer, const plat::Touch& touch) override;
    void titleClickedWithRowIndex(std::int32_t rowIndex) override;
    // Tag 0: the contact question of the third row; tag 1: the resend offer.
    std::optional<bool> alertView(TKAlertView& alertView, int clickedIndex) override;

    // ---- replies ----
    void tkApiAccessTerminateOrderModel(TKApiAccess& access, Ptr<TKRequestModel> model) override;
    void tkApiAccessNewOrderModel(TKApiAccess& access, Ptr<TKOrderModel> model) override;
    void tkApiAccessPreOrderModel(TKApiAccess& access, Ptr<TKOrderModel> model) override;
    void tkApiAccessFailWithErrorWithType(TKApiAccess& access, const std::optional<plat::HttpError>& error,
                                          int type) override;

    // ---- operations, in the order of their use ----
    void createFinishOrderView();
    void removeFinishOrderView();
    // The open row's reason id; a row the configuration gives no reason for counts as 30.
    std::int32_t getSelectedFinishID() const;
    void finishClicked(plat::Control& sender);
    void terminateOrder();
    void processByRequstModel(const std::shared_ptr<TKRequestModel>& model);
    bool shouldRecallOrder() const;
    void recallNewOrder();
    // Clears the crash mark, pops home (the reservation time cleared) and posts "kBackToRoot".
    void popToRoot(bool animated);
    void tableViewTapped();
    void handleKeyboardWillShow(const plat::Notification& notification);
    void handleKeyboardWillHide(const plat::Notification& notification);

    const std::shared_ptr<plat::TableView>& tableView() const { return tableView_; }
    std::int32_t expendRowIndex() const { return expendRowIndex_; }
    const std::vector<std::shared_ptr<TKFinishDataModel>>& dataArray() const { return dataArray_; }
    const std::shared_ptr<plat::Button>& finishButton() const { return finishButton_; }
    const std::shared_ptr<TKOrderInfoModel>& innerOrderInfo() const { return innerOrderInfo_; }
    std::shared_ptr<TKExpendTableViewCell> cellAtRow(std::int32_t row) const;

private:
    std::shared_ptr<TKFinishOrderViewController> self();
    void setListLeft(float x);
    void resendTextOrder(std::int32_t finishType);
    void resendVoiceOrder(std::int32_t finishType);
    void resendReservation();
    void failResend();
    void showPlainHUD();
    void hidePlainHUD();

    std::shared_ptr<plat::TableView> tableView_;
    std::int32_t expendRowIndex_ = -1;
    std::vector<std::shared_ptr<TKFinishDataModel>> dataArray_;
    std::shared_ptr<plat::Button> finishButton_;
    std::shared_ptr<TKOrderInfoModel> innerOrderInfo_;
    plat::ObserverToken keyboardShowObserver_, keyboardHideObserver_;
};
