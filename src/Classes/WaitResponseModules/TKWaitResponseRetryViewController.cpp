/*
 * Backs the resend screen shown when nobody took a real-time order. Choosing a tip stores it in
 * the global settings, sends the recall request, and returns through the recall reply to the
 * waiting page below. That page takes the same tip as its floor. The bar's cancel button pops to
 * the root page and then posts "kBackToRoot". The tip panel is built only on the first appearance,
 * so later appearances keep the passenger's selection.
 */
#include "Classes/WaitResponseModules/TKWaitResponseRetryViewController.h"

#include "Classes/Model/Base/TKRequestModel.h"
#include "Classes/Model/NodeModel/TKTipListModel.h"
#include "Classes/TuKaKit/CommonView/TKAlertView.h"
#include "Classes/TuKaKit/CommonView/TKSoundHook.h"
#include "Classes/TuKaKit/CoreKit/TukAnalytics.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "Classes/TuKaKit/TKBase/TKNavigationBar.h"
#include "Classes/WaitResponseModules/TKWaitResponseViewController.h"
#include "platform/foundation/NotificationCenter.h"

std::shared_ptr<TKWaitResponseRetryViewController> TKWaitResponseRetryViewController::create(
    plat::ViewPtr superView, std::weak_ptr<plat::NavigationController> navigationController) {
    auto page = std::make_shared<TKWaitResponseRetryViewController>(Passkey{}, std::move(superView),
                                                                    std::move(navigationController));
    // The client is made at creation; tipViewSenderClicked still makes a new one if the client is
    // gone by the time of the resend.
    page->createApiAccess();
    return page;
}

TKWaitResponseRetryViewController::TKWaitResponseRetryViewController(
    Passkey key, plat::ViewPtr superView, std::weak_ptr<plat::NavigationController> navigationController)
    : TKOrderViewController(key, std::move(superView), std::move(navigationController)) {}

void TKWaitResponseRetryViewController::viewWillAppearTK(bool animated) {
    TKOrderViewController::viewWillAppearTK(animated);
    setTitle(std::string(kTitle));
    setLeftButton(nullptr);
    auto cancel = setRightButtonTitle(std::string("取消订单"), 85);
    cancel->addTarget(self(), &TKWaitResponseRetryViewController::cancelButtonClicked, plat::control::TouchUpInside);
    // A panel left from an earlier appearance is kept as it is, so its selected tip is not reset.
    if (bottomView()) return;
    auto setting = TKGlobalSetting::sharedInstance();
    auto list = setting->tipListModel();
    const plat::Size size = TKTipView::sizeByModel(list);
    auto panel = TKTipView::create({pointOfBottomView(size), size});
    panel->setModel(list, 1);
    panel->setDelegate(std::weak_ptr<TKTipViewDelegate>(self()));
    // The tip the order was last sent with, when the city still offers it.
    if (const std::int32_t index = list ? list->getIndexForTip(setting->tip()) : -1; index >= 0)
        panel->setSelectedIndex(index);
    if (superView()) superView()->addSubview(panel);
    setBottomView(panel);
}

void TKWaitResponseRetryViewController::tipViewSenderClicked(TKTipView&, int selected) {
    createProgressHUD("正在重发订单");
    auto setting = TKGlobalSetting::sharedInstance();
    // The tip is stored before the request because tkApiAccessReCallModel reads it back from the
    // settings to pass it to the waiting page.
    setting->setTip(setting->getTipByIndex(selected, setting->getCurrentCity()));
    // Text call plus slide logs "sc_order_recall", text call alone logs "tc_order_recall", and any
    // other call logs "vc_order_recall"; "order_recall" follows in every case.
    if (innerTextCall_) TukAnalytics::didEvent(innerSlideCall_ ? "sc_order_recall" : "tc_order_recall");
    else TukAnalytics::didEvent("vc_order_recall");
    TukAnalytics::didEvent("order_recall");
    if (!apiAccess()) createApiAccess();
    apiAccess()->reCallByToken(setting->getPassengerUserToken(), setting->getOrderOid(), setting->tip());
}

void TKWaitResponseRetryViewController::tkApiAccessReCallModel(TKApiAccess&, Ptr<TKRequestModel> model) {
    removeProgressHUD();
    // A missing reply shows the generic empty-result alert, and the screen stays so the passenger
    // can try again.
    if (!model) return TKAlertView::showEmptyResultError();
    // commonProcessModel decides if the reply counts; when it doesn't, the page stays put.
    if (!commonProcessModel(model)) return;
    auto keep = shared_from_this();  // the pop releases this page
    TKWaitResponseViewController::resumeWaitingBelow(*this, TKGlobalSetting::sharedInstance()->tip());
}

void TKWaitResponseRetryViewController::cancelButtonClicked(plat::Control&) {
    // Popping to root can release this page while its handler is still running, so a strong
    // reference is held first.
    auto keep = shared_from_this();
    TKSoundHook::play("sfx_click");
    if (auto stack = navigationBarTK()) stack->popToRootViewAnimated(true);
    // Posted after the pop, so observers see the stack already unwound.
    plat::NotificationCenter::defaultCenter().post("kBackToRoot");
}
