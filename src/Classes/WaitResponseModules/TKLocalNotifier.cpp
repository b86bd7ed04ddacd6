#include "Classes/WaitResponseModules/TKLocalNotifier.h"

#include "Classes/Model/NodeModel/TKWaitOrderModel.h"
#include "Classes/TuKaKit/Api/TKApiAccess.h"
#include "Classes/TuKaKit/CoreKit/TKDateUtil.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "Classes/TuKaKit/DataCenter/TKOrderHelper.h"
#include "orvan-framework/Library/OVExtension.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Services.h"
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
    return plat::Singleton<TKLocalNotifier>::instance([] { return std::shared_ptr<TKLocalNotifier>(new TKLocalNotifier()); });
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
