/*
 * Runs the reservation page: each time it appears it builds a fresh reservation form under the
 * navigation bar and makes an API access, and it drops both when it disappears. When the form
 * sends, preDateTime checks the entries and fills the shared reservation held by TKGlobalSetting
 * (preOrder, plus the ends' uids and coordinate types). It then sends at once, or first opens a
 * login whose success sends half a second later. sendOrder checks the moment again, rewrites the
 * day word, logs the order, writes the local copy and makes the request. The reply stores the
 * order id and pushes the reservation wait page.
 */
#include "Classes/OrderTaxiModules/ReservationOrderModule/TKReservationOrderViewController.h"

#include <cstdlib>

#include <fmt/format.h>

#include "Classes/Model/NodeModel/TKPreOrderModel.h"
#include "Classes/Model/RequestModel/TKOrderModel.h"
#include "Classes/Model/RequestModel/TKOrderStatusModel.h"
#include "Classes/MoreModules/LoginModule/TKLoginViewController.h"
#include "Classes/TuKaKit/CommonView/PromptCenter.h"
#include "Classes/TuKaKit/CommonView/TKAlertView.h"
#include "Classes/TuKaKit/CommonView/TKNavViewController.h"
#include "Classes/TuKaKit/CommonView/TKNavigationBarView.h"
#include "Classes/TuKaKit/CoreKit/TKDateUtil.h"
#include "Classes/TuKaKit/CoreKit/TKGlobal.h"
#include "Classes/TuKaKit/CoreKit/TukAnalytics.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "Classes/TuKaKit/DataCenter/TKOrderHelper.h"
#include "Classes/TuKaKit/LocationMapService/LocationService.h"
#include "Classes/TuKaKit/LocationMapService/TKMapViewManager.h"
#include "Classes/TuKaKit/TKBase/TKNavigationBar.h"
#include "Classes/TuKaKit/TKBase/TKWarmUp.h"
#include "Classes/WaitResponseModules/ReservationWaitResponseModule/TKROWaitResViewController.h"
#include "orvan-framework/Library/OVLoger.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/RunLoop.h"

namespace {

// The delayed send after a login is scheduled under this key with the page as owner, so the
// destructor's cancelAll(this) drops a send that is still pending.
constexpr const char* kSendAfterLoginKey = "sendReservation";
constexpr const char* kNoTimeText = "请选择出发时间";

// __FILE__ here always names this file; only the function and line come from the caller.
void saveReservationLog(const std::string& text, const char* func, int line) {
    OVLoger::GetInstance()->addLog(text, __FILE__, func, line, 0, true);
}

// A coordinate half as the form stored it; absent reads as 0.
double coordinateOf(const std::optional<std::string>& text) {
    // Parsed as a float and then widened, so only float precision survives; text that doesn't
    // start with a number also gives 0.
    return text ? static_cast<double>(std::strtof(text->c_str(), nullptr)) : 0.0;
}

}  // namespace

std::shared_ptr<TKReservationOrderViewController> TKReservationOrderViewController::create(
    plat::ViewPtr superView, std::weak_ptr<plat::NavigationController> navigationController) {
    auto page = std::make_shared<TKReservationOrderViewController>(Passkey{}, std::move(superView),
                                                                    std::move(navigationController));
    // Set before the page is ever shown; the destructor leaves the flag as it is.
    TKGlobalSetting::sharedInstance()->setIsOrdering(true);
    return page;
}

void TKReservationOrderViewController::warmUp() {
    const auto& device = plat::Device::current();
    // Sized like the real form but against the screen height minus 64; the page itself is neither
    // made nor touched.
    auto form = TKReservationView::create({0, 44, 320, static_cast<float>(device.screenHeight()) - 64});
    TKWarmUp::draw(*form);
}

TKReservationOrderViewController::~TKReservationOrderViewController() {
    // Drops the pending post-login send along with anything else scheduled with this page as
    // owner.
    plat::RunLoop::main().cancelAll(this);
    if (view_ && view_->superview()) view_->removeFromSuperview();
}

// ---- life cycle ----

void TKReservationOrderViewController::viewWillAppearTK(bool animated) {
    TKOrderViewController::viewWillAppearTK(animated);
    setTitle(std::string(kTitle));
    setBackButton();
    setRightButton(nullptr);

    // A form left over from an earlier appearance is taken off first, so two forms never stack;
    // each appearance starts with a new, empty form.
    if (view_ && view_->superview()) view_->removeFromSuperview();
    // With no super view a height of 568 is assumed; the form starts under the 44-point bar, so it
    // gets height - 44.
    const float height = superView() ? superView()->bounds().height() : 568.0f;
    view_ = TKReservationView::create({0, 44, 320, height - 44});
    view_->setDelegate(std::static_pointer_cast<TKReservationOrderViewController>(shared_from_this()));
    if (auto host = superView()) {
        auto stack = navigationBarTK();
        auto bar = stack ? stack->navigationBarView() : nullptr;
        // Kept below the bar so the bar stays on top while the form slides during push and pop; a
        // bar in another view falls back to a plain addSubview.
        if (bar && bar->superview() == host)
            host->insertSubviewBelow(view_, bar.get());
        else
            host->addSubview(view_);
    }
    // viewDidDisappearTK removes the access, so each appearance makes it again.
    if (!apiAccess()) createApiAccess();
}

void TKReservationOrderViewController::viewDidDisappearTK(bool keepBarItems) {
    TKOrderViewController::viewDidDisappearTK(keepBarItems);
    if (view_ && view_->superview()) view_->removeFromSuperview();
    view_.reset();
    removeApiAccess();
}

void TKReservationOrderViewController::placeForm(float x, std::optional<float> alpha) {
    if (!view_) return;
    // Without a super view the height is rebuilt from the form's own frame, leaving it unchanged:
    // a form 524 high gives 568, then 524 again.
    const float height = superView() ? superView()->bounds().height() : view_->frame().height() + 44;
    // The form is 320 wide, so x = 320 puts it just off to the right and x = 0 puts it in place;
    // the push and pop hooks switch between the two.
    view_->setFrame({x, 44, 320, height - 44});
    if (alpha) view_->setAlpha(*alpha);
}

void TKReservationOrderViewController::pushNewVCAnimateTK(bool) {
    if (view_) view_->setAlpha(0);
}

void TKReservationOrderViewController::backButtonClicked(plat::Control& sender) {
    // Holds the page alive to the end of this method.
    auto keep = shared_from_this();  // the pop releases the page
    TukAnalytics::event("b_back");
    TukAnalytics::didEvent("rc_order_back");
    auto setting = TKGlobalSetting::sharedInstance();
    setting->setIsOrdering(false);
    // Only the picked time is cleared; every other field of the shared reservation stays.
    if (auto order = setting->preOrder()) order->setTime(std::nullopt);
    TKOrderViewController::backButtonClicked(sender);
    TKMapViewManager::sharedInstance()->resumeDriverView();
}

// ---- checks and send ----

bool TKReservationOrderViewController::isDepartureAhead(const std::optional<std::string>& dateTime) {
    // An absent, empty or unparseable string gives false, as does a moment equal to now.
    if (!TKGlobal::isValidString(dateTime)) return false;
    const auto when = TKDateUtil::dateFromDateTime(*dateTime);
    return when && *when > plat::Date::now();
}

void TKReservationOrderViewController::showAlert(const std::optional<std::string>& message) {
    TKAlertView::showWithTitle(std::string(), message, {}, 1, std::string("确定"), std::vector<std::string>{});
}

void TKReservationOrderViewController::preDateTime(
    const std::optional<std::string>& dateTime, std::int32_t city, const std::optional<std::string>& from,
    const std::optional<std::string>& fromAddress, const std::optional<std::string>& fUid, std::int32_t fCoType,
    const std::optional<std::string>& to, const std::optional<std::string>& toAddress,
    const std::optional<std::string>& tUid, std::int32_t tCoType, std::int32_t tip,
    const std::optional<std::string>& dateTimeCon, const std::optional<std::string>& cityName) {
    // A moment already gone is no departure at all.
    const char* refusal = nullptr;
    // The checks run in this order and only the first failure is shown. from == to compares the
    // optionals, so it refuses only when both names are present and equal, e.g. "A" and "A".
    if (!isDepartureAhead(dateTime))
        refusal = kNoTimeText;
    else if (!TKGlobal::isValidString(cityName))
        refusal = "请设置城市";
    else if (!TKGlobal::isValidString(from) && !TKGlobal::isValidString(fromAddress))
        refusal = "请选择出发地";
    else if (!TKGlobal::isValidString(to) && !TKGlobal::isValidString(toAddress))
        refusal = "请选择目的地";
    // Two ends known by their addresses alone have no names to compare.
    else if (TKGlobal::isValidString(from) && from == to)
        refusal = "出发地与目的地不能相同";
    if (refusal) {
        showAlert(std::string(refusal));
        return;
    }

    auto setting = TKGlobalSetting::sharedInstance();
    // The shared reservation is reused, so the fields not set here, such as the coordinates
    // sendOrder reads, keep whatever it already held.
    if (!setting->preOrder()) setting->setPreOrder(std::make_shared<TKPreOrderModel>());
    auto order = setting->preOrder();
    order->setTime(dateTime);
    order->setTimeCon(dateTimeCon);
    order->setFrom(from);
    order->setFromAddress(fromAddress);
    order->setTo(to);
    order->setToAddress(toAddress);
    order->setTip(tip);
    order->setCityIdx(city);
    order->setCityName(cityName);
    // The uids and coordinate types go on the shared setting, not on the reservation; sendOrder
    // reads them back from there.
    setting->setFUid(fUid);
    setting->setFCoType(fCoType);
    setting->setTUid(tUid);
    setting->setTCoType(tCoType);

    // Without a login nothing is sent here; loginViewControllerSuccessed resumes the send.
    if (setting->hasLogin()) {
        createProgressHUD(kSendingText);
        sendOrder();
    } else {
        presentLogin();
    }
}

void TKReservationOrderViewController::presentLogin() {
    auto nav = navigationController();
    // With no navigation controller nothing happens at all, though the entries stay in the shared
    // reservation.
    if (!nav) return;
    auto login = TKLoginViewController::create();
    login->setDelegate(std::static_pointer_cast<TKReservationOrderViewController>(shared_from_this()));
    // The enter type tags this login so loginViewControllerSuccessed ignores logins opened by
    // other pages.
    login->setLoginEnterType(kLoginEnterType);
    nav->presentViewController(TKNavViewController::create(login), true);
}

void TKReservationOrderViewController::loginViewControllerSuccessed(TKLoginViewController&, int loginEnterType) {
    if (loginEnterType != kLoginEnterType) return;
    createProgressHUD(kSendingText);
    std::weak_ptr<TKOrderViewController> weak = weak_from_this();
    // The callback holds only a weak pointer, so a page released during the half second sends
    // nothing.
    plat::RunLoop::main().performAfter(
        kSendDelayAfterLogin,
        [weak] {
            if (auto page = std::static_pointer_cast<TKReservationOrderViewController>(weak.lock())) page->sendOrder();
        },
        this, kSendAfterLoginKey);
}

void TKReservationOrderViewController::sendOrder() {
    auto setting = TKGlobalSetting::sharedInstance();
    auto order = setting->preOrder();
    // The login may have taken long enough for the departure to pass.
    if (!order || !isDepartureAhead(order->time())) {
        // Both callers show the sending HUD first, so it must come down on this early return as
        // well.
        removeProgressHUD();
        showAlert(std::string(kNoTimeText));
        return;
    }
    // The day word as of now: picked before midnight, "今天" has become "明天" after it.
    order->setTimeCon(TKReservationView::preOrderApiFormat(order->time()));

    TukAnalytics::didEvent("rc_order_confirm");
    // The delayed send after a login can run after viewDidDisappearTK has removed the access, so
    // the access is made again here if it is missing.
    if (!apiAccess()) createApiAccess();
    const TKCoordinate coor = LocationService::sharedInstance()->coor();
    // The device's current position, narrowed to float, goes out beside the two ends.
    const auto lat = static_cast<float>(coor.latitude), lng = static_cast<float>(coor.longitude);
    const TKCoordinate fromCoor{coordinateOf(order->latf()), coordinateOf(order->lngf())};
    const TKCoordinate toCoor{coordinateOf(order->latt()), coordinateOf(order->lngt())};
    saveReservationLog(fmt::format("create new reservation from=[{}][{}] to=[{}][{}] time={} tip={} city={}",
                                   order->from().value_or("(null)"), order->fromAddress().value_or("(null)"),
                                   order->to().value_or("(null)"), order->toAddress().value_or("(null)"),
                                   order->timeCon().value_or("(null)"), order->tip(), order->cityIdx()),
                       __func__, __LINE__);
    // The local copy is written before the request goes out, with the same values apart from the
    // uids and coordinate types.
    TKOrderHelper::saveSimplePreOrderLat(lat, lng, order->from(), order->fromAddress(), order->to(),
                                         order->toAddress(), std::to_string(order->cityIdx()), order->timeCon(),
                                         order->tip(), fromCoor, toCoor, std::nullopt, 0, order->time());
    apiAccess()->simplePreOrderLat(lat, lng, order->from(), order->fromAddress(), setting->fUid(), setting->fCoType(),
                                   order->to(), order->toAddress(), setting->tUid(), setting->tCoType(),
                                   order->cityIdx(), order->timeCon(), order->tip(), fromCoor, toCoor, std::nullopt,
                                   0);
}

// ---- reply ----

void TKReservationOrderViewController::tkApiAccessPreOrderModel(TKApiAccess&, Ptr<TKOrderModel> model) {
    auto keep = shared_from_this();
    saveReservationLog(fmt::format("create new order result, order id = {}, error code={}",
                                   model ? model->oid().value_or("(null)") : std::string("(null)"),
                                   model ? model->errorCode() : 0),
                       __func__, __LINE__);
    removeProgressHUD();
    auto stack = navigationBarTK();
    // A reply that comes while another page is on top only takes the HUD down; the order id is not
    // saved.
    if (!stack || !stack->isTopViewController(keep)) return;

    // A nonzero server error code shows the server's own message and stops here.
    if (model && model->errorCode() != 0) {
        showAlert(model->errorMsg());
        return;
    }
    // No model, or a model without an order id, gets the generic type-1 prompt.
    if (!model || !TKGlobal::isValidString(model->oid())) {
        PromptCenter::sharedInstance()->addType(1, std::string(kSystemErrorText));
        return;
    }

    auto setting = TKGlobalSetting::sharedInstance();
    const auto oid = model->oid();
    // The id is stored as the current order and as the last order (kind 1), and the local copy is
    // renamed after it, before the wait page is made.
    setting->saveOrderOid(oid);
    TKOrderHelper::renameLastOrderWithOid(oid);
    setting->saveLastOrderId(oid, 1);
    if (auto status = setting->orderStatus()) status->setStatus(0);
    setting->setIsClickRecall(false);
    auto wait = TKROWaitResViewController::create(superView(), navigationController());
    // The wait page shows the reservation's tip, or 0 if the shared reservation is gone.
    wait->setCurrentTip(setting->preOrder() ? setting->preOrder()->tip() : 0);
    stack->pushViewController(wait, true, keep);
}

void TKReservationOrderViewController::tkApiAccessFailWithErrorWithType(TKApiAccess&,
                                                                        const std::optional<plat::HttpError>&, int) {
    // Any failure takes the HUD down and prompts; the form and the shared reservation keep their
    // entries for another try.
    removeProgressHUD();
    PromptCenter::sharedInstance()->addType(1, std::string(kNoReplyText));
}
