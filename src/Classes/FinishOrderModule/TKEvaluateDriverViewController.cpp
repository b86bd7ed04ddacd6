/*
 * Drives the page shown after a ride: a driver card at the top, with a stretched background under
 * it holding a pay panel and a comment panel. Each panel reports its status changes through a
 * callback that calls refreshPayView or refreshCommentView. These slide the card and background as
 * one (moveCard), fade the other panel, and rearrange the panels through refreshCommonView. API
 * callbacks move the panels to their paid or rated states and update the shared order status.
 * Alerts raised while the page is covered are held and shown in viewDidAppearTK. isClickComplain_
 * marks a push to the complaint or driver page, so that the panels survive being covered and are
 * restored instead of rebuilt.
 */
#include "Classes/FinishOrderModule/TKEvaluateDriverViewController.h"

#include <cstdlib>
#include <utility>

#include "Classes/FinishOrderModule/TKComplaintsViewController.h"
#include "Classes/MoreModules/ShareToFriendModule/TKSNSHelper.h"
#include "Classes/MoreModules/ShareToFriendModule/TKSendWbViewController.h"
#include "Classes/MoreModules/ShareToFriendModule/TKShareHelper.h"
#include "Classes/Model/NodeModel/TKCouponModel.h"
#include "Classes/Model/NodeModel/TKDoneOrderModel.h"
#include "Classes/Model/NodeModel/TKPayShareModel.h"
#include "Classes/Model/RequestModel/TKAddressListModel.h"
#include "Classes/Model/RequestModel/TKOrderStatusModel.h"
#include "Classes/TuKaKit/CommonView/TKAlertView.h"
#include "Classes/TuKaKit/CommonView/TKNavViewController.h"
#include "Classes/TuKaKit/CommonView/TKSoundHook.h"
#include "Classes/TuKaKit/CoreKit/TKGlobal.h"
#include "Classes/TuKaKit/CoreKit/TukAnalytics.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "Classes/TuKaKit/DataCenter/TKOrderHelper.h"
#include "Classes/TuKaKit/LocationMapService/TKMapViewManager.h"
#include "Classes/TuKaKit/TKBase/TKNavigationBar.h"
#include "Classes/WaitTaxiModules/TKDriverController.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/WeakCall.h"
#include "platform/sdk/ImageDownloader.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/Touch.h"
#include "platform/ui/ViewAnimation.h"

namespace {

// The background is laid out so that its top sits kCardHeight below the card's top.
constexpr float kCardHeight = 78, kBackgroundX = 7, kBackgroundWidth = 306;
constexpr double kMoveDuration = 0.5, kFadeDuration = 0.3, kShareSlideDuration = 0.3;
constexpr float kShareBarHeight = 105;

void fadeTo(const plat::ViewPtr& view, float alpha) {
    if (!view) return;
    // A null view is skipped, so panels that are gone can be faded without checks.
    plat::ViewAnimation::animate(kFadeDuration, [view, alpha] { view->setAlpha(alpha); });
}

// Only the y origin changes; width, height and x stay.
void setEvaluateTop(const plat::ViewPtr& view, float top) {
    plat::Rect f = view->frame();
    f.origin.y = top;
    view->setFrame(f);
}

}  // namespace

bool TKEvaluateDriverViewController::systemSevenOrLater() {
    return plat::Device::current().systemVersionNumber() >= 7.0;
}

std::shared_ptr<TKEvaluateDriverViewController> TKEvaluateDriverViewController::create(
    plat::ViewPtr superView, std::weak_ptr<plat::NavigationController> navigationController) {
    auto page = std::make_shared<TKEvaluateDriverViewController>(Passkey{}, std::move(superView),
                                                                 std::move(navigationController));
    // The poll counter starts at 0 before payment observation begins.
    page->pollingTimes_ = 0;
    page->observePayment();
    TukAnalytics::didEvent("pay_comment_pv");
    TKShareHelper::initUmengAppKey();
    return page;
}

TKEvaluateDriverViewController::~TKEvaluateDriverViewController() {
    // The payment timer is invalidated before anything else is released.
    if (payTimer_) payTimer_->invalidate();
    // The share layers live on the shared super view; they go with the page.
    if (shareMenuView_) shareMenuView_->removeFromSuperview();
    if (shareBg_) shareBg_->removeFromSuperview();
    if (statusBar_) statusBar_->removeFromSuperview();
}

TKOrderType TKEvaluateDriverViewController::getOrderType() const {
    return TKGlobalSetting::sharedInstance()->getOrderType();
}

void TKEvaluateDriverViewController::viewWillAppearTK(bool animated) {
    TKOrderViewController::viewWillAppearTK(animated);
    auto self = std::static_pointer_cast<TKEvaluateDriverViewController>(shared_from_this());
    setBackToMyOrderButton();
    setTitle(kTitle);
    TKMapViewManager::sharedInstance()->removeAllDriverAnn();
    // The complaint button is rebuilt on every appearance and targets this page.
    auto complain = setRightButtonTitle("投诉", 60);
    complain->addTarget(self, &TKEvaluateDriverViewController::complaintsClicked, plat::control::TouchUpInside);
    // Coming back from a pushed page, the panels still exist. Only the keyboard comes back, for
    // whichever panel was mid-entry. Otherwise the card and panels are built fresh.
    if (isClickComplain_) {
        if (payView_ && payView_->payStatus() == TKPayView::kEntering)
            payView_->inputView()->priceTextField()->becomeFirstResponder();
        if (commentView_ && commentView_->commentStatus() == TKCommentView::kEditing)
            commentView_->commentInputView()->commentTextView()->becomeFirstResponder();
    } else {
        createDriverInfoView();
        createPayCommentView();
    }
    // The flag is cleared here, so the next disappearance without a push drops the panels.
    isClickComplain_ = false;
    if (systemSevenOrLater() && superView()) {
        // Any earlier black 20 pt strip is removed first, so appearing again does not stack
        // strips.
        if (statusBar_) statusBar_->removeFromSuperview();
        statusBar_ = plat::View::create({0, 0, 320, 20});
        statusBar_->setBackgroundColor(plat::Color::black());
        superView()->addSubview(statusBar_);
    }
    auto status = TKGlobalSetting::sharedInstance()->orderStatus();
    if (driverInfoView_) driverInfoView_->setModel(status ? status->driver() : nullptr);
}

void TKEvaluateDriverViewController::viewDidAppearTK(bool animated) {
    TKOrderViewController::viewDidAppearTK(animated);
    if (!apiAccess()) createApiAccess();
    // Back on top: the payment still under way shows its indicator again, and what it had to
    // say while the page was covered is said now.
    if (paymentUnderWay()) showWaitOnPage();
    // std::exchange clears heldAlert_ before the call, so an alert that holds another one again is
    // not wiped by this one.
    if (auto held = std::exchange(heldAlert_, nullptr)) held(*this);
}

void TKEvaluateDriverViewController::viewDidDisappearTK(bool keepBarItems) {
    TKOrderViewController::viewDidDisappearTK(keepBarItems);
    // When a complaint or driver page was pushed, the card and panels stay in place for the
    // return.
    if (!isClickComplain_) {
        if (driverInfoView_) driverInfoView_->removeFromSuperview();
        driverInfoView_.reset();
        removePayCommentView();
    }
    if (statusBar_) statusBar_->removeFromSuperview();
    statusBar_.reset();
}

void TKEvaluateDriverViewController::createDriverInfoView() {
    if (driverInfoView_) driverInfoView_->removeFromSuperview();
    // The card sits at y 64 on system 7.0 or later, otherwise at 44.
    const float top = systemSevenOrLater() ? 64 : 44;
    driverInfoView_ = TKDriverInfoView::create({0, top, 320, kCardHeight});
    driverInfoView_->setClipsToBounds(false);
    if (auto host = superView()) {
        auto bar = barView();
        // The card goes under the navigation bar when the bar is on the same host, so the bar
        // stays on top.
        if (bar && bar->superview().get() == host.get())
            host->insertSubviewBelow(driverInfoView_, bar.get());
        else
            host->addSubview(driverInfoView_);
    }
    std::weak_ptr<TKEvaluateDriverViewController> weak =
        std::static_pointer_cast<TKEvaluateDriverViewController>(shared_from_this());
    driverInfoView_->addClickHeadEvent([weak] {
        auto self = weak.lock();
        if (!self) return;
        TukAnalytics::didEvent("tk_evaluate_driver");
        // Setting the flag keeps the panels across the push to the driver page.
        self->isClickComplain_ = true;
        auto status = TKGlobalSetting::sharedInstance()->orderStatus();
        auto driver = status ? status->driver() : nullptr;
        auto page = TKDriverController::create(self->superView(), self->navigationController(),
                                               driver ? driver->did() : std::nullopt);
        if (auto stack = self->navigationBarTK()) stack->pushViewController(page, true, self);
    });
}

void TKEvaluateDriverViewController::removePayCommentView() {
    // The status callbacks are cleared first, so that a late status change cannot call a refresh
    // on panels being dropped.
    if (payView_) payView_->onPayStatusChange = nullptr;
    if (commentView_) commentView_->onCommentStatusChange = nullptr;
    if (backgroundView_) backgroundView_->removeFromSuperview();
    backgroundView_.reset();
    tipLabel_.reset();
    payView_.reset();
    commentView_.reset();
}

void TKEvaluateDriverViewController::createPayCommentView() {
    removePayCommentView();
    auto self = std::static_pointer_cast<TKEvaluateDriverViewController>(shared_from_this());
    std::weak_ptr<TKEvaluateDriverViewController> weak = self;
    auto setting = TKGlobalSetting::sharedInstance();
    auto status = setting->orderStatus();

    // Starts hidden behind the card; the first refresh slides it down into place.
    const float cardBottom = driverInfoView_ ? driverInfoView_->frame().maxY() : 0;
    // The background starts with its bottom at the card's bottom. It is inserted under the card,
    // so it stays hidden until the first refresh slides it down.
    backgroundView_ = plat::ImageView::create(
        {kBackgroundX, cardBottom - kBackgroundHeight, kBackgroundWidth, kBackgroundHeight});
    if (auto image = TKGlobal::imageNamed("evaluate_bg"))
        backgroundView_->setImage(image->resizable({10, 0, 20, 0}, plat::ImageResizingMode::Stretch));
    backgroundView_->setUserInteractionEnabled(true);
    // A tap on the background leaves any entry in progress; gestureRecognizerShouldReceiveTouch
    // keeps the tap off buttons and scroll views.
    auto tap = plat::TapGestureRecognizer::create(self, &TKEvaluateDriverViewController::hideKeyboard);
    tap->setDelegate(std::static_pointer_cast<plat::GestureRecognizerDelegate>(self));
    backgroundView_->addGestureRecognizer(tap);
    if (auto host = superView()) {
        if (driverInfoView_ && driverInfoView_->superview() == host)
            host->insertSubviewBelow(backgroundView_, driverInfoView_.get());
        else
            host->addSubview(backgroundView_);
    }

    tipLabel_ = plat::Label::create({0, 25, kBackgroundWidth, 20});
    tipLabel_->setText(kTipText);
    tipLabel_->setFont(plat::Font::boldSystem(18));
    tipLabel_->setTextColor(plat::Color::rgb(0xFF, 0x7F, 0x01));
    tipLabel_->setTextAlignment(plat::TextAlignment::Center);
    tipLabel_->setHidden(true);
    backgroundView_->addSubview(tipLabel_);

    payView_ = TKPayView::create({0, 68, kBackgroundWidth, 100});
    backgroundView_->addSubview(payView_);
    auto coupon = status ? status->couponModel() : nullptr;
    // A paid coupon wins over a timed-out one. With no coupon, the panel opens unpaid.
    std::int32_t payStatus = TKPayView::kNotPaid;
    if (coupon && coupon->is_pay())
        payStatus = TKPayView::kPaid;
    else if (coupon && coupon->is_timeout())
        payStatus = TKPayView::kClosed;
    payView_->setPayStatus(payStatus);
    payView_->addTarget(self, &TKEvaluateDriverViewController::payClicked);
    payView_->onPayStatusChange = [weak](std::int32_t, std::int32_t) {
        if (auto s = weak.lock()) s->refreshPayView();
    };

    commentView_ = TKCommentView::create({0, payView_->frame().maxY() + 30, kBackgroundWidth, 70});
    backgroundView_->addSubview(commentView_);
    commentView_->addTarget(self, &TKEvaluateDriverViewController::commentClicked);
    bool done = false;
    std::int32_t score = 0;
    std::string text;
    auto doneOrder = setting->doneOrder();
    // A rating already made is shown as rated. With entrance 1, it comes from the done order,
    // whose score string is read with atol, so "4" gives 4 and a non-number gives 0. Otherwise it
    // comes from the order status, but only when the TK_kCrashSign default is non-zero.
    if (setting->entrance() == 1 && doneOrder && doneOrder->isCmt() == 1) {
        done = true;
        score = static_cast<std::int32_t>(std::atol(doneOrder->score().value_or("0").c_str()));
        text = doneOrder->cmtContent().value_or("");
    } else if (setting->entrance() != 1 && plat::UserDefaults::standard().integer("TK_kCrashSign") != 0 && status &&
               status->isCmt() == 1) {
        done = true;
        score = status->score();
        text = status->cmtContent().value_or("");
    }
    if (done) {
        // Rated text is shown wrapped in double quotes; an empty text sets nothing.
        if (!text.empty()) commentView_->setCommentText("\"" + text + "\"");
        commentView_->setCommentScore(score);
        commentView_->setCommentStatus(TKCommentView::kRated);
    } else {
        commentView_->setCommentStatus(TKCommentView::kNotRated);
    }
    commentView_->onCommentStatusChange = [weak](std::int32_t, std::int32_t) {
        if (auto s = weak.lock()) s->refreshCommentView();
    };

    // Both refreshes run once at the end, so the panels start in their laid-out places.
    refreshPayView();
    refreshCommentView();
}

void TKEvaluateDriverViewController::moveCard(float top) {
    auto card = driverInfoView_;
    auto background = backgroundView_;
    // The background follows the card at top + 78. For example, a card at 64 puts the background
    // at 142. Null views are skipped inside the block.
    plat::ViewAnimation::animate(kMoveDuration, [card, background, top] {
        if (card) setEvaluateTop(card, top);
        if (background) setEvaluateTop(background, top + kCardHeight);
    });
}

void TKEvaluateDriverViewController::refreshPayView() {
    if (!payView_ || !commentView_) return;
    // Below system 7 everything goes 20 pt higher.
    const float lift = systemSevenOrLater() ? 0 : 20;
    if (payView_->payStatus() == TKPayView::kEntering) {
        // A rating has already moved the pay panel 38 pt up its background: the card comes
        // down as much, so the fare's box stays where it is whether or not the driver was rated.
        const float top = -68 + (commentView_->commentStatus() != TKCommentView::kNotRated ? 38 : 0) - lift;
        moveCard(top);
        fadeTo(commentView_, 0);
        fadeTo(tipLabel_, 0);
    } else {
        refreshCommonView();
        // Leaving entry puts the card back under the bar: 64 on system 7 or later, else 44.
        moveCard(systemSevenOrLater() ? 64 : 44);
        fadeTo(commentView_, 1);
    }
}

void TKEvaluateDriverViewController::refreshCommentView() {
    if (!payView_ || !commentView_) return;
    const float lift = systemSevenOrLater() ? 0 : 20;
    auto background = backgroundView_;
    auto setBackgroundHeight = [background](float height) {
        plat::ViewAnimation::animate(kMoveDuration, [background, height] {
            plat::Rect f = background->frame();
            f.size.height = height;
            background->setFrame(f);
        });
    };
    if (commentView_->commentStatus() == TKCommentView::kEditing) {
        // During comment entry, the card top is taken from this table by pay status 0 to 3; any
        // other status gives 0. Then the lift is taken off: for example, status 2 below system 7
        // gives -208 - 20 = -228.
        static constexpr float kTops[] = {-235, 0, -208, -200};
        const std::int32_t pay = payView_->payStatus();
        const float top = (pay >= 0 && pay <= 3 ? kTops[pay] : 0) - lift;
        moveCard(top);
        // The background grows to its editing height for the comment box, and returns to
        // kBackgroundHeight when editing ends.
        setBackgroundHeight(kBackgroundEditingHeight);
        fadeTo(payView_, 0);
    } else {
        refreshCommonView();
        moveCard(systemSevenOrLater() ? 64 : 44);
        setBackgroundHeight(kBackgroundHeight);
        fadeTo(payView_, 1);
    }
}

void TKEvaluateDriverViewController::refreshCommonView() {
    const std::int32_t pay = payView_->payStatus();
    const std::int32_t comment = commentView_->commentStatus();
    auto payPanel = payView_;
    auto commentPanel = commentView_;
    auto tip = tipLabel_;
    // Idle means unpaid and unrated. Only then does the pay panel sit at 68 with the tip label
    // shown; otherwise the panel sits at 30 and the tip is hidden.
    const bool idle = pay == TKPayView::kNotPaid && comment == TKCommentView::kNotRated;
    plat::ViewAnimation::animate(kMoveDuration, [=] {
        setEvaluateTop(payPanel, idle ? 68 : 30);
        // The comment panel's place is read from the pay panel's frame just set in the same block.
        // For example, a 100 pt panel at 30 that is paid puts the comment panel at 140. Pay
        // statuses other than the three listed leave it where it is.
        const float bottom = payPanel->frame().maxY();
        if (pay == TKPayView::kNotPaid)
            setEvaluateTop(commentPanel, bottom + 30);
        else if (pay == TKPayView::kPaid)
            setEvaluateTop(commentPanel, bottom + 10);
        else if (pay == TKPayView::kClosed)
            setEvaluateTop(commentPanel, bottom + 65);
    });
    tip->setHidden(!idle);
    if (idle) fadeTo(tip, 1);
}

void TKEvaluateDriverViewController::hideKeyboard() {
    // A tap on the background ends entry in either panel by setting its status back to the resting
    // one.
    if (payView_ && payView_->payStatus() == TKPayView::kEntering) payView_->setPayStatus(TKPayView::kNotPaid);
    if (commentView_ && commentView_->commentStatus() == TKCommentView::kEditing)
        commentView_->setCommentStatus(TKCommentView::kNotRated);
}

bool TKEvaluateDriverViewController::gestureRecognizerShouldReceiveTouch(plat::GestureRecognizer&,
                                                                         const plat::Touch& touch) {
    auto view = touch.view();
    if (!view) return true;
    // Touches on buttons and scroll views go to those views, not to the background's tap. A touch
    // without a view is accepted.
    return !dynamic_cast<plat::Button*>(view.get()) && !dynamic_cast<plat::ScrollView*>(view.get());
}

void TKEvaluateDriverViewController::commentClicked() {
    TKSoundHook::play("sfx_click");
    TukAnalytics::didEvent("pay_comment_click");
    if (commentView_->commentInputView()->hasInputText()) TukAnalytics::didEvent("pay_has_input_comment");
    // The progress indicator is removed in the success and failure callbacks.
    createProgressHUD("请稍候");
    if (!apiAccess()) createApiAccess();
    auto setting = TKGlobalSetting::sharedInstance();
    apiAccess()->commentByToken(setting->getPassengerUserToken(), setting->getOrderOid(),
                                commentView_->commentScore(), commentView_->commentText());
}

void TKEvaluateDriverViewController::tkApiAccessCommentModel(TKApiAccess&, Ptr<TKRequestModel> model) {
    removeProgressHUD();
    // The outcome is left alone when the model is rejected, or when the comment panel was dropped
    // while the request ran.
    if (!commonProcessModel(model) || !commentView_) return;
    auto setting = TKGlobalSetting::sharedInstance();
    if (auto delegate = stackDelegate()) {
        auto addresses = setting->commonAddressModel();
        // A score of 4 or more may invite an app rating. Otherwise, a passenger with no common
        // addresses may be asked to set one up. At most one of the two is offered.
        if (commentView_->commentScore() >= 4 && setting->checkShowAppComment())
            delegate->orderViewControllerShowAppComment(*this);
        else if (setting->checkShowSetupCommonAddress() && (!addresses || addresses->list().empty()))
            delegate->orderViewControllerSetupCommonAddress(*this);
    }
    didCommentSuccess();
}

void TKEvaluateDriverViewController::didCommentSuccess() {
    // The plain text is read before quoting, because the order status stores it without the quotes
    // the panel shows.
    const std::string text = commentView_->commentText();
    commentView_->setCommentStatus(TKCommentView::kRated);
    hasCommented_ = true;
    commentScore_ = commentView_->commentScore();
    if (!text.empty()) commentView_->setCommentText("\"" + text + "\"");
    if (auto status = TKGlobalSetting::sharedInstance()->orderStatus()) {
        status->setIsCmt(1);
        status->setCmtContent(text);
        status->setScore(commentScore_);
    }
    // Each successful comment updates the crash-order record from the current pay and comment
    // states.
    removeCrashOrderIfFinish();
}

void TKEvaluateDriverViewController::tkApiAccessFailWithErrorWithType(TKApiAccess&,
                                                                      const std::optional<plat::HttpError>& error,
                                                                      int type) {
    // A failed result query while the poll runs changes nothing: the next one follows.
    if (type == TKApiRequestType::kPayResult && isPolling()) return;
    // The under-way flags are cleared by request type, so the matching request can be sent again.
    if (type == TKApiRequestType::kPayParams) payParamsUnderWay_ = false;
    if (type == TKApiRequestType::kPayResult) resultQueryUnderWay_ = false;
    removeProgressHUD();
    const bool payment = type == TKApiRequestType::kPayParams || type == TKApiRequestType::kPayResult;
    // Payment failures and time-outs raise an alert. Other failures only drop the indicator. The
    // alert goes through alertOnPage, which holds it while the page is covered.
    if (payment || (error && error->kind == plat::HttpErrorKind::Timeout))
        alertOnPage([](auto&) { TKAlertView::showWithTitle("", "网络超时", {}, "确定", std::optional<std::string>("")); });
}

void TKEvaluateDriverViewController::removeCrashOrderIfFinish() {
    // Paid and rated means the crash order is removed. Otherwise it is kept as a waiting order of
    // the current kind, with the argument 3.
    if (payView_ && commentView_ && payView_->payStatus() == TKPayView::kPaid &&
        commentView_->commentStatus() == TKCommentView::kRated) {
        TKOrderHelper::removeCrashOrder();
    } else if (getOrderType() == TKOrderType::RealTimeVoice) {
        TKOrderHelper::toWaitRealOrder(3);
    } else {
        TKOrderHelper::toWaitReservationOrder(3);
    }
}

void TKEvaluateDriverViewController::paySuccess() {
    if (payView_) payView_->setPayStatus(TKPayView::kPaid);
    // Sharing is offered through alertOnPage, so it waits until the page is on top.
    alertOnPage([](auto& self) { self.offerShare(); });
}

void TKEvaluateDriverViewController::offerShare() {
    // Nothing is offered while another alert shows.
    if (TKAlertView::isShow()) return;
    auto setting = TKGlobalSetting::sharedInstance();
    // Once the share prompt has been answered, only the app-rating prompt can follow, and only
    // when the settings allow it.
    if (plat::UserDefaults::standard().boolValue(kPopShareKey)) {
        if (setting->checkShowAppComment())
            if (auto delegate = stackDelegate()) delegate->orderViewControllerShowAppComment(*this);
        return;
    }
    auto self = std::static_pointer_cast<TKEvaluateDriverViewController>(shared_from_this());
    if (TKAlertView::showWithTitle("", kSharePrompt, std::static_pointer_cast<TKAlertViewDelegate>(self), 4,
                                   "不再提示", std::vector<std::string>{"分享给好友", "下次再说"})) {
        TKAlertView::setUniqueTag(kSharePromptTag);
        TKAlertView::setEscapeIndex(2);
    }
}

std::optional<bool> TKEvaluateDriverViewController::alertView(TKAlertView& alert, int clickedIndex) {
    // Tags from kPayErrorTag to kPayAskTag belong to the payment alerts and are answered by
    // payAlertView.
    if (alert.tag() >= kPayErrorTag && alert.tag() <= kPayAskTag) return payAlertView(alert.tag(), clickedIndex);
    if (alert.tag() == kSharePromptTag) {
        // Buttons 0 and 1 both store kPopShareKey, so offerShare will not prompt again. Only
        // button 1 opens the share menu.
        if (clickedIndex == 0 || clickedIndex == 1) {
            auto& defaults = plat::UserDefaults::standard();
            defaults.setBool(kPopShareKey, true);
            defaults.synchronize();
        }
        if (clickedIndex == 1) popShare();
    }
    return true;
}

void TKEvaluateDriverViewController::popShare() {
    auto host = superView();
    if (!host) return;
    auto self = std::static_pointer_cast<TKEvaluateDriverViewController>(shared_from_this());
    const float height = host->bounds().height();
    // The dim background and the menu are made only once each. Opening the menu again just slides
    // the existing one.
    if (!shareBg_) {
        shareBg_ = plat::View::create(host->bounds());
        shareBg_->setBackgroundColor(plat::Color::black());
        shareBg_->setAlpha(0.5f);
        shareBg_->addGestureRecognizer(
            plat::TapGestureRecognizer::create(self, &TKEvaluateDriverViewController::hideBackground));
        host->addSubview(shareBg_);
    }
    if (!shareMenuView_) {
        // The menu starts just below the host's bottom edge and slides up by 105 pt.
        shareMenuView_ = TKShareMenuView::create({0, height, 320, kShareBarHeight});
        shareMenuView_->setDelegate(std::static_pointer_cast<ShareClickedDelegate>(self));
        host->addSubview(shareMenuView_);
    }
    auto bar = shareMenuView_;
    plat::ViewAnimation::animate(kShareSlideDuration, [bar, height] { setEvaluateTop(bar, height - kShareBarHeight); });
}

void TKEvaluateDriverViewController::hideBackground() {
    auto host = superView();
    if (!host || !shareMenuView_) return;
    std::weak_ptr<TKEvaluateDriverViewController> weak =
        std::static_pointer_cast<TKEvaluateDriverViewController>(shared_from_this());
    auto bar = shareMenuView_;
    const float height = host->bounds().height();
    plat::ViewAnimation::animate(kShareSlideDuration, [bar, height] { setEvaluateTop(bar, height); },
                                 [weak, bar](bool) {
        auto self = weak.lock();
        // The cleanup is skipped if the page is gone or the menu was replaced during the slide.
        if (!self || self->shareMenuView_ != bar) return;
        self->shareMenuView_->removeFromSuperview();
        self->shareMenuView_.reset();
        if (self->shareBg_) self->shareBg_->removeFromSuperview();
        self->shareBg_.reset();
    });
}

void TKEvaluateDriverViewController::weiboClicked() { shareToMicroblog(kSinaWeibo); }
void TKEvaluateDriverViewController::tencentClicked() { shareToMicroblog(kTencentWeibo); }

void TKEvaluateDriverViewController::shareToMicroblog(int platform) {
    // The share menu goes away first; the microblog preparation may show its own screens.
    hideBackground();
    std::weak_ptr<TKEvaluateDriverViewController> weak =
        std::static_pointer_cast<TKEvaluateDriverViewController>(shared_from_this());
    TKSNSHelper::prepareMicroblogShare(
        platform, navigationController(), superView(),
        plat::weakCall(weak, [platform](auto& page) { page.presentCompose(platform); }),
        [](int code) { TKSNSHelper::showErrorCode(code); });
}

void TKEvaluateDriverViewController::presentCompose(int platform) {
    auto nav = navigationController();
    if (!nav) return;
    auto status = TKGlobalSetting::sharedInstance()->orderStatus();
    auto share = status ? status->shareModel() : nullptr;
    auto compose = TKSendWbViewController::create();
    // Missing share data is passed on as nullopt in each field.
    compose->initFromWaitWithSendMsg(share ? share->weibo_share_content() : std::nullopt,
                                     share ? share->share_pic() : std::nullopt, platform,
                                     share ? share->activityid() : std::nullopt);
    nav->presentViewController(TKNavViewController::create(compose), true);
}

void TKEvaluateDriverViewController::wechatClicked() {
    hideBackground();
    auto self = std::static_pointer_cast<TKEvaluateDriverViewController>(shared_from_this());
    auto sheet = plat::ActionSheet::create("分享到微信", std::static_pointer_cast<plat::ActionSheetDelegate>(self),
                                           "取消", std::nullopt, {"分享给好友", "分享到朋友圈"});
    sheet->showInView(superView());
}

void TKEvaluateDriverViewController::actionSheetClickedButton(plat::ActionSheet&, int index) {
    // Only the two share buttons act; cancel and any other index return.
    if (index != 0 && index != 1) return;
    auto status = TKGlobalSetting::sharedInstance()->orderStatus();
    auto share = status ? status->shareModel() : nullptr;
    // Share type 1 sends the big picture on its own. Any other type sends a titled link with the
    // small picture.
    const bool pictureOnly = share && share->weixin_share_type() == 1;
    const std::string url = share ? (pictureOnly ? share->weixin_share_big_pic() : share->weixin_share_pic()).value_or("")
                                  : std::string();
    createProgressHUD("请稍候");
    std::weak_ptr<TKEvaluateDriverViewController> weak =
        std::static_pointer_cast<TKEvaluateDriverViewController>(shared_from_this());
    auto deliver = [weak, share, pictureOnly, index](plat::ImagePtr image) {
        auto self = weak.lock();
        if (!self) return;
        // A failed or skipped download falls back to a bundled image: the placeholder for
        // picture-only shares, the app icon for links.
        if (!image) image = TKGlobal::imageNamed(pictureOnly ? "share_placeholder" : "Icon");
        self->removeProgressHUD();
        // Button 0 shares to a chat session and button 1 to the timeline.
        const std::string platform = index == 0 ? "wxsession" : "wxtimeline";
        const auto activityId = share ? share->activityid() : std::nullopt;
        if (pictureOnly)
            TKSNSHelper::wxShareImage(image, self->navigationController(), platform, activityId);
        else
            TKSNSHelper::wxShareTitle(share ? share->weixin_share_title() : std::nullopt,
                                      share ? share->weixin_share_content() : std::nullopt,
                                      share ? share->weixin_share_url() : std::nullopt, image,
                                      self->navigationController(), platform, activityId);
    };
    if (url.empty()) {
        // Nothing to fetch: the resource picture stands in, after the current event as a download would.
        plat::RunLoop::main().performAfter(0, [deliver] { deliver(nullptr); });
        return;
    }
    plat::ImageDownloader::shared().download(url, [deliver](const plat::ImageDownload& result) { deliver(result.image); });
}

void TKEvaluateDriverViewController::complaintsClicked(plat::Control&) {
    TukAnalytics::event("f_click_complain");
    TukAnalytics::didEvent("com_complaints");
    TKSoundHook::play("sfx_click");
    // The flag keeps the panels in place across the push and restores the keyboard on return.
    isClickComplain_ = true;
    if (payView_) payView_->inputView()->priceTextField()->resignFirstResponder();
    if (commentView_) commentView_->commentInputView()->commentTextView()->resignFirstResponder();
    auto self = shared_from_this();
    auto complaints = TKComplaintsViewController::create(superView(), navigationController());
    if (auto stack = navigationBarTK()) stack->pushViewController(complaints, true, self);
}

void TKEvaluateDriverViewController::backToMyOrderButtonClicked(plat::Control& sender) {
    // The crash order is removed before any of the early returns below.
    TKOrderHelper::removeCrashOrder();
    // Back first leaves fare entry, then comment entry. Only with neither under way does it go
    // back to the order list.
    if (payView_ && payView_->payStatus() == TKPayView::kEntering) {
        payView_->setPayStatus(TKPayView::kNotPaid);
        return;
    }
    if (commentView_ && commentView_->commentStatus() == TKCommentView::kEditing) {
        commentView_->setCommentStatus(TKCommentView::kNotRated);
        return;
    }
    if (commentView_ && commentView_->commentInputView()->hasInputText())
        TukAnalytics::didEvent("pay_has_input_comment");
    TKOrderViewController::backToMyOrderButtonClicked(sender);
}
