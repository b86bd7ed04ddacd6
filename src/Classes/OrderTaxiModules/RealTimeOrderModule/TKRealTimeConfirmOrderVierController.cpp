/*
 * Runs the confirm page of a real-time taxi call. Each appearance puts a tip panel at the bottom.
 * On send, it stores the chosen tip, then checks the city's text-only rule, the GPS fix and the
 * current address. It then sends at once, asks for a login first, or polls until the map finds an
 * address. A set address model makes the send a text order to that destination; without one, it is
 * a voice order. orderUnderWay_ blocks further sends until the server answers or the new-order
 * request fails. A reply with an order id stores it and pushes the wait-response page; any other
 * reply shows a prompt or an alert.
 */
#include "Classes/OrderTaxiModules/RealTimeOrderModule/TKRealTimeConfirmOrderVierController.h"

#include <fmt/format.h>

#include "Classes/Model/NodeModel/TKCityModel.h"
#include "Classes/Model/NodeModel/TKTipListModel.h"
#include "Classes/Model/RequestModel/TKOrderModel.h"
#include "Classes/Model/RequestModel/TKReverseGeoCodingModel.h"
#include "Classes/MoreModules/LoginModule/TKLoginViewController.h"
#include "Classes/TuKaKit/CommonView/PromptCenter.h"
#include "Classes/TuKaKit/CommonView/TKAlertView.h"
#include "Classes/TuKaKit/CommonView/TKNavViewController.h"
#include "Classes/TuKaKit/CoreKit/TKGlobal.h"
#include "Classes/TuKaKit/CoreKit/TukAnalytics.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "Classes/TuKaKit/DataCenter/TKOrderHelper.h"
#include "Classes/TuKaKit/LocationMapService/LocationService.h"
#include "Classes/TuKaKit/LocationMapService/TKMapViewManager.h"
#include "Classes/TuKaKit/TKBase/TKNavigationBar.h"
#include "Classes/WaitResponseModules/RealTimeWaitResponseModule/TKRealTimeWaitResponseViewController.h"
#include "orvan-framework/Library/OVLoger.h"
#include "platform/foundation/RunLoop.h"

namespace {

// Key of the send scheduled after a login, so a later login success can cancel it first.
constexpr const char* kSendAfterLoginKey = "sendOrder";

// Writes to the shared log under this file's name, with the caller's function and line.
void saveLog(const std::string& text, const char* func, int line) {
    OVLoger::GetInstance()->addLog(text, __FILE__, func, line, 0, true);
}

// Missing values print as "(null)" in the log lines.
std::string orNull(const std::optional<std::string>& text) { return text.value_or("(null)"); }

}  // namespace

std::shared_ptr<TKRealTimeConfirmOrderVierController> TKRealTimeConfirmOrderVierController::create(
    plat::ViewPtr superView, std::weak_ptr<plat::NavigationController> navigationController) {
    auto page = std::make_shared<TKRealTimeConfirmOrderVierController>(Passkey{}, std::move(superView),
                                                                        std::move(navigationController));
    // Making the page marks ordering as under way; the back button clears it.
    TKGlobalSetting::sharedInstance()->setIsOrdering(true);
    return page;
}

TKRealTimeConfirmOrderVierController::~TKRealTimeConfirmOrderVierController() {
    // Cancels the pending post-login send and detaches from the order client, so neither can call
    // back into a destroyed page.
    plat::RunLoop::main().cancelAll(this);
    if (realOrderApiAccess_) realOrderApiAccess_->setDelegate({});
}

void TKRealTimeConfirmOrderVierController::setModel(std::shared_ptr<TKAddressModel> model) {
    innerAddrRecommendModel_ = model;
    // The destination is kept here and also stored as the global setting's common-address order.
    TKGlobalSetting::sharedInstance()->setCommonAddressOrderModel(std::move(model));
}

void TKRealTimeConfirmOrderVierController::setTextCall(bool textCall) {
    innerTextCall_ = textCall;
    // Only a non-text call counts the page view, always under "vc_", even if it is later marked as
    // a slide call.
    if (!textCall) TukAnalytics::didEvent("vc_order_page");
}

void TKRealTimeConfirmOrderVierController::setSlideCall(bool slideCall) { innerSlideCall_ = slideCall; }

std::string TKRealTimeConfirmOrderVierController::callEvent(const char* name) const {
    // A slide call wins over a text call: a page that is both gets "sc_" names.
    const char* prefix = innerSlideCall_ ? "sc_" : innerTextCall_ ? "tc_" : "vc_";
    return std::string(prefix) + name;
}

// ---- life cycle ----

void TKRealTimeConfirmOrderVierController::viewWillAppearTK(bool animated) {
    TKOrderViewController::viewWillAppearTK(animated);
    setTitle(std::string(kTitle));
    setBackButton();
    setRightButton(nullptr);

    // Each appearance builds a new tip panel sized to the current tip list, starting at tip index
    // 0, and makes it the bottom view.
    auto tips = TKGlobalSetting::sharedInstance()->tipListModel();
    const plat::Size size = TKTipView::sizeByModel(tips);
    auto panel = TKTipView::create({pointOfBottomView(size), size});
    panel->setModel(tips, 0);
    panel->setDelegate(std::static_pointer_cast<TKRealTimeConfirmOrderVierController>(shared_from_this()));
    if (superView()) superView()->addSubview(panel);
    setBottomView(panel);

    // With a destination set, the map is asked for the current address once per page; the flag
    // stops repeats on later appearances.
    if (innerAddrRecommendModel_ && !hasReverseGeoCoding_) {
        TKMapViewManager::sharedInstance()->currentAddress();
        hasReverseGeoCoding_ = true;
    }
}

void TKRealTimeConfirmOrderVierController::viewDidAppearTK(bool animated) {
    TKOrderViewController::viewDidAppearTK(animated);
    TKMapViewManager::sharedInstance()->setOrderTypeOrderState(getOrderType(), getCommonState());
}

void TKRealTimeConfirmOrderVierController::viewWillDisappearTK(bool animated) {
    TKOrderViewController::viewWillDisappearTK(animated);
    // Leaving, the page's own order client goes the way of its base client: the order still
    // reaches the server, its reply reaches nobody.
    if (hasBegunToLeave() && realOrderApiAccess_) {
        realOrderApiAccess_->setDelegate({});
        realOrderApiAccess_.reset();
    }
}

void TKRealTimeConfirmOrderVierController::backButtonClicked(plat::Control& sender) {
    auto keep = shared_from_this();  // the pop releases the page
    TukAnalytics::event("b_back");
    TukAnalytics::didEvent(callEvent("order_back"));
    TKGlobalSetting::sharedInstance()->setIsOrdering(false);
    TKOrderViewController::backButtonClicked(sender);
    TKMapViewManager::sharedInstance()->resumeDriverView();
}

// ---- send ----

void TKRealTimeConfirmOrderVierController::tipViewSenderClicked(TKTipView&, int index) {
    TukAnalytics::event("b_confirm_send");
    auto setting = TKGlobalSetting::sharedInstance();
    // The tip is stored before any check, so it stays set even when the send stops below.
    setting->setTip(setting->getTipByIndex(index, setting->getCurrentCity()));

    // Only a voice call is held to the city's text-only rule; such a city shows its call message
    // instead of sending.
    if (!innerTextCall_ && !innerSlideCall_) {
        auto city = setting->getLocationCurrentCityModel();
        if (city && city->shouldOnlyText()) {
            TKAlertView::showWithTitle(std::string(), city->callMsg(), {}, std::nullopt, std::nullopt);
            return;
        }
    }

    const TKCoordinate coor = LocationService::sharedInstance()->coor();
    // The fix counts as missing only when both values are below 1, e.g. (0, 0); (0.5, 116) passes.
    if (coor.latitude < 1.0 && coor.longitude < 1.0) {
        TKAlertView::showGPSError();
        return;
    }

    // With a known address, a logged-in passenger sends now, and anyone else goes to login, whose
    // success sends later. Without an address, a logged-in passenger waits while the map looks one
    // up and polling checks for it; anyone else gets the GPS error.
    if (TKGlobal::isValidString(setting->getCurrentAddress())) {
        if (setting->hasLogin()) {
            createProgressHUD(kSendingText);
            sendOrder();
        } else {
            presentLogin();
        }
        return;
    }
    if (setting->hasLogin()) {
        createProgressHUD(kSendingText);
        TKMapViewManager::sharedInstance()->currentAddress();
        enablePolling(true);
    } else {
        TKAlertView::showGPSError();
    }
}

void TKRealTimeConfirmOrderVierController::presentLogin() {
    auto nav = navigationController();
    if (!nav) return;
    auto login = TKLoginViewController::create();
    login->setDelegate(std::static_pointer_cast<TKRealTimeConfirmOrderVierController>(shared_from_this()));
    // The enter type lets loginViewControllerSuccessed tell this page's login apart from others.
    login->setLoginEnterType(kLoginEnterType);
    nav->presentViewController(TKNavViewController::create(login), true);
}

void TKRealTimeConfirmOrderVierController::enablePolling(bool enable) {
    shouldUsePollingCurrentPos_ = enable;
    // Each enable or disable restarts the try count from zero.
    waitCurrentPosCount_ = 0;
}

void TKRealTimeConfirmOrderVierController::polling() {
    // Each call either sends once an address exists, or gives up with an alert after
    // kMaxWaitCurrentPosCount empty calls (the count starts at 0), or counts one more try.
    if (TKGlobal::isValidString(TKGlobalSetting::sharedInstance()->getCurrentAddress())) {
        sendOrder();
        enablePolling(false);
    } else if (waitCurrentPosCount_ >= kMaxWaitCurrentPosCount) {
        removeProgressHUD();
        enablePolling(false);
        TKAlertView::showWithTitle(std::string(), std::string(kNoAddressText), {}, 1, std::string("确定"),
                                   std::vector<std::string>{});
    } else {
        ++waitCurrentPosCount_;
    }
}

void TKRealTimeConfirmOrderVierController::loginViewControllerSuccessed(TKLoginViewController&, int loginEnterType) {
    // Successes of logins opened elsewhere are ignored.
    if (loginEnterType != kLoginEnterType) return;
    createProgressHUD(kSendingText);
    // The delayed send holds the page weakly, so it does nothing once the page is gone.
    std::weak_ptr<TKOrderViewController> weak = weak_from_this();
    // A second success replaces the send it scheduled instead of adding one.
    plat::RunLoop::main().cancelPerform(this, kSendAfterLoginKey);
    plat::RunLoop::main().performAfter(
        kSendDelayAfterLogin,
        [weak] {
            if (auto page = std::static_pointer_cast<TKRealTimeConfirmOrderVierController>(weak.lock())) page->sendOrder();
        },
        this, kSendAfterLoginKey);
}

void TKRealTimeConfirmOrderVierController::sendOrder() {
    // Every send makes an order on the server.
    if (orderUnderWay_) return;
    // Set before anything else. Only a new-order reply or a new-order failure clears it, so the
    // login, polling and button paths can't send twice while one is in flight.
    orderUnderWay_ = true;
    TukAnalytics::didEvent(callEvent("order_confirm"));
    // One client per page, reused across sends; leaving the page drops it.
    if (!realOrderApiAccess_) realOrderApiAccess_ = std::make_shared<TKApiAccess>(weak_from_this());

    auto setting = TKGlobalSetting::sharedInstance();
    // The order's f values are copied from the current ones at the moment of sending.
    setting->setFUid(setting->currentUid());
    setting->setFCoType(setting->currentCoType());
    // The shared order model must exist so that the type below can be set on it.
    if (!setting->orderModel()) setting->setOrderModel(std::make_shared<TKOrderModel>());

    const TKCoordinate coor = LocationService::sharedInstance()->coor();
    const auto lat = static_cast<float>(coor.latitude), lng = static_cast<float>(coor.longitude);
    const auto token = setting->getPassengerUserToken();
    const auto fUid = setting->fUid();
    const std::int32_t fCoType = setting->fCoType(), tip = setting->tip();

    // A destination makes a text order (type 21) to its name and address. Each order is first
    // saved through TKOrderHelper and then sent with the same values; a later success renames that
    // saved record with the order id.
    if (const auto destination = innerAddrRecommendModel_) {
        setting->orderModel()->setType(21);
        const auto from = setting->getCurrentAddress();
        const auto fromAddress = setting->getDisplayDetailAddress();
        saveLog(fmt::format("create new text order from=[{}][{}] to=[{}][{}], tip={},fUid={},fCoType={}",
                            orNull(from), orNull(fromAddress), orNull(destination->displayName()),
                            orNull(destination->addr()), tip, orNull(fUid), fCoType),
                __func__, __LINE__);
        TKOrderHelper::saveCommonAddrOrderByToken(token, lat, lng, from, fromAddress, fUid, fCoType,
                                                  destination->displayName(), destination->addr(), setting->tUid(),
                                                  setting->tCoType(), tip, setting->channel(), std::nullopt, 0);
        realOrderApiAccess_->commonAddrOrderByToken(token, lat, lng, from, fromAddress, fUid, fCoType,
                                                    destination->displayName(), destination->addr(), setting->tUid(),
                                                    setting->tCoType(), tip, setting->channel(), std::nullopt, 0);
        return;
    }

    // Without a destination the order is a voice order (type 20), carrying the recording and its
    // length.
    setting->orderModel()->setType(20);
    const auto currentAddress = setting->getDisplayCurrentAddress();
    const auto fromAddress = setting->getDisplayDetailAddress();
    saveLog(fmt::format("create new voice order from=[{}][{}] voice time={:f}, tip={},fUid={},fCoType={}",
                        orNull(setting->getCurrentAddress()), orNull(fromAddress), setting->voiceTime(), tip,
                        orNull(fUid), fCoType),
            __func__, __LINE__);
    TKOrderHelper::saveVoiceOrderByToken(token, lat, lng, setting->recordData(), setting->voiceTime(), tip,
                                         setting->channel(), currentAddress, fromAddress, std::nullopt, 0);
    realOrderApiAccess_->voiceOrderByToken(token, lat, lng, setting->recordData(), setting->voiceTime(), tip,
                                           setting->channel(), currentAddress, fromAddress, fUid, fCoType,
                                           std::nullopt, 0);
}

// ---- reply ----

void TKRealTimeConfirmOrderVierController::tkApiAccessFailWithErrorWithType(
    TKApiAccess& access, const std::optional<plat::HttpError>& error, int type) {
    // Only new-order failures free the send flag; every failure still goes to the base handling.
    if (type == TKApiRequestType::kNewOrder) orderUnderWay_ = false;
    TKOrderViewController::tkApiAccessFailWithErrorWithType(access, error, type);
}

void TKRealTimeConfirmOrderVierController::tkApiAccessNewOrderModel(TKApiAccess&, Ptr<TKOrderModel> model) {
    // Keeps the page alive through the push below.
    auto keep = shared_from_this();
    orderUnderWay_ = false;
    saveLog(fmt::format("create new order result, order id = {}, error code={}",
                        model ? orNull(model->oid()) : std::string("(null)"), model ? model->errorCode() : 0),
            __func__, __LINE__);
    removeProgressHUD();
    // The text-call success event is counted before the top-of-stack check, so it counts even when
    // the page is no longer shown.
    if (model && model->errorCode() == 0 && innerTextCall_) TukAnalytics::event("txt_call_success");

    auto stack = navigationBarTK();
    // If the page is no longer on top, the reply is only logged and the progress indicator
    // removed.
    if (!stack || !stack->isTopViewController(keep)) return;

    // A success without an order id names no order to follow: it counts as unreadable, and
    // the pending record stays for the next send.
    if (!model || (model->isValid() && !TKGlobal::isValidString(model->oid()))) {
        PromptCenter::sharedInstance()->addType(1, std::string(kNoReplyText));
        return;
    }
    // A reply the server marked invalid shows the server's own error message.
    if (!model->isValid()) {
        TKAlertView::showWithTitle(std::string(), model->errorMsg(), {}, 1, std::string("确定"),
                                   std::vector<std::string>{});
        return;
    }

    auto setting = TKGlobalSetting::sharedInstance();
    const auto oid = model->oid();
    // The order id is stored as the current order and as the last order, and the pending saved
    // record takes it as its name.
    setting->saveOrderOid(oid);
    TKOrderHelper::renameLastOrderWithOid(oid);
    setting->saveLastOrderId(oid, 0);

    auto wait = TKRealTimeWaitResponseViewController::create(superView(), navigationController());
    // The wait page takes over this call's text and slide kinds, its tip and its order type.
    wait->setTextCall(innerTextCall_);
    wait->setSlideCall(innerSlideCall_);
    wait->setCurrentTip(setting->tip());
    wait->setOrderType(getOrderType());
    stack->pushViewController(wait, true, keep);
}
