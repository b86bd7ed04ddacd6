#pragma once
// The order's local notifications: departure and boarding reminders, the notifications shown at
// once (a driver took the order, the taxi is there, nobody took it), cancelling them, and
// routing an opened reminder back to its order. Scheduled notifications are the platform's
// and outlast the process; what is kept here lives in memory only. Main thread only.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Classes/TuKaKit/Api/TKApiAccessDelegate.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Value.h"
#include "platform/ui/AlertView.h"

class TKLocalNotifier;
class TKWaitOrderModel;
class TKDriverModel;
class TKApiAccess;

class TKLocalNotifierDelegate {
public:
    virtual ~TKLocalNotifierDelegate() = default;
    virtual void localNotifierShowWaitOrderOnBoard(TKLocalNotifier&, std::int32_t tag) = 0;
};

class TKLocalNotifier : public TKApiAccessDelegate, public std::enable_shared_from_this<TKLocalNotifier> {
public:
    // Keys and types of a reminder's user info.
    static constexpr const char* kTypeKey = "kLocalNotifierType";
    static constexpr int kOnBoardReal = 1, kOnBoardReservation = 2, kDepart30 = 30, kDepart60 = 60;
    static constexpr int kOnBoardOther = 2147483647;
    static constexpr double kMaxAge = 86400;
    // The boarding reminder comes this long after the order's date.
    static constexpr double kOnBoardDelay = 25 * 60;
    static constexpr const char* kRecallText = "还没有司机抢单，重发订单，可有效提高成功率哦～";
    static constexpr const char* kOnBoardText = "上车了吗？去给司机师傅一点评价和建议吧～";

    static std::shared_ptr<TKLocalNotifier> sharedInstance();

    // The reservation being waited for, as a reminder carries it (type 1, wait status 1).
    std::shared_ptr<TKWaitOrderModel> createWaitOrder() const;

    // Departure reminders an hour and half an hour before departure ("yyyy-MM-dd HH:mm:ss"),
    // each only while its time lies ahead.
    void registerLocalNotificationForOid(const std::optional<std::string>& oid,
                                         const std::shared_ptr<TKDriverModel>& driverModel,
                                         const std::optional<std::string>& startOffTime);
    // One departure reminder, the whole minutes before departure. A pending reminder of the
    // same order and kind is replaced, so repeated calls never stack them.
    void registerOneLocalNotificationForOid(const std::optional<std::string>& oid,
                                            const std::shared_ptr<TKDriverModel>& driverModel,
                                            plat::Date startOffDate, float timeInterval,
                                            const std::string& timeText);
    // Nobody took the order: shown at once, without action or user info.
    void registerRecallOrder();

    // An opened reminder: type 2 hands the reservation to the delegate (unless an order is
    // being made); types 30 and 60 refresh the order's status and show the departure message
    // (with "查看" for the alert delegate when showView). Reminders more than a day past their
    // departure, and anything else, do nothing.
    void localNotifierInfo(const plat::Value& userInfo, bool showView,
                           std::weak_ptr<plat::AlertViewDelegate> alertViewDelegate);
    // Cancels every local notification the application has scheduled.
    void cancelAllLocalNotification();
    // Cancels every scheduled notification of that order; nothing for an absent or empty id.
    void cancelLocalNotificationForOrderID(const std::optional<std::string>& oid);
    // "您预约的订单将在%@后出发~"; the name is not used.
    static std::string getMessageDriverModel(const std::optional<std::string>& driverName,
                                             const std::string& timeText);
    // Reads the scheduled reminders' order, driver and time text into the debug log.
    void viewLocalNotification() const;
    // Makes the kept reservation the order in progress and posts "kOrderWaitOnboard", when
    // the tag is its id's hash.
    void setOrderProperty(std::int32_t tag);
    // The body shown at once with the sound, unless the same body was already shown for that
    // order in this run.
    void registerHaveResponseLocalNotificationForOid(const std::optional<std::string>& oid,
                                                     const std::shared_ptr<TKDriverModel>& driverModel,
                                                     const std::string& text, const std::string& soundName);
    // orderType: 0 real-time, 1 reservation. At most one per order: not while one of its kind
    // is pending, nor once the order's record says one was scheduled.
    void registerOnBoardLocalNotificationForOid(const std::optional<std::string>& oid, std::int32_t orderType,
                                                const std::optional<plat::Date>& orderDate);
    // Cancels the first pending boarding reminder of that order and kind.
    void cancelOnBoardNotificationForOid(const std::optional<std::string>& oid, std::int32_t orderType);

    // The status check of an opened departure reminder: an order that is over leaves the
    // order-status store.
    void tkApiAccessGetOrderStatusModel(TKApiAccess& api, Ptr<TKOrderStatusModel> model) override;

    std::weak_ptr<TKLocalNotifierDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<TKLocalNotifierDelegate> d) { delegate_ = std::move(d); }
    const std::shared_ptr<TKWaitOrderModel>& waitOrder() const { return waitOrder_; }
    // Per order id, the body last shown at once.
    const std::map<std::string, std::string>& localNotifierData() const { return localNotifierData_; }
    void setLocalNotifierData(std::map<std::string, std::string> v) { localNotifierData_ = std::move(v); }

    // The tag of an order id: a stable hash that fits an alert's tag.
    static std::int32_t hashOfOid(const std::string& oid);
    // The user-info type of a boarding reminder for an order kind (0, 1, other).
    static int onBoardType(std::int32_t orderType);

private:
    TKLocalNotifier() = default;

    std::weak_ptr<TKLocalNotifierDelegate> delegate_;
    std::shared_ptr<TKWaitOrderModel> waitOrder_;
    std::map<std::string, std::string> localNotifierData_;
    std::shared_ptr<TKApiAccess> apiAccess_;
    std::optional<std::string> checkedOid_;  // the order of the last status check asked
};
