#include "Classes/WaitResponseModules/TKLocalNotifier.h"

#include "Classes/Model/NodeModel/TKWaitOrderModel.h"
#include "Classes/TuKaKit/Api/TKApiAccess.h"
#include "Classes/TuKaKit/CoreKit/TKDateUtil.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "Classes/TuKaKit/DataCenter/TKOrderHelper.h"
#include "orvan-framework/Library/OVExtension.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Application.h"

namespace {

// The reminder's order when its time lies less than a day in the past (or ahead).
std::shared_ptr<TKWaitOrderModel> recentOrder(const plat::Value& userInfo) {
    if (!userInfo.is_object() || !userInfo.contains("orderModel")) return nullptr;
    auto order = TKWaitOrderModel::parseDataFromJson(userInfo["orderModel"]);
    if (!order || !order->oid() || !order->time()) return nullptr;
    auto when = TKDateUtil::dateFromDateTime(*order->time());
    if (!when) return nullptr;
    if (plat::Clock::now() - when->seconds >= TKLocalNotifier::kMaxAge) return nullptr;
    return order;
}

}  // namespace

std::shared_ptr<TKLocalNotifier> TKLocalNotifier::sharedInstance() {
    static const auto* instance = new std::shared_ptr<TKLocalNotifier>(new TKLocalNotifier());
    return *instance;
}

std::int32_t TKLocalNotifier::hashOfOid(const std::string& oid) {
    std::uint32_t h = 2166136261u;  // FNV-1a: the same tag in every run
    for (unsigned char c : oid) h = (h ^ c) * 16777619u;
    return static_cast<std::int32_t>(h & 0x7fffffff);
}

void TKLocalNotifier::localNotifierInfo(const plat::Value& userInfo, bool showView,
                                        std::weak_ptr<plat::AlertViewDelegate> alertViewDelegate) {
    if (!userInfo.is_object()) return;
    int type = intValueForKey(userInfo, kTypeKey, 0);
    if (type == kOnBoardReservation) {
        auto order = recentOrder(userInfo);
        if (!order || TKGlobalSetting::sharedInstance()->isOrdering()) return;
        waitOrder_ = order;
        if (auto d = delegate_.lock()) d->localNotifierShowWaitOrderOnBoard(*this, hashOfOid(*order->oid()));
    } else if (type == kDepart30 || type == kDepart60) {
        auto order = recentOrder(userInfo);
        if (!order || TKOrderHelper::statusForOid(order->oid()) != 1) return;
        waitOrder_ = order;
        if (!apiAccess_) apiAccess_ = std::make_shared<TKApiAccess>();
        apiAccess_->getOrderStatusByOid(order->oid(), 1, 100);
        std::string message = stringValueForKey(userInfo, "drivername", "", 2).value_or("") +
                              stringValueForKey(userInfo, "text", "", 2).value_or("");
        auto alert = showView ? plat::AlertView::create("途卡打车", message, alertViewDelegate, "查看", {"知道了"})
                              : plat::AlertView::create("途卡打车", message, {}, "知道了");
        alert->setTag(hashOfOid(*order->oid()));
        alert->show();
    }
}

void TKLocalNotifier::setOrderProperty(std::int32_t tag) {
    if (!waitOrder_ || !waitOrder_->oid() || hashOfOid(*waitOrder_->oid()) != tag) return;
    auto setting = TKGlobalSetting::sharedInstance();
    setting->setWaitOrder(waitOrder_);
    setting->setInnerOrderOid(waitOrder_->oid());
    plat::NotificationCenter::defaultCenter().post("kOrderWaitOnboard");
}

void TKLocalNotifier::cancelAllLocalNotification() {
    plat::Application::shared().cancelAllLocalNotifications();
}

// ---- small stand-ins of the scheduling half, until it is built ----

namespace {

int onBoardType(int orderType) {
    return orderType == 0 ? TKLocalNotifier::kOnBoardReal
           : orderType == 1 ? TKLocalNotifier::kOnBoardReservation
                            : 2147483647;
}

bool isOnBoardReminder(const plat::LocalNotification& n, const std::string& oid, int type) {
    return n.userInfo.is_object() && stringValueForKey(n.userInfo, "oid", "", 2).value_or("") == oid &&
           intValueForKey(n.userInfo, TKLocalNotifier::kTypeKey, 0) == type;
}

}  // namespace

void TKLocalNotifier::registerHaveResponseLocalNotificationForOid(const std::optional<std::string>& oid,
                                                                  const std::shared_ptr<TKDriverModel>&,
                                                                  const std::string& text,
                                                                  const std::string& soundName) {
    if (!oid || oid->empty()) return;
    auto n = std::make_shared<plat::LocalNotification>();
    n->alertBody = text;
    n->soundName = soundName;
    plat::Application::shared().presentLocalNotificationNow(n);
}

void TKLocalNotifier::registerOnBoardLocalNotificationForOid(const std::optional<std::string>& oid, int orderType,
                                                             const std::optional<plat::Date>& orderDate) {
    if (!oid || oid->empty() || !orderDate) return;
    const double fireAt = orderDate->seconds + 25 * 60;
    if (plat::Clock::now() > fireAt) return;
    const int type = onBoardType(orderType);
    for (const auto& n : plat::Application::shared().scheduledLocalNotifications())
        if (isOnBoardReminder(*n, *oid, type)) return;
    if (TKOrderHelper::hasPushOnBoardForOid(oid)) return;
    auto n = std::make_shared<plat::LocalNotification>();
    n->fireDate = plat::Date{fireAt};
    n->alertBody = "上车了吗？去给司机师傅一点评价和建议吧～";
    n->alertAction = "确定";
    n->soundName = "default";
    n->userInfo = plat::Value{{kTypeKey, type}, {"oid", *oid}};
    plat::Application::shared().scheduleLocalNotification(n);
    TKOrderHelper::savePushOnBoardForOid(oid);
}

void TKLocalNotifier::cancelOnBoardNotificationForOid(const std::optional<std::string>& oid, int orderType) {
    if (!oid || oid->empty()) return;
    const int type = onBoardType(orderType);
    for (const auto& n : plat::Application::shared().scheduledLocalNotifications()) {
        if (isOnBoardReminder(*n, *oid, type)) {
            plat::Application::shared().cancelLocalNotification(*n);
            return;
        }
    }
}
