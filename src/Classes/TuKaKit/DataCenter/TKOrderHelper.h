#pragma once
// The order's local files in the caches folder: the pending order "OrderCache/order.plist", the
// record of each sent order "OrderCache/<oid>.plist", the order-status list
// "OrderStatus/orderstatus.plist", the crash-recovery record with its sign "TK_kCrashSign" and
// the archive of unfinished orders. Every file is replaced atomically. Main thread only.
//
// Order ids come from the server: an id that is not a plain file name ("../x", "a/b", "..")
// names no record; the operation is refused with an error in the persistent log.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Classes/TuKaKit/DataCenter/TKOrderInfoModel.h"
#include "Classes/TuKaKit/CoreKit/TKCoordinate.h"
#include "Classes/TuKaKit/DataCenter/TKOrderType.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Value.h"

class TKOrderModel;
class TKOrderStatusModel;
class TKPreOrderModel;
class TKWaitOrderModel;

class TKOrderHelper {
public:
    TKOrderHelper() = delete;

    // The shared state's order status and order, each made (and kept there) when missing.
    static std::shared_ptr<TKOrderStatusModel> ensuredOrderStatus();
    static std::shared_ptr<TKOrderModel> ensuredOrderModel();
    // A reservation from the wait-order list made the one being followed: its id saved, the
    // shared reservation filled from it (the day word worked out now), the order's type and id,
    // the wait order kept, the city's name looked up when the reservation has none.
    static std::shared_ptr<TKPreOrderModel> takeReservation(const std::shared_ptr<TKWaitOrderModel>& w);

    // ---- Pending order and per-order records ----
    // "OrderCache", created when missing.
    static std::string getOrderDiskCache();
    static std::string getDefaultOrderPath();
    // "<oid>.plist" in the order cache; "order.plist" for an absent or empty id; nothing (and
    // an error logged) for an id that is not a plain file name.
    static std::optional<std::string> getOrderPathWithOid(const std::optional<std::string>& oid);

    // The pending order of each kind. Absent texts leave their keys out; the token, the voice
    // bytes, the channel and the area are not stored.
    static void saveVoiceOrderByToken(const std::optional<std::string>& token, double lat, double lng,
                                      const std::optional<plat::Data>& voice, float voiceTime,
                                      std::int32_t tip, const std::optional<std::string>& channel,
                                      const std::optional<std::string>& currentAddress,
                                      const std::optional<std::string>& fromAddress,
                                      const std::optional<std::string>& lastOid, std::int32_t finishType);
    static void saveCommonAddrOrderByToken(const std::optional<std::string>& token, double lat, double lng,
                                           const std::optional<std::string>& from,
                                           const std::optional<std::string>& fromAddress,
                                           const std::optional<std::string>& fUid, std::int32_t fCoType,
                                           const std::optional<std::string>& to,
                                           const std::optional<std::string>& toAddress,
                                           const std::optional<std::string>& tUid, std::int32_t tCoType,
                                           std::int32_t tip, const std::optional<std::string>& channel,
                                           const std::optional<std::string>& lastOid, std::int32_t finishType);
    // time: the departure as shown; timeDate: the departure as "yyyy-MM-dd HH:mm:ss".
    static void saveSimplePreOrderLat(double lat, double lng, const std::optional<std::string>& from,
                                      const std::optional<std::string>& fromAddress,
                                      const std::optional<std::string>& to,
                                      const std::optional<std::string>& toAddress,
                                      const std::optional<std::string>& area,
                                      const std::optional<std::string>& time, std::int32_t tip,
                                      TKCoordinate fromCoor, TKCoordinate toCoor,
                                      const std::optional<std::string>& lastOid, std::int32_t finishType,
                                      const std::optional<std::string>& timeDate);

    // Moves the pending order to the id's record (never over an existing one) and queues the
    // pruning of the folder.
    static void renameLastOrderWithOid(const std::optional<std::string>& oid);
    // "strivedTime": now as local "yyyyMMddHHmmss"; a missing record is created.
    static void updateStrivedTimeForOid(const std::optional<std::string>& oid);
    static std::optional<plat::Date> strivedTimeForOid(const std::optional<std::string>& oid);
    // "OnBoardPushKey" "1"; a missing record is created.
    static void savePushOnBoardForOid(const std::optional<std::string>& oid);
    static bool hasPushOnBoardForOid(const std::optional<std::string>& oid);
    // nullptr when the record is missing.
    static std::shared_ptr<TKOrderInfoModel> orderInfoForOid(const std::optional<std::string>& oid);
    // The last voice recording, "88.amr" in the caches folder.
    static std::optional<plat::Data> recordData();

    // ---- Order-status list ----
    // "OrderStatus", created when missing.
    static std::string getOrderStatusDiskCache();
    static std::string getDefaultOrderStatusPath();
    static void addOrderOid(const std::optional<std::string>& oid, std::int32_t status);
    static void removeOrderOid(const std::optional<std::string>& oid);
    // -1 for an absent or empty id and when nothing is stored.
    static std::int32_t statusForOid(const std::optional<std::string>& oid);

    // ---- Crash-recovery record ("wait_real_order.dat") ----
    // The running real-time order; for status 3 the time of the existing record is kept, so the
    // restore window counts from the moment a driver took the order. Both answer whether the
    // record is on disk: one that could not be written is said once, kept in memory (a restore
    // in this process reads it) and written again every few seconds and with the next record.
    static bool toWaitRealOrder(std::int32_t status);
    static bool toWaitReservationOrder(std::int32_t status);
    // No crash record waits in memory for its write.
    static bool crashRecordSaved();
    // Order-record keys still kept in memory (their writes failed) are tried once more; those
    // still not on disk are named in one line on the terminal. Answers whether any were left.
    // Runs at the process's normal end once a key has waited; callable before it (main thread).
    static bool sayUnsavedRecordKeys();
    // The last order's id (TKGlobalSetting removeLastOrderId) removed once nothing but it
    // locates the running order: at once when the crash record is on disk, else when a later
    // try writes it (or the order ends).
    static void removeLastOrderIdOnceSaved();
    // The record while "TK_kCrashSign" is 1 and its time is within the window: a real-time
    // order 0-10800 s after its time, a reservation from 3600 s before its departure to 10800 s
    // after. A record the system will not let be read now keeps the sign for a later start
    // (said, nullptr). Otherwise (no record, damaged, out of its window) the sign is cleared and
    // nullptr returned.
    static std::shared_ptr<TKWaitOrderModel> loadCrashOrder();
    // No crash record is to be restored any more ("TK_kCrashSign" 0); one waiting in memory is
    // dropped.
    static void removeCrashOrder();

    static constexpr std::int32_t kRestoreAfterSeconds = 10800;
    static constexpr std::int32_t kReservationRestoreBeforeSeconds = 3600;

    // ---- Unfinished orders ("wait_order.dat") ----
    // Appends the current order (an order already stored is replaced in its place); with 6 or
    // more stored, the last one goes first.
    static void toWaitOrderWithType(TKOrderType type);
    static void saveHistoryWaitOrder(const std::vector<std::shared_ptr<TKWaitOrderModel>>& orders);
    // The stored orders whose time lies after now (may be empty); nullopt when nothing is stored.
    static std::optional<std::vector<std::shared_ptr<TKWaitOrderModel>>> loadWaitOrder();
    static void removeWaitOrders();
};
