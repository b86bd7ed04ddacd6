/*
 * Schedules, cancels and answers the order's local notifications through the platform Application.
 * A pending reminder is recognised only by its user info's "oid" and kLocalNotifierType, so each
 * dedupe or cancel scans the platform's scheduled list. Departure reminders (types 30, 60) and the
 * reservation boarding reminder (type 2) carry a snapshot of the waiting order built by
 * createWaitOrder from the global setting. When one is opened, localNotifierInfo keeps that order
 * in waitOrder_, and setOrderProperty later copies it into the global setting when handed its tag,
 * the hash of its id. An opened departure reminder also starts a status check, answered in
 * tkApiAccessGetOrderStatusModel.
 */
#include "Classes/WaitResponseModules/TKLocalNotifier.h"

#include <cmath>
#include <cstdio>

#include "Classes/Model/NodeModel/TKDriverModel.h"
#include "Classes/Model/NodeModel/TKPreOrderModel.h"
#include "Classes/Model/NodeModel/TKWaitOrderModel.h"
#include "Classes/Model/RequestModel/TKOrderModel.h"
#include "Classes/Model/RequestModel/TKOrderStatusModel.h"
#include "Classes/TuKaKit/Api/TKApiAccess.h"
#include "Classes/TuKaKit/CoreKit/TKDateUtil.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "Classes/TuKaKit/DataCenter/TKOrderHelper.h"
#include "orvan-framework/Library/OVExtension.h"
#include "orvan-framework/Library/OVLogTool.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Services.h"
#include "platform/ui/Application.h"

namespace {

// Present and non-empty. An empty id counts as no id everywhere in this file.
bool isText(const std::optional<std::string>& s) { return s && !s->empty(); }

// The reservation a reminder carries; null when it carries none.
std::shared_ptr<TKWaitOrderModel> reminderOrder(const plat::Value& userInfo) {
    const auto it = userInfo.find("orderModel");
    // A missing "orderModel" key gives null; otherwise the result is whatever the parser makes of
    // it.
    return it == userInfo.end() ? nullptr : TKWaitOrderModel::parseDataFromJson(*it);
}

// An order with an id whose departure lies at most a day in the past (or ahead).
bool isRecent(const std::shared_ptr<TKWaitOrderModel>& order) {
    if (!order || !isText(order->oid()) || !order->time()) return false;
    auto when = TKDateUtil::dateFromDateTime(*order->time());
    // Any future departure passes. A departure 25 hours ago gives 90000 seconds, which is over
    // kMaxAge (86400), so it fails.
    return when && plat::Clock::now() - when->seconds <= TKLocalNotifier::kMaxAge;
}

std::string oidOf(const plat::Value& userInfo) {
    if (!userInfo.is_object()) return {};
    // User info that is not an object gives "", which never matches, because every caller first
    // requires a non-empty id.
    return stringValueForKey(userInfo, "oid", "", 2).value_or("");
}

plat::LocalNotificationPtr reminder(std::optional<plat::Date> fireDate, std::string body) {
    auto n = std::make_shared<plat::LocalNotification>();
    n->fireDate = fireDate;
    n->alertBody = std::move(body);
    // registerHaveResponseLocalNotificationForOid overrides this default sound.
    n->soundName = "default";
    return n;
}

}  // namespace

std::shared_ptr<TKLocalNotifier> TKLocalNotifier::sharedInstance() {
    // The constructor is private, so make_shared cannot reach it and the instance is built with
    // new. It is created once, lazily.
    return plat::Singleton<TKLocalNotifier>::instance([] { return std::shared_ptr<TKLocalNotifier>(new TKLocalNotifier()); });
}

std::int32_t TKLocalNotifier::hashOfOid(const std::string& oid) {
    std::uint32_t h = 2166136261u;  // FNV-1a: the same tag in every run
    for (unsigned char c : oid) h = (h ^ c) * 16777619u;
    // Masking the top bit keeps the tag non-negative within int32.
    return static_cast<std::int32_t>(h & 0x7fffffff);
}

int TKLocalNotifier::onBoardType(std::int32_t orderType) {
    // For example, orderType 1 gives kOnBoardReservation (2), and 5 gives kOnBoardOther
    // (2147483647).
    if (orderType == 0) return kOnBoardReal;
    if (orderType == 1) return kOnBoardReservation;
    return kOnBoardOther;
}

std::shared_ptr<TKWaitOrderModel> TKLocalNotifier::createWaitOrder() const {
    auto setting = TKGlobalSetting::sharedInstance();
    auto order = std::make_shared<TKWaitOrderModel>();
    // The id comes from the saved order id even when there is no preOrder; in that case route, tip
    // and time keep the model's defaults.
    order->setOid(setting->getOrderOid());
    if (auto pre = setting->preOrder()) {
        order->setFrom(pre->from());
        order->setTo(pre->to());
        order->setTip(pre->tip());
        order->setTime(pre->time());
        order->setCityIdx(pre->cityIdx());
        order->setLatf(pre->latf());
        order->setLngf(pre->lngf());
        order->setLatt(pre->latt());
        order->setLngt(pre->lngt());
    }
    // Type 1 and wait status 1 are set whatever the order's kind.
    order->setType(1);
    order->setWaitstatus(1);
    if (auto status = setting->orderStatus()) order->setDriver(status->driver());
    return order;
}

void TKLocalNotifier::registerLocalNotificationForOid(const std::optional<std::string>& oid,
                                                      const std::shared_ptr<TKDriverModel>& driverModel,
                                                      const std::optional<std::string>& startOffTime) {
    // A missing or unparsable departure schedules nothing.
    if (!startOffTime) return;
    auto departure = TKDateUtil::dateFromDateTime(*startOffTime);
    if (!departure) return;
    const double now = plat::Clock::now();
    // With departure at 10:00 and now at 9:20, 9:00 has passed, so only the half-hour reminder at
    // 9:30 is scheduled.
    if (departure->seconds - 60 * 60 > now) registerOneLocalNotificationForOid(oid, driverModel, *departure, 60, "一小时");
    if (departure->seconds - 30 * 60 > now) registerOneLocalNotificationForOid(oid, driverModel, *departure, 30, "半小时");
}

void TKLocalNotifier::registerOneLocalNotificationForOid(const std::optional<std::string>& oid,
                                                         const std::shared_ptr<TKDriverModel>& driverModel,
                                                         plat::Date startOffDate, float timeInterval,
                                                         const std::string& timeText) {
    if (!isText(oid)) return;
    // The interval is truncated to whole minutes and serves both as the offset and as the
    // user-info type. Only 30 and 60 are types that localNotifierInfo answers.
    const int minutes = static_cast<int>(timeInterval);
    auto& app = plat::Application::shared();
    // Each status reply with a driver asks again: the pending reminder of this kind gives way.
    for (const auto& pending : app.scheduledLocalNotifications())
        if (oidOf(pending->userInfo) == *oid && intValueForKey(pending->userInfo, kTypeKey, 0) == minutes)
            app.cancelLocalNotification(*pending);

    const std::optional<std::string> name = driverModel ? driverModel->name() : std::nullopt;
    // Fires the given minutes before departure. This method itself does not check that the time
    // lies ahead.
    auto n = reminder(startOffDate.addingSeconds(-60.0 * minutes), getMessageDriverModel(name, timeText));
    n->alertAction = "确定";
    plat::Value info = plat::Value::object();
    info[kTypeKey] = minutes;
    info["oid"] = *oid;
    if (name) info["drivername"] = *name;
    info["text"] = timeText;
    // The carried order is a snapshot of the global setting at scheduling time, with its id taken
    // from the saved order id.
    info["orderModel"] = createWaitOrder()->toData();
    n->userInfo = std::move(info);
    app.scheduleLocalNotification(n);
}

void TKLocalNotifier::registerRecallOrder() {
    auto n = reminder(plat::Date::now(), kRecallText);
    // Fires at once, with no action button and no user info.
    n->hasAction = false;
    plat::Application::shared().scheduleLocalNotification(n);
}

void TKLocalNotifier::localNotifierInfo(const plat::Value& userInfo, bool showView,
                                        std::weak_ptr<plat::AlertViewDelegate> alertViewDelegate) {
    if (!userInfo.is_object()) return;
    int type = intValueForKey(userInfo, kTypeKey, 0);
    // Type 1 reminders, the recall notification and anything untyped are ignored here.
    if (type != kOnBoardReservation && type != kDepart30 && type != kDepart60) return;
    // Every reminder handled replaces the one kept, whether it is acted on or not: an earlier
    // alert's "查看" no longer matches it and restores nothing.
    waitOrder_ = reminderOrder(userInfo);
    const auto order = waitOrder_;
    // The check runs after waitOrder_ was already replaced, so a stale or id-less reminder still
    // clears the kept order.
    if (!isRecent(order)) return;
    if (type == kOnBoardReservation) {
        // While another order is being made, the boarding reminder is dropped. Otherwise the
        // delegate gets the id's hash, which setOrderProperty checks against waitOrder_.
        if (TKGlobalSetting::sharedInstance()->isOrdering()) return;
        if (auto d = delegate_.lock()) d->localNotifierShowWaitOrderOnBoard(*this, hashOfOid(*order->oid()));
    } else {
        // Only when the order-status store holds 1 for this id.
        if (TKOrderHelper::statusForOid(order->oid()) != 1) return;
        // Built lazily with this singleton as its weak delegate. weak_from_this works because
        // sharedInstance owns the object through a shared_ptr.
        if (!apiAccess_) apiAccess_ = std::make_shared<TKApiAccess>(weak_from_this());
        // Recorded before the request, so the reply knows which order it asked about.
        checkedOid_ = order->oid();
        apiAccess_->getOrderStatusByOid(order->oid(), 1, 100);
        const std::string message = getMessageDriverModel(stringValueForKey(userInfo, "drivername", "", 2),
                                                          stringValueForKey(userInfo, "text", "", 2).value_or(""));
        auto alert = showView ? plat::AlertView::create("途卡打车", message, alertViewDelegate, "查看", {"知道了"})
                              : plat::AlertView::create("途卡打车", message, {}, "知道了");
        // This tag passes setOrderProperty's check only while waitOrder_ is still this reminder's
        // order.
        alert->setTag(hashOfOid(*order->oid()));
        if (showView) alert->setEscapeButtonIndex(1);  // "知道了": "查看" opens the order
        alert->show();
    }
}

void TKLocalNotifier::tkApiAccessGetOrderStatusModel(TKApiAccess&, Ptr<TKOrderStatusModel> model) {
    // Only a valid reply with status 3 or 4 removes the order. Empty, invalid or other replies
    // leave the store as it is.
    if (!model || !model->isValid() || (model->status() != 3 && model->status() != 4)) return;
    // The order asked about: a reminder handled while the check waits has replaced waitOrder_,
    // and its order is not the one that is over.
    TKOrderHelper::removeOrderOid(checkedOid_);
}

void TKLocalNotifier::setOrderProperty(std::int32_t tag) {
    // Nothing happens without a kept order, without an id, or when the tag is another id's hash,
    // for example after a newer reminder was handled.
    if (!waitOrder_ || !isText(waitOrder_->oid()) || hashOfOid(*waitOrder_->oid()) != tag) return;
    auto setting = TKGlobalSetting::sharedInstance();
    const auto& order = waitOrder_;
    setting->saveOrderOid(order->oid());
    auto pre = setting->preOrder();
    // An empty preOrder is created and stored first, so the copied fields have a target.
    if (!pre) {
        pre = std::make_shared<TKPreOrderModel>();
        setting->setPreOrder(pre);
    }
    pre->setOid(order->oid());
    pre->setFrom(order->from());
    pre->setTo(order->to());
    pre->setTime(order->time());
    pre->setTip(order->tip());
    pre->setWaitstatus(order->waitstatus());
    pre->setCityIdx(order->cityIdx());
    pre->setLatf(order->latf());
    pre->setLngf(order->lngf());
    pre->setLatt(order->latt());
    pre->setLngt(order->lngt());
    // timeCon is the date comparison text, a space, then the time of day; it is written only when
    // the order has a time.
    if (order->time())
        pre->setTimeCon(TKDateUtil::dateCompare(*order->time()) + " " +
                        TKDateUtil::timeWithDateTime(*order->time()).value_or(""));
    if (auto model = setting->orderModel()) {
        model->setType(order->type());
        model->setOid(order->oid());
    }
    setting->setWaitOrder(order);
    setting->saveOrderOid(order->oid());
    // The city name is filled from cityIdx only when preOrder has none.
    if (!isText(pre->cityName())) pre->setCityName(setting->getCityNameById(order->cityIdx()));
    auto status = setting->orderStatus();
    if (!status) {
        // A status model is built from an empty object so the driver has somewhere to go; the next
        // line still guards against a null parse.
        status = TKOrderStatusModel::parseDataFromJson(plat::Value::object());
        setting->setOrderStatus(status);
    }
    if (status) status->setDriver(order->driver());
    // Posted last, so observers see every field already written.
    plat::NotificationCenter::defaultCenter().post("kOrderWaitOnboard");
}

void TKLocalNotifier::cancelAllLocalNotification() {
    // This also removes notifications that were scheduled elsewhere in the application.
    plat::Application::shared().cancelAllLocalNotifications();
}

void TKLocalNotifier::cancelLocalNotificationForOrderID(const std::optional<std::string>& oid) {
    if (!isText(oid)) return;
    auto& app = plat::Application::shared();
    // Every match is cancelled, of any kind: both departure reminders and the boarding reminder
    // go.
    for (const auto& pending : app.scheduledLocalNotifications())
        if (oidOf(pending->userInfo) == *oid) app.cancelLocalNotification(*pending);
}

std::string TKLocalNotifier::getMessageDriverModel(const std::optional<std::string>&, const std::string& timeText) {
    // For example, "半小时" gives "您预约的订单将在半小时后出发~".
    return "您预约的订单将在" + timeText + "后出发~";
}

void TKLocalNotifier::viewLocalNotification() const {
    for (const auto& pending : plat::Application::shared().scheduledLocalNotifications()) {
        const auto& info = pending->userInfo;
        // At-once notifications carry no object user info and are skipped.
        if (!info.is_object()) continue;
        OVLogVerbose("local notification oid={} drivername={} text={}", oidOf(info),
                     stringValueForKey(info, "drivername", "", 2).value_or(""),
                     stringValueForKey(info, "text", "", 2).value_or(""));
    }
}

void TKLocalNotifier::registerHaveResponseLocalNotificationForOid(const std::optional<std::string>& oid,
                                                                  const std::shared_ptr<TKDriverModel>&,
                                                                  const std::string& text,
                                                                  const std::string& soundName) {
    if (!isText(oid)) return;
    auto known = localNotifierData_.find(*oid);
    // The same text for the same order is shown once per run. An empty stored text never blocks,
    // and the map lives in memory only, so a restart shows it again.
    if (known != localNotifierData_.end() && !known->second.empty() && known->second == text) return;
    auto n = reminder(plat::Date::now(), text);
    n->soundName = soundName;
    plat::Application::shared().scheduleLocalNotification(n);
    // Recorded only after scheduling, as the body last shown for that order.
    localNotifierData_[*oid] = text;
}

void TKLocalNotifier::registerOnBoardLocalNotificationForOid(const std::optional<std::string>& oid,
                                                             std::int32_t orderType,
                                                             const std::optional<plat::Date>& orderDate) {
    if (!isText(oid) || !orderDate) return;
    const plat::Date fireDate = orderDate->addingSeconds(kOnBoardDelay);
    // Fires kOnBoardDelay (25 minutes) after the order's date. For an order at 10:00 it fires at
    // 10:25, and a call at 10:30 schedules nothing.
    if (plat::Clock::now() > fireDate.seconds) return;
    const int type = onBoardType(orderType);
    auto& app = plat::Application::shared();
    for (const auto& pending : app.scheduledLocalNotifications())
        if (oidOf(pending->userInfo) == *oid && intValueForKey(pending->userInfo, kTypeKey, 0) == type) return;
    // The record also blocks a second reminder after the first has fired and left the pending
    // list.
    if (TKOrderHelper::hasPushOnBoardForOid(oid)) return;

    auto n = reminder(fireDate, kOnBoardText);
    n->alertAction = "确定";
    plat::Value info = plat::Value::object();
    info[kTypeKey] = type;
    info["oid"] = *oid;
    // Only the reservation kind carries the order, which localNotifierInfo needs for type 2.
    if (type == kOnBoardReservation) info["orderModel"] = createWaitOrder()->toData();
    n->userInfo = std::move(info);
    app.scheduleLocalNotification(n);
    // Saved after scheduling, so the next call stops at the check above.
    TKOrderHelper::savePushOnBoardForOid(oid);
}

void TKLocalNotifier::cancelOnBoardNotificationForOid(const std::optional<std::string>& oid, std::int32_t orderType) {
    if (!isText(oid)) return;
    const int type = onBoardType(orderType);
    auto& app = plat::Application::shared();
    for (const auto& pending : app.scheduledLocalNotifications()) {
        // Only the first match is cancelled. Order kinds other than 0 and 1 share type 2147483647.
        if (oidOf(pending->userInfo) == *oid && intValueForKey(pending->userInfo, kTypeKey, 0) == type) {
            app.cancelLocalNotification(*pending);
            return;
        }
    }
}
