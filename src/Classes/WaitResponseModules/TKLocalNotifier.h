#pragma once
// The order's local notifications: routing an opened reminder, and cancelling them all.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Value.h"
#include "platform/ui/AlertView.h"

class TKLocalNotifier;
class TKWaitOrderModel;
class TKApiAccess;
class TKDriverModel;

class TKLocalNotifierDelegate {
public:
    virtual ~TKLocalNotifierDelegate() = default;
    virtual void localNotifierShowWaitOrderOnBoard(TKLocalNotifier&, std::int32_t tag) = 0;
};

class TKLocalNotifier {
public:
    // Keys and types of a reminder's user info.
    static constexpr const char* kTypeKey = "kLocalNotifierType";
    static constexpr int kOnBoardReal = 1, kOnBoardReservation = 2, kDepart30 = 30, kDepart60 = 60;
    static constexpr double kMaxAge = 86400;

    static std::shared_ptr<TKLocalNotifier> sharedInstance();

    // An opened reminder: type 2 hands the reservation to the delegate (unless an order is
    // being made); types 30 and 60 refresh the order's status and show the driver's message
    // (with "查看" for the alert delegate when showView). Reminders older than a day, and
    // anything else, do nothing.
    void localNotifierInfo(const plat::Value& userInfo, bool showView,
                           std::weak_ptr<plat::AlertViewDelegate> alertViewDelegate);
    // Makes the kept reservation the order in progress and posts "kOrderWaitOnboard", when
    // the tag is its id's hash.
    void setOrderProperty(std::int32_t tag);
    // Cancels every local notification the application has scheduled.
    void cancelAllLocalNotification();

    // ---- small stand-ins of the scheduling half, until it is built ----
    // Shows the body at once with the sound (no de-duplication yet).
    void registerHaveResponseLocalNotificationForOid(const std::optional<std::string>& oid,
                                                     const std::shared_ptr<TKDriverModel>& driver,
                                                     const std::string& text, const std::string& soundName);
    // The boarding reminder 25 minutes after the order date (kind 0 real-time, 1 reservation);
    // once per order.
    void registerOnBoardLocalNotificationForOid(const std::optional<std::string>& oid, int orderType,
                                                const std::optional<plat::Date>& orderDate);
    void cancelOnBoardNotificationForOid(const std::optional<std::string>& oid, int orderType);

    std::weak_ptr<TKLocalNotifierDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<TKLocalNotifierDelegate> d) { delegate_ = std::move(d); }
    const std::shared_ptr<TKWaitOrderModel>& waitOrder() const { return waitOrder_; }

    // The tag of an order id: a stable hash that fits an alert's tag.
    static std::int32_t hashOfOid(const std::string& oid);

private:
    TKLocalNotifier() = default;

    std::weak_ptr<TKLocalNotifierDelegate> delegate_;
    std::shared_ptr<TKWaitOrderModel> waitOrder_;
    std::shared_ptr<TKApiAccess> apiAccess_;
};
