// The home page bringing the passenger back to an order that a crash or restart interrupted,
// the check of the last order sent, and the move of an older installation's login.
#include <fmt/format.h>
#include <utility>

#include "Classes/FinishOrderModule/TKEvaluateDriverViewController.h"
#include "Classes/MainMenuModule/TKMainMenuViewController.h"
#include "Classes/Model/NodeModel/TKOrderStatusPosModel.h"
#include "Classes/Model/NodeModel/TKWaitOrderModel.h"
#include "Classes/Model/RequestModel/TKOrderModel.h"
#include "Classes/Model/RequestModel/TKOrderStatusModel.h"
#include "Classes/Model/RequestModel/TKPassengerUserModel.h"
#include "Classes/TuKaKit/CommonView/TKAlertView.h"
#include "Classes/TuKaKit/CoreKit/TKDateUtil.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "Classes/TuKaKit/DataCenter/TKOrderHelper.h"
#include "Classes/TuKaKit/LocationMapService/LocationService.h"
#include "Classes/TuKaKit/LocationMapService/TKMapViewManager.h"
#include "Classes/WaitTaxiModules/RealTimeWaitTaxiModule/TKRealTimeWaitTaxiViewController.h"
#include "Classes/WaitTaxiModules/ReservationWaitTaxiModule/TKReservationWaitTaxiViewController.h"
#include "orvan-framework/Library/OVExtension.h"
#include "orvan-framework/Library/OVLoger.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/Value.h"

namespace {

// Compared with the crash record's waitstatus: an order at this value is restored straight to the
// evaluate-driver page, not to a waiting page.
constexpr int kTripOver = 3;
constexpr int kStatusWaitSeconds = 100;
constexpr std::size_t kOldPhoneLength = 10;
constexpr std::size_t kOldCodeLength = 2;
constexpr const char* kCrashSign = "TK_kCrashSign";
constexpr const char* kReservationTakenText =
    "您预约的订单已有师傅接单，请在\"我的订单\xE2\x80\x9C中查看~";

// Every log line goes through the shared logger with this file's name and the caller's function
// and line, so rescue steps can be traced.
void saveLog(const std::string& text, const char* function, int line) {
    OVLoger::GetInstance()->addLog(text, __FILE__, function, line, 0, true);
}

// A missing text reads as 0.0, so a crash record without coordinates yields a position of 0, 0
// rather than failing.
float floatOf(const std::optional<std::string>& text) { return text ? textFloatValue(*text) : 0.0f; }

// Any order that is not a real-time voice order is restored here: the shared setting is marked as
// a restored reservation before the helper takes the waiting record.
void restoreReservation(const std::shared_ptr<TKWaitOrderModel>& w) {
    auto setting = TKGlobalSetting::sharedInstance();
    setting->saveOrderType(TKOrderType::Reservation, TKMapState::Restored);
    TKOrderHelper::takeReservation(w);
}

// Rebuilds the shared real-time order from the crash record: the oid goes into the order model,
// the status is set to 1, and the driver's position comes from latt/lngt, while the passenger's
// comes from latf/lngf.
void restoreRealTime(const std::shared_ptr<TKWaitOrderModel>& w) {
    auto setting = TKGlobalSetting::sharedInstance();
    setting->saveOrderType(TKOrderType::RealTimeVoice, TKMapState::Restored);
    TKOrderHelper::ensuredOrderModel()->setOid(w->oid());
    auto status = TKOrderHelper::ensuredOrderStatus();
    status->setStatus(1);
    auto pos = std::make_shared<TKOrderStatusPosModel>();
    pos->setLat(floatOf(w->latt()));
    pos->setLng(floatOf(w->lngt()));
    status->setPos(pos);
    setting->saveOrderOid(w->oid());
    // The passenger's position comes from the record until the next fix.
    LocationService::sharedInstance()->setCoor(TKCoordinate{floatOf(w->latf()), floatOf(w->lngf())});
    saveLog(fmt::format("should push TKRealTimeWaitTaxiViewController wait=[{}]", w->oid().value_or("(null)")),
            __func__, __LINE__);
}

}  // namespace

// Two paths. Without a crash record, it asks the server about the last order id. With one, it
// restores the shared order state and opens the matching page over home.
void TKMainMenuViewController::tryRescueOrder() {
    auto w = TKOrderHelper::loadCrashOrder();
    saveLog(fmt::format("tryRescueOrder wait=[{}]", w ? w->description() : "(null)"), __func__, __LINE__);
    auto setting = TKGlobalSetting::sharedInstance();
    if (!w) {
        // The map stays still until the first taxis (or a failure) arrive.
        if (isFirstIn_) {
            setMapLocked(true);
            isFirstIn_ = false;
        }
        // Sends the status check only when a last order id exists and the API object is there; the
        // id is remembered in rescueOid_ so the reply can be matched to it.
        const auto oid = setting->lastOrderId();
        saveLog(fmt::format("{} should getorderstatus", oid.value_or("(null)")), __func__, __LINE__);
        if (oid && apiAccess()) {
            saveLog(fmt::format("{} getOrderStatusByOid", *oid), __func__, __LINE__);
            rescueOid_ = oid;
            apiAccess()->getOrderStatusByOid(*oid, 0, kStatusWaitSeconds);
        }
        return;
    }

    // A restored order unlocks the map at once instead of waiting for the first taxis.
    setMapLocked(false);
    auto status = TKOrderHelper::ensuredOrderStatus();
    // The crash record's comment, score, coupon and driver are copied into the shared order status
    // before the restored page is created.
    status->setIsCmt(w->isCmt());
    status->setCmtContent(w->cmtContent());
    status->setScore(w->score());
    status->setCouponModel(w->couponModel());
    status->setDriver(w->driver());

    std::shared_ptr<TKOrderViewController> page;
    // For example, a real-time voice order with waitstatus 3 gets its map view restored as
    // finished and opens the evaluate-driver page; with any other waitstatus it opens the
    // real-time waiting page.
    if (orderTypeFromNumber(w->type()) != TKOrderType::RealTimeVoice) {
        restoreReservation(w);
        if (w->waitstatus() == kTripOver) page = TKEvaluateDriverViewController::create(superView(), navigationController());
        else page = TKReservationWaitTaxiViewController::create(superView(), navigationController());
    } else {
        restoreRealTime(w);
        TKMapViewManager::sharedInstance()->restoreOrderView(w->oid(), w->waitstatus() == kTripOver);
        if (w->waitstatus() == kTripOver) page = TKEvaluateDriverViewController::create(superView(), navigationController());
        else page = TKRealTimeWaitTaxiViewController::create(superView(), navigationController());
    }
    pushFromHome([&page] { return page; });
}

void TKMainMenuViewController::tkApiAccessGetOrderStatusModel(TKApiAccess&,
                                                              const std::shared_ptr<TKOrderStatusModel>& model) {
    saveLog(fmt::format("getOrderStatusByOid result={}, isMainThread=1", model ? model->description() : "(null)"),
            __func__, __LINE__);
    auto setting = TKGlobalSetting::sharedInstance();
    const std::int32_t type = setting->lastOrderType();
    const auto oid = setting->lastOrderId();
    // Only a valid reply with status 1, 2 or 3 is acted on; anything else leaves rescueOid_ and
    // the last order id untouched.
    if (!model || !model->isValid() || model->status() < 1 || model->status() > 3) return;
    // The reply may come after the 1800 s or after another check removed the id. It speaks of
    // the order it asked about: once a new order has begun (home left, or the last id is the
    // new order's) it must not bring the old one back over it.
    const auto asked = std::exchange(rescueOid_, std::nullopt);
    if (!oid || oid != asked || !isTopPage() || setting->isOrdering()) return;
    // A non-zero last order type only gets the alert and loses its stored id; it is not restored.
    if (type != 0) {
        TKAlertView::showWithTitle(std::string(), std::string(kReservationTakenText), {}, std::string("我知道了"),
                                   std::nullopt);
        setting->removeLastOrderId();
        return;
    }
    // For type 0, the reply is stored as the crash state and the last id is dropped, then
    // tryRescueOrder runs again with the state just saved.
    setting->saveOrderOid(oid);
    saveOrderStatus(model);
    TKOrderHelper::removeLastOrderIdOnceSaved();
    tryRescueOrder();
}

void TKMainMenuViewController::saveOrderStatus(const std::shared_ptr<TKOrderStatusModel>& model) {
    TKGlobalSetting::sharedInstance()->setOrderStatus(model);
    auto& defaults = plat::UserDefaults::standard();
    // The crash sign is written and flushed at once, so it survives another sudden exit.
    defaults.setInteger(kCrashSign, 1);
    defaults.synchronize();
    TKOrderHelper::toWaitRealOrder(kTripOver);
}

void TKMainMenuViewController::oldLoginProcess() {
    auto& defaults = plat::UserDefaults::standard();
    const auto phone = defaults.string("phone");
    const auto code = defaults.string("code");
    // Both old keys must be long enough: a 9-character phone or a 1-character code skips the
    // migration, and the keys stay in place.
    if (!phone || plat::utf16Length(*phone) < kOldPhoneLength) return;
    if (!code || plat::utf16Length(*code) < kOldCodeLength) return;
    if (apiAccess()) apiAccess()->loginByPhone(phone, code);
}

void TKMainMenuViewController::tkApiAccessLoginModel(TKApiAccess&, const std::shared_ptr<TKPassengerUserModel>& model) {
    // A reply without a token would leave the passenger logged out after the old login is gone.
    if (!model || !model->isValid() || !model->token() || model->token()->empty()) return;
    auto& defaults = plat::UserDefaults::standard();
    const auto phone = defaults.string("phone");
    auto setting = TKGlobalSetting::sharedInstance();
    // The new login is stored, announced and saved before the old keys are deleted, so a failure
    // in between keeps the old login available for a retry.
    setting->setPassengerUserModel(model);
    setting->setPhoneNumber(phone);
    plat::NotificationCenter::defaultCenter().post("ID_kChangeUserLogin");
    setting->save();
    defaults.remove("phone");
    defaults.remove("code");
    defaults.synchronize();
    // With the passenger now logged in, the unfinished-order query is scheduled again.
    unfinishedOrderCnt();
}
