/*
 * Runs the resend screen for a reservation nobody took. On each appearance it sets the bar (a way
 * back to the history or no left button, plus a "取消订单" button wired to cancelOrder) and rebuilds
 * the tip panel from the city's tip list. Choosing a tip stores it on the shared reservation from
 * TKROWaitResViewController::reservation() and sends it at once through recall; a valid reply
 * hands back to the waiting page. Requests go through the inherited api access, which
 * viewDidDisappearTK removes and each sender recreates on demand. Every request shows a HUD, and
 * every reply or failure removes it before anything else.
 */
#include "Classes/WaitResponseModules/ReservationWaitResponseModule/TKROWaitRetryViewController.h"
#include "Classes/Model/NodeModel/TKTipListModel.h"
#include "Classes/WaitResponseModules/ReservationWaitResponseModule/TKROWaitResViewController.h"

#include "Classes/Model/Base/TKRequestModel.h"
#include "Classes/Model/NodeModel/TKPreOrderModel.h"
#include "Classes/Model/RequestModel/TKOrderStatusModel.h"
#include "Classes/TuKaKit/CommonView/TKAlertView.h"
#include "Classes/TuKaKit/CommonView/TKSoundHook.h"
#include "Classes/TuKaKit/CoreKit/TukAnalytics.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "Classes/TuKaKit/TKBase/TKNavigationBar.h"
#include "Classes/WaitResponseModules/TKLocalNotifier.h"
#include "Classes/WaitResponseModules/TKWaitResponseViewController.h"
#include "platform/foundation/NotificationCenter.h"

namespace {

// An entrance of 1 marks arrival from the order history. It picks the left button, and it decides
// whether cancelling asks the server or only leaves.
bool fromHistory() { return TKGlobalSetting::sharedInstance()->entrance() == 1; }

}  // namespace

std::shared_ptr<TKROWaitRetryViewController> TKROWaitRetryViewController::create(
    plat::ViewPtr superView, std::weak_ptr<plat::NavigationController> navigationController) {
    auto page = std::make_shared<TKROWaitRetryViewController>(Passkey{}, std::move(superView),
                                                              std::move(navigationController));
    // The api access is created only after make_shared has given the page an owner. The appearance
    // and the senders create it again if viewDidDisappearTK removed it.
    page->createApiAccess();
    return page;
}

TKROWaitRetryViewController::TKROWaitRetryViewController(
    Passkey key, plat::ViewPtr superView, std::weak_ptr<plat::NavigationController> navigationController)
    : TKOrderViewController(key, std::move(superView), std::move(navigationController)) {}

void TKROWaitRetryViewController::viewWillAppearTK(bool animated) {
    TKOrderViewController::viewWillAppearTK(animated);
    setTitle(std::string(kTitle));
    if (fromHistory()) setBackToMyOrderButton();
    else setLeftButton(nullptr);
    auto cancel = setRightButtonTitle(std::string("取消订单"), 85);
    cancel->addTarget(self(), &TKROWaitRetryViewController::cancelOrder, plat::control::TouchUpInside);
    initPriceView();
    // A page that disappeared and comes back has lost its api access in viewDidDisappearTK, so it
    // is built again here.
    if (!apiAccess()) createApiAccess();
}

std::optional<std::string> TKROWaitRetryViewController::getOrderCityName() const { return TKROWaitResViewController::reservation()->cityName(); }

std::shared_ptr<TKTipListModel> TKROWaitRetryViewController::getOrderTipListModel() const {
    return TKGlobalSetting::sharedInstance()->getCityModelByCityName(getOrderCityName());
}

void TKROWaitRetryViewController::initPriceView() {
    // The old panel is detached from this delegate and removed before it is replaced, so repeated
    // appearances never stack panels or leave stale delegates.
    if (tipView_) {
        tipView_->setDelegate({});
        tipView_->removeFromSuperview();
    }
    auto list = getOrderTipListModel();
    const float height = TKTipView::sizeByModel(list).height;
    const float superHeight = superView() ? superView()->bounds().height() : 0;
    // The panel sits flush with the bottom of the super view. For example, a super height of 480
    // and a panel height of 100 give y 380. Without a super view, y is minus the height and the
    // panel is never added.
    tipView_ = TKTipView::create({0, superHeight - height, 320, height});
    tipView_->setDefaultSelected(TKROWaitResViewController::reservation()->tip());
    tipView_->setModel(list, 3);
    tipView_->setDelegate(std::weak_ptr<TKTipViewDelegate>(self()));
    if (superView()) superView()->addSubview(tipView_);
}

void TKROWaitRetryViewController::viewWillDisappearTK(bool animated) {
    TKOrderViewController::viewWillDisappearTK(animated);
    // The panel only lives while the page is shown; the next viewWillAppearTK builds a fresh one.
    if (!tipView_) return;
    tipView_->setDelegate({});
    tipView_->removeFromSuperview();
    tipView_.reset();
}

void TKROWaitRetryViewController::viewDidDisappearTK(bool keepBarItems) {
    TKOrderViewController::viewDidDisappearTK(keepBarItems);
    removeApiAccess();
}

void TKROWaitRetryViewController::tipViewSenderClicked(TKTipView&, int selected) {
    auto pre = TKROWaitResViewController::reservation();
    // The index is mapped to a tip through the reservation's city. It is stored before sending, so
    // a failed resend leaves the new tip on the reservation.
    pre->setTip(TKGlobalSetting::sharedInstance()->getTipByIndex(selected, pre->cityName()));
    recall();
}

void TKROWaitRetryViewController::recall() {
    TukAnalytics::didEvent("order_recall");
    TukAnalytics::didEvent("rc_order_recall");
    showHUD();
    auto setting = TKGlobalSetting::sharedInstance();
    if (!apiAccess()) createApiAccess();
    // The reply arrives in tkApiAccessReCallModel, and a network failure arrives in
    // tkApiAccessFailWithErrorWithType.
    apiAccess()->reCallByToken(setting->getPassengerUserToken(), setting->getOrderOid(), TKROWaitResViewController::reservation()->tip());
}

void TKROWaitRetryViewController::tkApiAccessReCallModel(TKApiAccess&, Ptr<TKRequestModel> model) {
    removeProgressHUD();
    if (!model) return TKAlertView::showEmptyResultError();
    if (!model->isValid()) return showAlert(model->errorMsg());
    // Only a valid reply gets here. An empty or invalid one alerts and leaves the passenger on
    // this page.
    TKGlobalSetting::sharedInstance()->setIsClickRecall(true);
    auto keep = shared_from_this();  // the pop releases this page
    TKWaitResponseViewController::resumeWaitingBelow(*this, TKROWaitResViewController::reservation()->tip());
}

void TKROWaitRetryViewController::cancelOrder(plat::Control&) {
    TKSoundHook::play("sfx_click");
    // Outside the history, nothing is sent to the server; the page only returns to the root.
    if (!fromHistory()) return backToRoot();
    showHUD();
    const auto oid = TKROWaitResViewController::reservation()->oid();
    // The order's reminders are cancelled before the request, so they are gone even when the
    // cancel itself fails.
    TKLocalNotifier::sharedInstance()->cancelLocalNotificationForOrderID(oid);
    if (!apiAccess()) createApiAccess();
    apiAccess()->cancelOrderByToken(TKGlobalSetting::sharedInstance()->getPassengerUserToken(), oid, 0);
}

void TKROWaitRetryViewController::tkApiAccessCancelOrderModel(TKApiAccess&, Ptr<TKOrderStatusModel> model) {
    removeProgressHUD();
    // A reply that cannot be read says nothing about the order: it may still be running, so the
    // passenger stays here and may try again.
    if (!model) return TKAlertView::showEmptyResultError();
    if (!model->isValid()) return showAlert(model->errorMsg());
    backToRoot();
}

void TKROWaitRetryViewController::tkApiAccessFailWithErrorWithType(TKApiAccess&,
                                                                   const std::optional<plat::HttpError>&, int) {
    removeProgressHUD();
    // Recall and cancel failures get the same alert, and the page stays where it is.
    showAlert(std::string(kNetFailureAlert));
}

void TKROWaitRetryViewController::backToRoot() {
    // The page is kept alive while the pop to root, which may release it, finishes. The
    // notification is posted before the pop.
    auto keep = shared_from_this();
    plat::NotificationCenter::defaultCenter().post("kBackToRoot");
    if (auto stack = navigationBarTK()) stack->popToRootViewAnimated(true);
}

void TKROWaitRetryViewController::showHUD() {
    // At most one HUD at a time. Without a super view no HUD is shown, yet the caller still sends
    // its request.
    removeProgressHUD();
    if (!superView()) return;
    auto hud = plat::ProgressHUD::showOn(superView(), true);
    hud->setDelegate(weak_from_this());
    setProgressHUD(hud);
}

void TKROWaitRetryViewController::showAlert(const std::optional<std::string>& message) {
    TKAlertView::showWithTitle(std::string(), message, {}, std::string(), std::string());
}
