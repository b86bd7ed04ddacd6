#pragma once
// The order-flow page after boarding, titled "支付与评价": the driver's card, and under it on
// one background panel the pay panel and the rating panel. While only one of paying and
// rating is done the order stays archived as the boarded crash record; once both are done the
// record is released. The back button releases it at once. After paying, a prompt offers the
// share bar (or the rate-the-app prompt once sharing was declined for good). Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Classes/FinishOrderModule/View/TKCommentView.h"
#include "Classes/FinishOrderModule/View/TKPayView.h"
#include "Classes/MoreModules/ShareToFriendModule/TKShareMenuView.h"
#include "Classes/TuKaKit/CommonView/TKAlertViewDelegate.h"
#include "Classes/TuKaKit/TKBase/TKOrderViewController.h"
#include "Classes/WaitTaxiModules/View/TKDriverInfoView.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/sdk/ChatApp.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

class TKPayModel;

class TKEvaluateDriverViewController : public TKOrderViewController,
                                       public plat::GestureRecognizerDelegate,
                                       public TKAlertViewDelegate,
                                       public ShareClickedDelegate,
                                       public plat::ActionSheetDelegate {
public:
    static constexpr const char* kTitle = "支付与评价";
    static constexpr const char* kTipText = "成功上车, 接下来您可以";
    static constexpr const char* kPopShareKey = "pop_share_key";
    static constexpr const char* kSharePrompt = "微信支付不用找零, 爽翻了吧~\n快让小伙伴们都来试试吧";
    static constexpr int kSharePromptTag = 5;
    static constexpr float kBackgroundHeight = 311, kBackgroundEditingHeight = 441;
    // Payment: the result poll's spacing and the queries of a series.
    static constexpr double kPayPollInterval = 3.0;
    static constexpr int kPayPollLimit = 18;
    static constexpr const char* kNoPayResult = "暂未收到支付结果，可能由\n于您网络不够畅通，你可以";
    enum PayAlertTag { kPayErrorTag = 0, kPayResultTag = 1, kPayAmountTag = 2, kPayPromptTag = 3, kPayAskTag = 4 };

    // initWithSuperView:navigationController:
    static std::shared_ptr<TKEvaluateDriverViewController> create(
        plat::ViewPtr superView, std::weak_ptr<plat::NavigationController> navigationController);
    TKEvaluateDriverViewController(Passkey key, plat::ViewPtr superView,
                                   std::weak_ptr<plat::NavigationController> navigationController)
        : TKOrderViewController(key, std::move(superView), std::move(navigationController)) {}
    ~TKEvaluateDriverViewController() override;

    TKOrderType getOrderType() const override;
    TKMapState getCommonState() const override { return TKMapState::WaitTaxi; }
    void viewWillAppearTK(bool animated) override;
    void viewDidAppearTK(bool animated) override;
    void viewDidDisappearTK(bool keepBarItems) override;

    void hideKeyboard();
    bool gestureRecognizerShouldReceiveTouch(plat::GestureRecognizer& recognizer, const plat::Touch& touch) override;
    void commentClicked();
    void complaintsClicked(plat::Control& sender);
    void backToMyOrderButtonClicked(plat::Control& sender) override;
    // The pay button; in the paid state it opens the share bar.
    void payClicked();
    // The chat-app payment: the signed request, its hand-over, the chat app's answer, the
    // passenger's return without one, and the payment server's result polled every 3 s.
    static std::string generateSignWithPay(const plat::ChatAppPayRequest& request, const TKPayModel& payModel);
    void enterWeixin();
    void payCallback(const plat::Notification& notification);
    void enterForeground();
    void startPollingResult(bool paid);
    void getPayResult();
    void removeTimer();
    // Leaving ends the result poll: a page on its way out sends no more queries.
    void stopTimer() override { removeTimer(); }
    void showPayErrorDialogWithMsg(const std::optional<std::string>& message);
    void tkApiAccessPayModel(TKApiAccess& access, Ptr<TKPayModel> model) override;
    void tkApiAccessPayResult(TKApiAccess& access, Ptr<TKPayResultModel> model) override;
    void paySuccess();
    void removeCrashOrderIfFinish();
    void popShare();
    void hideBackground();
    void weiboClicked() override;
    void tencentClicked() override;
    void wechatClicked() override;
    std::optional<bool> alertView(TKAlertView& alertView, int clickedIndex) override;
    // The chat-app share sheet: 0 a conversation, 1 the moments.
    void actionSheetClickedButton(plat::ActionSheet& sheet, int index) override;

    void tkApiAccessCommentModel(TKApiAccess& access, Ptr<TKRequestModel> model) override;
    void tkApiAccessFailWithErrorWithType(TKApiAccess& access, const std::optional<plat::HttpError>& error,
                                          int type) override;

    std::shared_ptr<TKDriverInfoView> driverInfoView() const { return driverInfoView_; }
    std::shared_ptr<plat::ImageView> backgroundView() const { return backgroundView_; }
    std::shared_ptr<plat::Label> tipLabel() const { return tipLabel_; }
    std::shared_ptr<TKPayView> payView() const { return payView_; }
    std::shared_ptr<TKCommentView> commentView() const { return commentView_; }
    std::shared_ptr<TKShareMenuView> shareMenuView() const { return shareMenuView_; }
    plat::ViewPtr shareBg() const { return shareBg_; }
    bool hasCommented() const { return hasCommented_; }
    std::int32_t commentScore() const { return commentScore_; }
    bool isClickComplain() const { return isClickComplain_; }
    bool isEnterWeixin() const { return enterWeixin_; }
    std::int32_t pollingTimes() const { return pollingTimes_; }
    bool isPolling() const { return payTimer_ && payTimer_->isValid(); }
    // Parameters asked, results polled or one result asked: a second payment waits for it.
    bool paymentUnderWay() const;
    const std::optional<plat::ChatAppPayRequest>& payRequest() const { return payRequest_; }

private:
    static constexpr int kSinaWeibo = 11, kTencentWeibo = 12;
    // Sign-in and friend list when needed, then the compose screen with the payment's share texts.
    void shareToMicroblog(int platform);
    void presentCompose(int platform);
    void createDriverInfoView();
    void createPayCommentView();
    void removePayCommentView();
    void refreshPayView();
    void refreshCommentView();
    void refreshCommonView();
    void moveCard(float top);
    void didCommentSuccess();
    static bool systemSevenOrLater();
    void observePayment();
    // What a confirmed payment does: the coupon's paid mark, the paid panel, the log, the record.
    void payConfirmed();
    std::optional<bool> payAlertView(int tag, int clickedIndex);
    void queryPayResult(bool paid);
    // "刷新支付结果": one query outside any series, with the indicator.
    void refreshPayResult();
    void startPollingUnpaid();
    // "请稍候" over the page while it is on top.
    void showWaitOnPage();
    // An alert of this page shows over this page only: covered, it waits until the page shows
    // again (the latest one).
    void alertOnPage(std::function<void(TKEvaluateDriverViewController&)> show);
    // The share prompt (or the rate-the-app prompt) after a payment.
    void offerShare();

    std::shared_ptr<TKDriverInfoView> driverInfoView_;
    std::shared_ptr<plat::ImageView> backgroundView_;
    std::shared_ptr<plat::Label> tipLabel_;
    std::shared_ptr<TKPayView> payView_;
    std::shared_ptr<TKCommentView> commentView_;
    plat::ViewPtr statusBar_;
    plat::ViewPtr shareBg_;
    std::shared_ptr<TKShareMenuView> shareMenuView_;
    plat::ObserverToken payResultObserver_, activeObserver_, backgroundObserver_;
    bool hasCommented_ = false;
    std::int32_t commentScore_ = 0;
    std::int32_t pollingTimes_ = 0;
    bool isClickComplain_ = false;
    bool enterWeixin_ = false;
    plat::TimerPtr payTimer_;
    bool payTimerPaid_ = false;  // the running series' paid flag
    bool payParamsUnderWay_ = false;
    bool resultQueryUnderWay_ = false;
    std::function<void(TKEvaluateDriverViewController&)> heldAlert_;
    std::optional<plat::ChatAppPayRequest> payRequest_;
};
