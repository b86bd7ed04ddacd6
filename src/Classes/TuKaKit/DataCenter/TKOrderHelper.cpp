#include "Classes/TuKaKit/DataCenter/TKOrderHelper.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <utility>

#include <fmt/format.h>

#include "Classes/Model/Base/TKModelText.h"
#include "Classes/Model/NodeModel/TKPreOrderModel.h"
#include "Classes/Model/NodeModel/TKWaitOrderModel.h"
#include "Classes/Model/RequestModel/TKOrderModel.h"
#include "Classes/Model/RequestModel/TKOrderStatusModel.h"
#include "Classes/TuKaKit/CoreKit/TKDateUtil.h"
#include "Classes/TuKaKit/CoreKit/TKFileUtil.h"
#include "Classes/TuKaKit/CoreKit/TKGlobal.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "Classes/TuKaKit/DataCenter/TukDeleteVoiceFileOperation.h"
#include "Classes/TuKaKit/CoreKit/TKLocationSource.h"
#include "orvan-framework/Library/OVExtension.h"
#include "orvan-framework/Library/OVLoger.h"
#include "platform/foundation/Archive.h"
#include "platform/foundation/File.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Services.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/WriteFailures.h"

namespace {

constexpr const char* kCrashSign = "TK_kCrashSign";
constexpr const char* kPendingName = "order.plist";
constexpr const char* kWaitOrderListClass = "TKWaitOrderList";
constexpr const char* kWaitOrderListKey = "orders";
constexpr std::size_t kWaitOrderListLimit = 6;

void logRecord(const std::string& text, const char* func, int line, std::int32_t type = 0) {
    OVLoger::GetInstance()->addLog(text, __FILE__, func, line, type, true);
}

// What a failed write left in memory: the keys of order records and the crash record, each
// written with the next save (the crash record also on its own, a little later).
struct UnsavedOrderState {
    std::map<std::string, plat::Value> recordKeys;  // record path -> the keys not on disk
    std::set<std::string> recordsNeverFit;          // records past their bound: said, not retried
    std::shared_ptr<TKWaitOrderModel> crashRecord;
    bool releaseLastOrder = false;  // the last order's id goes once the crash record is on disk
    bool crashSignWaitSaid = false;  // the sign kept for a record that cannot be read yet, said
};

UnsavedOrderState& unsaved() {
    return *plat::Singleton<UnsavedOrderState>::instance([] { return std::make_shared<UnsavedOrderState>(); });
}

// The keys still kept in memory when the process ends normally (exit, the return from main),
// named in one line after a last try; registered once the first key waits.
void sayUnsavedRecordKeysAtExit() {
    static const bool registered = std::atexit([] {
        if (plat::Singleton<UnsavedOrderState>::existing()) TKOrderHelper::sayUnsavedRecordKeys();
    }) == 0;
    (void)registered;
}

constexpr double kCrashRecordRetrySeconds = 10.0;
constexpr const char* kRecordKeysRetryKey = "record-keys";
constexpr std::string_view kNeverFits = "it is past what its file may hold, kept in memory for this run and not tried again";
constexpr const char* kCrashRecordRetryKey = "crash-record";

// A record is named after the server's id, so the id must stay a plain name inside the folder
// and must not alias the pending order or the side files of atomic writes.
bool isPlainOrderId(const std::string& oid) {
    return plat::file::isSafeName(oid) && oid.front() != '.' && oid.find("..") == std::string::npos &&
           oid + ".plist" != kPendingName;
}

void logRejectedId(const std::optional<std::string>& oid, const char* func, int line) {
    logRecord(fmt::format("order id rejected, not a plain file name: \"{}\"", tkmodel::obj(oid)), func, line, 3);
}

// The record a write goes to; writes never fall back on the pending order.
std::optional<std::string> recordPathForWriting(const std::optional<std::string>& oid, const char* func,
                                                int line) {
    if (!TKGlobal::isValidString(oid)) {
        logRejectedId(oid, func, line);
        return std::nullopt;
    }
    return TKOrderHelper::getOrderPathWithOid(oid);
}

// The most a store file here is read as: an order's record, the status list or the archived
// orders take a few kilobytes each; anything larger is damaged.
constexpr std::size_t kStoreFileLimit = 1u << 20;
constexpr plat::plist::Bounds kRecordBounds{kStoreFileLimit, 32u << 20};

// What a store file of dictionaries holds, opened by the stores' one rule; *writable false when
// it must not be written over (the system would not let it be read, or it could not be set aside).
std::optional<plat::Value> readDictionary(const std::string& path, bool* writable = nullptr) {
    std::optional<plat::Value> dict;
    const bool statuses = plat::file::lastComponent(path) == "orderstatus.plist";
    const auto state = TKFileUtil::openStore(path, statuses ? "the order statuses" : "the order record",
                                             kStoreFileLimit, [&](const plat::Data& bytes) {
                                                 plat::plist::ReadReport report;
                                                 auto value = plat::plist::parse(bytes, kRecordBounds.decodedBytes, false, &report);
                                                 if (!value) return plat::plist::notParsed(report);
                                                 if (!TKGlobal::isValidDictionary(*value))
                                                     return std::string("does not read as a dictionary");
                                                 plat::plist::sayDropped(statuses ? "the order statuses" : "the order record", path, report);
                                                 dict = std::move(value);
                                                 return std::string();
                                             });
    if (writable) *writable = plat::file::mayWrite(state);
    return dict;
}

void writeKeptRecordKeys(const std::string& besides, const char* func, int line, bool retryLater = true);

bool writeDictionary(const std::string& path, const plat::Value& dict, const char* func, int line,
                     std::string_view what = "the order records",
                     std::string_view then = plat::WriteFailures::kKeptInMemory) {
    const bool saved = plat::plist::writeFile(path, dict, plat::plist::Format::Xml, kRecordBounds);
    plat::WriteFailures::note(what, saved, then);
    if (saved) {
        // The disk is back: keys a failed write kept go now, not only with their record's next key.
        if (!unsaved().recordKeys.empty()) writeKeptRecordKeys(path, func, line);
        return true;
    }
    logRecord("write failed: " + plat::file::lastComponent(path), func, line, 3);
    return false;
}

// A store file that is there but cannot be used is moved aside before anything writes over it.
bool setAside(const std::string& path, const char* func, int line, const std::string& why = {}) {
    return TKFileUtil::setAsideDamaged(path, why, func, line);
}

// The dictionary a write starts from: the file's own, or an empty one when there is none or a
// damaged one was set aside; nullopt when the file must not be written over.
std::optional<plat::Value> dictionaryForWriting(const std::string& path, const char*, int) {
    bool writable = true;
    auto dict = readDictionary(path, &writable);
    if (!writable) return std::nullopt;
    return dict ? std::move(dict) : plat::Value::object();
}

// A record as read, with the keys a failed write kept in memory laid over it.
std::optional<plat::Value> recordWithUnsaved(const std::string& path) {
    auto dict = readDictionary(path);
    const auto& kept = unsaved().recordKeys;
    const auto at = kept.find(path);
    if (at == kept.end()) return dict;
    if (!dict) dict = plat::Value::object();
    for (const auto& [key, value] : at->second.items()) (*dict)[key] = value;
    return dict;
}

void retryRecordKeysLater();

// A record whose write was refused as it is (past its bound) would be refused at every retry:
// said once, kept in memory for the run, and no longer retried.
bool markedNeverFits(const std::string& path, const char* func, int line) {
    if (!plat::file::lastWriteRefused()) return false;
    if (unsaved().recordsNeverFit.insert(path).second)
        TKFileUtil::sayStoreError("the order record " + path + " cannot be written (" + plat::file::lastWriteError() +
                                      "); its keys are kept in memory for this run and not tried again",
                                  func, line);
    return true;
}

// The records with keys kept in memory, but `besides`, written with those keys; one still
// waiting for the disk (or for its file to read) is tried again a little later.
void writeKeptRecordKeys(const std::string& besides, const char* func, int line, bool retryLater) {
    auto& state = unsaved();
    auto& kept = state.recordKeys;
    bool waiting = false;
    for (auto at = kept.begin(); at != kept.end();) {
        if (at->first == besides || state.recordsNeverFit.contains(at->first)) {
            ++at;
            continue;
        }
        auto dict = dictionaryForWriting(at->first, func, line);
        if (!dict) {
            waiting = true;
            ++at;
            continue;
        }
        for (const auto& [key, value] : at->second.items()) (*dict)[key] = value;
        if (plat::plist::writeFile(at->first, *dict, plat::plist::Format::Xml, kRecordBounds)) {
            at = kept.erase(at);
            continue;
        }
        if (!markedNeverFits(at->first, func, line)) waiting = true;
        ++at;
    }
    if (waiting && retryLater) retryRecordKeysLater();
}

void retryRecordKeysLater() {
    UnsavedOrderState& state = unsaved();
    sayUnsavedRecordKeysAtExit();
    plat::RunLoop::main().cancelPerform(&state, kRecordKeysRetryKey);
    plat::RunLoop::main().performAfter(
        kCrashRecordRetrySeconds,
        [&state] {
            if (plat::Singleton<UnsavedOrderState>::existing().get() != &state) return;
            writeKeptRecordKeys({}, "retryRecordKeys", __LINE__);
        },
        &state, kRecordKeysRetryKey);
}

// A key that cannot be written stays in memory, is answered from there, and goes with the
// next write of the order records, or a little later on its own.
void setRecordKey(const std::optional<std::string>& oid, const std::string& key, const std::string& value,
                  const char* func, int line) {
    const auto path = recordPathForWriting(oid, func, line);
    if (!path) return;
    auto& state = unsaved();
    plat::Value& keys = state.recordKeys.try_emplace(*path, plat::Value::object()).first->second;
    keys[key] = value;
    state.recordsNeverFit.erase(*path);
    auto dict = dictionaryForWriting(*path, func, line);
    if (!dict) {
        retryRecordKeysLater();
        return;
    }
    for (const auto& [k, v] : keys.items()) (*dict)[k] = v;
    if (writeDictionary(*path, *dict, func, line))
        state.recordKeys.erase(*path);
    else if (!markedNeverFits(*path, func, line))
        retryRecordKeysLater();
}

// A failed write must not leave an older pending order behind: the next rename would give it
// the new order's id.
void writePendingOrder(const plat::Value& order, const char* func, int line) {
    const std::string path = TKOrderHelper::getDefaultOrderPath();
    if (!writeDictionary(path, order, func, line, "the pending order", "the order is sent without its copy on disk"))
        plat::file::remove(path);
}

void setText(plat::Value& dict, const char* key, const std::optional<std::string>& value) {
    if (value) dict[key] = *value;
}

std::string intText(std::int32_t value) { return std::to_string(value); }

// Local "yyyyMMddHHmmss".
std::string compactDateTime(plat::Date date) {
    const plat::LocalTime t = plat::Clock::local(date);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d%02d%02d%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return buf;
}

std::optional<plat::Date> dateFromCompact(const std::string& text) {
    if (text.size() != 14) return std::nullopt;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    auto field = [&text](std::size_t at, std::size_t n) { return std::stoi(text.substr(at, n)); };
    plat::LocalTime t;
    t.year = field(0, 4), t.month = field(4, 2), t.day = field(6, 2);
    t.hour = field(8, 2), t.minute = field(10, 2), t.second = field(12, 2);
    plat::Date out;
    if (!plat::Clock::fromLocal(t, out)) return std::nullopt;
    // fromLocal carries over out-of-range fields; such a text is not a date.
    const plat::LocalTime back = plat::Clock::local(out);
    if (back.year != t.year || back.month != t.month || back.day != t.day || back.hour != t.hour ||
        back.minute != t.minute || back.second != t.second)
        return std::nullopt;
    return out;
}

// The crash record, opened by the stores' one rule (an empty file, as made when missing, is no
// record and not damaged); *state says how its file was found.
std::shared_ptr<TKWaitOrderModel> readCrashRecord(plat::file::StoreState* state = nullptr) {
    std::shared_ptr<TKWaitOrderModel> model;
    const auto opened = TKFileUtil::openStore(TKFileUtil::waitRealOrderPath(), "the crash record", kStoreFileLimit,
                                              [&model](const plat::Data& bytes) {
                                                  if (bytes.empty()) return std::string();
                                                  const auto coder = plat::archive::decode(TKWaitOrderModel::kArchiveClassName, bytes);
                                                  model = coder ? TKWaitOrderModel::initWithCoder(*coder) : nullptr;
                                                  return model ? std::string() : std::string("does not read as a crash record");
                                              });
    if (state) *state = opened;
    return model;
}

// The newest crash record: one a failed write keeps in memory, else the file's.
std::shared_ptr<TKWaitOrderModel> newestCrashRecord() {
    if (auto kept = unsaved().crashRecord) return kept;
    return readCrashRecord();
}

void retryCrashRecordLater();
void settleCrashRecord(UnsavedOrderState& state);

// Answers whether the record is on disk. One that is not stays in memory, is what a restore
// reads, and is written again a little later and with the next record.
bool writeCrashRecord(const std::shared_ptr<TKWaitOrderModel>& model, const char* func, int line) {
    UnsavedOrderState& state = unsaved();
    state.crashRecord = model;
    const std::string path = TKFileUtil::waitRealOrderPath();
    // A damaged record was set aside by the reading; one the system will not let be read stays,
    // and the new record waits in memory until it can be.
    plat::file::StoreState opened = plat::file::StoreState::Missing;
    readCrashRecord(&opened);
    bool ok = plat::file::mayWrite(opened);
    bool fits = true;
    if (!ok) {
        std::string why;
        plat::file::readStore(path, kStoreFileLimit, &why);
        plat::file::refuseWrite("its file cannot be read: " + why);
        plat::WriteFailures::note("the crash record", false);
    } else {
        plat::Coder coder;
        model->encodeWithCoder(coder);
        ok = plat::archive::writeFile(path, TKWaitOrderModel::kArchiveClassName, coder);
        fits = ok || !plat::file::lastWriteRefused();
        plat::WriteFailures::note("the crash record", ok, fits ? plat::WriteFailures::kKeptInMemory : kNeverFits);
    }
    logRecord(fmt::format("isOK={},wait={}", ok ? 1 : 0, model->description()), func, line);
    if (!ok) {
        // A record past its store's bound never fits: it is kept for this run, not retried.
        if (fits) retryCrashRecordLater();
        return false;
    }
    settleCrashRecord(state);
    return true;
}

// No record waits any more: its retry goes, and the last order may go now if it waited for it.
void settleCrashRecord(UnsavedOrderState& state) {
    state.crashRecord = nullptr;
    plat::RunLoop::main().cancelPerform(&state, kCrashRecordRetryKey);
    if (std::exchange(state.releaseLastOrder, false)) TKGlobalSetting::sharedInstance()->removeLastOrderId();
}

void retryCrashRecordLater() {
    UnsavedOrderState& state = unsaved();
    // One retry at a time, however many writes failed.
    plat::RunLoop::main().cancelPerform(&state, kCrashRecordRetryKey);
    plat::RunLoop::main().performAfter(
        kCrashRecordRetrySeconds,
        [&state] {
            // Fresh services since: this state is gone with them.
            if (plat::Singleton<UnsavedOrderState>::existing().get() != &state) return;
            if (auto kept = state.crashRecord) writeCrashRecord(kept, "retryCrashRecord", __LINE__);
        },
        &state, kCrashRecordRetryKey);
}

// The orders that read, from the file as the stores' one rule opens it (an empty file, as made
// when missing, holds nothing); *writable false when it must not be written over. A list some
// of whose orders do not read is set aside before the next write.
std::vector<std::shared_ptr<TKWaitOrderModel>> readWaitOrders(bool* writable = nullptr,
                                                               const char* func = "readWaitOrders", int line = 0) {
    std::vector<std::shared_ptr<TKWaitOrderModel>> orders;
    bool allRead = true;
    const std::string path = TKFileUtil::waitOrderPath();
    const auto state = TKFileUtil::openStore(path, "the unfinished orders", kStoreFileLimit, [&](const plat::Data& bytes) {
        if (bytes.empty()) return std::string();
        const auto coder = plat::archive::decode(kWaitOrderListClass, bytes);
        const auto list = coder ? coder->decodeValue(kWaitOrderListKey) : std::nullopt;
        if (!list || !list->is_array()) return std::string("does not read as a list of orders");
        for (const auto& item : *list) {
            if (auto model = TKWaitOrderModel::initWithCoder(plat::Coder(item)))
                orders.push_back(std::move(model));
            else
                allRead = false;
        }
        return std::string();
    });
    if (writable) *writable = plat::file::mayWrite(state) && (allRead || setAside(path, func, line, "holds orders that do not read"));
    return orders;
}

void writeWaitOrders(const std::vector<std::shared_ptr<TKWaitOrderModel>>& orders, const char* func, int line) {
    bool writable = true;
    readWaitOrders(&writable, func, line);
    if (!writable) return;
    plat::Value list = plat::Value::array();
    for (const auto& model : orders) {
        if (!model) continue;
        plat::Coder coder;
        model->encodeWithCoder(coder);
        list.push_back(coder.dict());
    }
    plat::Coder root;
    root.encode(kWaitOrderListKey, list);
    const bool saved = plat::archive::writeFile(TKFileUtil::waitOrderPath(), kWaitOrderListClass, root);
    // The list is read back from its file at each change: what failed is not held.
    plat::WriteFailures::note("the unfinished orders", saved, "this change is lost, the next change writes the list again");
    if (!saved) logRecord("write failed: wait_order.dat", func, line, 3);
}

// What the running order's status knows of the trip: the driver, the fare's coupon, the rating.
void copyTripState(TKWaitOrderModel& model, const TKOrderStatusModel& status) {
    model.setDriver(status.driver());
    model.setCouponModel(status.couponModel());
    model.setIsCmt(status.isCmt());
    model.setCmtContent(status.cmtContent());
    model.setScore(status.score());
}

}  // namespace

// ---- Pending order and per-order records ----

std::string TKOrderHelper::getOrderDiskCache() {
    const std::string dir = plat::file::join(TKFileUtil::cachePath(), "OrderCache");
    plat::file::makeDirectories(dir);
    return dir;
}

std::string TKOrderHelper::getDefaultOrderPath() { return plat::file::join(getOrderDiskCache(), kPendingName); }

std::optional<std::string> TKOrderHelper::getOrderPathWithOid(const std::optional<std::string>& oid) {
    if (!TKGlobal::isValidString(oid)) return getDefaultOrderPath();
    if (!isPlainOrderId(*oid)) {
        logRejectedId(oid, __func__, __LINE__);
        return std::nullopt;
    }
    return plat::file::join(getOrderDiskCache(), *oid + ".plist");
}

void TKOrderHelper::saveVoiceOrderByToken(const std::optional<std::string>& /*token*/, double lat, double lng,
                                          const std::optional<plat::Data>& /*voice*/, float voiceTime,
                                          std::int32_t tip, const std::optional<std::string>& /*channel*/,
                                          const std::optional<std::string>& currentAddress,
                                          const std::optional<std::string>& fromAddress,
                                          const std::optional<std::string>& lastOid, std::int32_t finishType) {
    plat::Value order = plat::Value::object();
    order["type"] = "0";
    order["input"] = "0";
    order["voiceTime"] = tkmodel::fmtF(voiceTime);
    order["lat"] = tkmodel::fmtF(lat);
    order["lng"] = tkmodel::fmtF(lng);
    order["tip"] = intText(tip);
    setText(order, "from_name", currentAddress);
    setText(order, "from_address", fromAddress);
    setText(order, "cancel_oid", lastOid);
    order["cancel_type"] = intText(finishType);
    writePendingOrder(order, __func__, __LINE__);
}

void TKOrderHelper::saveCommonAddrOrderByToken(
    const std::optional<std::string>& /*token*/, double lat, double lng, const std::optional<std::string>& from,
    const std::optional<std::string>& fromAddress, const std::optional<std::string>& fUid, std::int32_t fCoType,
    const std::optional<std::string>& to, const std::optional<std::string>& toAddress,
    const std::optional<std::string>& tUid, std::int32_t tCoType, std::int32_t tip,
    const std::optional<std::string>& /*channel*/, const std::optional<std::string>& lastOid,
    std::int32_t finishType) {
    plat::Value order = plat::Value::object();
    order["type"] = "0";
    order["input"] = "1";
    order["lat"] = tkmodel::fmtF(lat);
    order["lng"] = tkmodel::fmtF(lng);
    order["tip"] = intText(tip);
    setText(order, "from_name", from);
    setText(order, "from_address", fromAddress);
    setText(order, "fuid", fUid);
    order["fcotype"] = intText(fCoType);
    setText(order, "to_name", to);
    setText(order, "to_address", toAddress);
    setText(order, "tuid", tUid);
    order["tcotype"] = intText(tCoType);
    setText(order, "cancel_oid", lastOid);
    order["cancel_type"] = intText(finishType);
    writePendingOrder(order, __func__, __LINE__);
}

void TKOrderHelper::saveSimplePreOrderLat(double lat, double lng, const std::optional<std::string>& from,
                                          const std::optional<std::string>& fromAddress,
                                          const std::optional<std::string>& to,
                                          const std::optional<std::string>& toAddress,
                                          const std::optional<std::string>& /*area*/,
                                          const std::optional<std::string>& time, std::int32_t tip,
                                          TKCoordinate fromCoor, TKCoordinate toCoor,
                                          const std::optional<std::string>& lastOid, std::int32_t finishType,
                                          const std::optional<std::string>& timeDate) {
    plat::Value order = plat::Value::object();
    order["type"] = "1";
    order["input"] = "1";
    order["lat"] = tkmodel::fmtF(lat);
    order["lng"] = tkmodel::fmtF(lng);
    order["tip"] = intText(tip);
    setText(order, "from_name", from);
    setText(order, "from_address", fromAddress);
    setText(order, "to_name", to);
    setText(order, "to_address", toAddress);
    setText(order, "timeCon", time);
    setText(order, "time", timeDate);
    order["flat"] = tkmodel::fmtF(fromCoor.latitude);
    order["flng"] = tkmodel::fmtF(fromCoor.longitude);
    order["tlat"] = tkmodel::fmtF(toCoor.latitude);
    order["tlng"] = tkmodel::fmtF(toCoor.longitude);
    setText(order, "cancel_oid", lastOid);
    order["cancel_type"] = intText(finishType);
    writePendingOrder(order, __func__, __LINE__);
}

void TKOrderHelper::renameLastOrderWithOid(const std::optional<std::string>& oid) {
    std::vector<std::string> keep;
    if (const auto path = recordPathForWriting(oid, __func__, __LINE__)) {
        // Fails when the record exists: the pending order then stays where it is.
        plat::file::moveNoReplace(getDefaultOrderPath(), *path);
        keep.push_back(plat::file::lastComponent(*path));
    }
    auto setting = TKGlobalSetting::sharedInstance();
    const auto& running = setting->getOrderOid();
    if (TKGlobal::isValidString(running) && isPlainOrderId(*running)) keep.push_back(*running + ".plist");
    setting->addOperation([keep = std::move(keep)] { TukDeleteVoiceFileOperation(keep).main(); });
}

void TKOrderHelper::updateStrivedTimeForOid(const std::optional<std::string>& oid) {
    setRecordKey(oid, "strivedTime", compactDateTime(plat::Date::now()), __func__, __LINE__);
}

std::optional<plat::Date> TKOrderHelper::strivedTimeForOid(const std::optional<std::string>& oid) {
    const auto path = getOrderPathWithOid(oid);
    if (!path) return std::nullopt;
    const auto dict = recordWithUnsaved(*path);
    if (!dict) return std::nullopt;
    const auto text = stringValueForKey(*dict, "strivedTime", std::nullopt, 2);
    return text ? dateFromCompact(*text) : std::nullopt;
}

void TKOrderHelper::savePushOnBoardForOid(const std::optional<std::string>& oid) {
    setRecordKey(oid, "OnBoardPushKey", "1", __func__, __LINE__);
}

bool TKOrderHelper::hasPushOnBoardForOid(const std::optional<std::string>& oid) {
    const auto path = getOrderPathWithOid(oid);
    if (!path) return false;
    const auto dict = recordWithUnsaved(*path);
    return dict && intValueForKey(*dict, "OnBoardPushKey", 0) == 1;
}

std::shared_ptr<TKOrderInfoModel> TKOrderHelper::orderInfoForOid(const std::optional<std::string>& oid) {
    const auto path = getOrderPathWithOid(oid);
    if (!path) return nullptr;
    const bool kept = unsaved().recordKeys.contains(*path);
    if (!kept && !plat::file::exists(*path)) return nullptr;
    return TKOrderInfoModel::parseDataFromJson(recordWithUnsaved(*path).value_or(plat::Value::object()));
}

std::optional<plat::Data> TKOrderHelper::recordData() {
    return plat::file::read(plat::file::join(TKFileUtil::cachePath(), "88.amr"));
}

// ---- Order-status list ----

std::string TKOrderHelper::getOrderStatusDiskCache() {
    const std::string dir = plat::file::join(TKFileUtil::cachePath(), "OrderStatus");
    plat::file::makeDirectories(dir);
    return dir;
}

std::string TKOrderHelper::getDefaultOrderStatusPath() {
    return plat::file::join(getOrderStatusDiskCache(), "orderstatus.plist");
}

void TKOrderHelper::addOrderOid(const std::optional<std::string>& oid, std::int32_t status) {
    if (!TKGlobal::isValidString(oid)) return;
    const std::string path = getDefaultOrderStatusPath();
    auto list = dictionaryForWriting(path, __func__, __LINE__);
    if (!list) return;
    (*list)[*oid] = intText(status);
    writeDictionary(path, *list, __func__, __LINE__);
}

void TKOrderHelper::removeOrderOid(const std::optional<std::string>& oid) {
    if (!TKGlobal::isValidString(oid)) return;
    const std::string path = getDefaultOrderStatusPath();
    auto list = dictionaryForWriting(path, __func__, __LINE__);
    if (!list || !list->contains(*oid)) return;
    list->erase(*oid);
    writeDictionary(path, *list, __func__, __LINE__);
}

std::int32_t TKOrderHelper::statusForOid(const std::optional<std::string>& oid) {
    if (!TKGlobal::isValidString(oid)) return -1;
    const auto list = readDictionary(getDefaultOrderStatusPath());
    if (!list || !list->contains(*oid)) return -1;
    return intValueForKey(*list, *oid, -1);
}

// ---- Crash-recovery record ----

bool TKOrderHelper::toWaitRealOrder(std::int32_t status) {
    auto setting = TKGlobalSetting::sharedInstance();
    logRecord(fmt::format("toWaitRealOrder={}, oid={}", status, tkmodel::obj(setting->getOrderOid())), __func__,
              __LINE__);
    auto model = std::make_shared<TKWaitOrderModel>();
    model->setOid(setting->getOrderOid());
    std::optional<std::string> time;
    if (status == 3) {
        const auto previous = newestCrashRecord();
        if (previous && TKGlobal::isValidString(previous->time())) time = previous->time();
    }
    model->setTime(time ? time : TKDateUtil::currentDate());
    model->setType(toNumber(TKOrderType::RealTimeVoice));
    const TKCoordinate own = TKLocationSource::current()->coor();
    model->setLatf(tkmodel::fmtF(own.latitude));
    model->setLngf(tkmodel::fmtF(own.longitude));
    const auto orderStatus = setting->orderStatus();
    if (orderStatus) copyTripState(*model, *orderStatus);
    const auto pos = orderStatus ? orderStatus->pos() : nullptr;
    model->setLatt(tkmodel::fmtF(pos ? pos->lat() : 0.0f));
    model->setLngt(tkmodel::fmtF(pos ? pos->lng() : 0.0f));
    model->setWaitstatus(status);
    return writeCrashRecord(model, __func__, __LINE__);
}

bool TKOrderHelper::toWaitReservationOrder(std::int32_t status) {
    auto setting = TKGlobalSetting::sharedInstance();
    logRecord(fmt::format("toWaitRealOrder={}, oid={}", status, tkmodel::obj(setting->getOrderOid())), __func__,
              __LINE__);
    auto model = std::make_shared<TKWaitOrderModel>();
    model->setOid(setting->getOrderOid());
    if (const auto pre = setting->preOrder()) {
        model->setFrom(pre->from());
        model->setTo(pre->to());
        model->setTime(pre->time());
        model->setTip(pre->tip());
        model->setCityIdx(pre->cityIdx());
        model->setLatf(pre->latf());
        model->setLngf(pre->lngf());
        model->setLatt(pre->latt());
        model->setLngt(pre->lngt());
    }
    model->setWaitstatus(status);
    model->setType(toNumber(TKOrderType::Reservation));
    if (const auto orderStatus = setting->orderStatus()) {
        copyTripState(*model, *orderStatus);
        model->setShareModel(orderStatus->shareModel());
    }
    return writeCrashRecord(model, __func__, __LINE__);
}

std::shared_ptr<TKWaitOrderModel> TKOrderHelper::loadCrashOrder() {
    auto& defaults = plat::UserDefaults::standard();
    const long long sign = defaults.integer(kCrashSign);
    logRecord(fmt::format("sign={}", static_cast<std::int32_t>(sign)), __func__, __LINE__);
    if (sign == 1) {
        auto model = unsaved().crashRecord;
        plat::file::StoreState state = plat::file::StoreState::Read;
        if (!model) model = readCrashRecord(&state);
        if (state == plat::file::StoreState::Unreadable) {
            // Not read is not gone: the sign stays for a start at which the record reads (the
            // line of the store said which file and how to let it be read).
            if (!std::exchange(unsaved().crashSignWaitSaid, true))
                TKFileUtil::sayStoreError("the order in progress waits for its crash record " +
                                              TKFileUtil::waitRealOrderPath() +
                                              ": it is looked for again at the next start, once the file reads",
                                          __func__, __LINE__);
            return nullptr;
        }
        unsaved().crashSignWaitSaid = false;
        // A time that is no date-time must not count as "now": it never restores.
        if (model && TKGlobal::isValidString(model->time()) && TKDateUtil::dateFromDateTime(*model->time())) {
            const std::int32_t inv = TKDateUtil::dateTimeCompare(*model->time());
            logRecord(fmt::format("inv={}", inv), __func__, __LINE__);
            const std::int32_t from = orderTypeFromNumber(model->type()) == TKOrderType::Reservation ? -kReservationRestoreBeforeSeconds : 0;
            if (inv >= from && inv <= kRestoreAfterSeconds) return model;
        }
    }
    defaults.setInteger(kCrashSign, 0);
    defaults.synchronize();
    return nullptr;
}

bool TKOrderHelper::crashRecordSaved() { return !unsaved().crashRecord; }

bool TKOrderHelper::sayUnsavedRecordKeys() {
    UnsavedOrderState& state = unsaved();
    if (state.recordKeys.empty()) return false;
    writeKeptRecordKeys({}, __func__, __LINE__, false);
    if (state.recordKeys.empty()) return false;
    std::string named;
    for (const auto& [path, keys] : state.recordKeys) {
        named += named.empty() ? "" : "; ";
        named += path + " (";
        bool first = true;
        for (const auto& [key, unused] : keys.items()) {
            named += (first ? "" : ", ") + key;
            first = false;
        }
        named += ")";
    }
    std::fprintf(stderr, "plat: error: the order records end with keys never saved, lost with this run: %s\n",
                 named.c_str());
    return true;
}

void TKOrderHelper::removeLastOrderIdOnceSaved() {
    if (crashRecordSaved())
        TKGlobalSetting::sharedInstance()->removeLastOrderId();
    else
        unsaved().releaseLastOrder = true;
}

void TKOrderHelper::removeCrashOrder() {
    logRecord("removeCrashOrder", __func__, __LINE__);
    // The order is over: a record still waiting to be written no longer counts.
    UnsavedOrderState& state = unsaved();
    if (state.crashRecord) settleCrashRecord(state);
    auto& defaults = plat::UserDefaults::standard();
    defaults.setInteger(kCrashSign, 0);
    defaults.synchronize();
}

// ---- Unfinished orders ----

void TKOrderHelper::toWaitOrderWithType(TKOrderType type) {
    auto setting = TKGlobalSetting::sharedInstance();
    auto model = std::make_shared<TKWaitOrderModel>();
    if (type == TKOrderType::Reservation) {
        if (const auto order = setting->orderModel()) model->setOid(order->oid());
        if (const auto pre = setting->preOrder()) {
            model->setFrom(pre->from());
            model->setTo(pre->to());
            model->setTime(pre->time());
            model->setTip(pre->tip());
            model->setCityIdx(pre->cityIdx());
        }
        model->setType(toNumber(TKOrderType::Reservation));
    }
    if (const auto orderStatus = setting->orderStatus()) model->setDriver(orderStatus->driver());
    auto orders = readWaitOrders();
    // Every status reply with a driver lands here: an order already archived is brought up to
    // date in its place, never added twice.
    const auto& oid = model->oid();
    const auto same = std::find_if(orders.begin(), orders.end(), [&oid](const std::shared_ptr<TKWaitOrderModel>& o) {
        return oid && !oid->empty() && o->oid() == oid;
    });
    if (same != orders.end()) {
        *same = std::move(model);
    } else {
        if (orders.size() >= kWaitOrderListLimit) orders.pop_back();
        orders.push_back(std::move(model));
    }
    writeWaitOrders(orders, __func__, __LINE__);
}

void TKOrderHelper::saveHistoryWaitOrder(const std::vector<std::shared_ptr<TKWaitOrderModel>>& orders) {
    writeWaitOrders(orders, __func__, __LINE__);
}

std::optional<std::vector<std::shared_ptr<TKWaitOrderModel>>> TKOrderHelper::loadWaitOrder() {
    const auto size = plat::file::size(TKFileUtil::waitOrderPath());
    if (!size) {
        // Not there, or not to be reached (a link leading nowhere or in a circle): the store's
        // rule says which.
        readWaitOrders();
        return std::nullopt;
    }
    if (*size < 10) return std::nullopt;
    const auto orders = readWaitOrders();
    if (orders.empty()) return std::nullopt;
    const std::string now = TKDateUtil::currentDate();
    std::vector<std::shared_ptr<TKWaitOrderModel>> later;
    for (const auto& model : orders) {
        if (model->time() && *model->time() > now) later.push_back(model);
    }
    return later;
}

void TKOrderHelper::removeWaitOrders() {
    const std::string path = plat::file::join(TKFileUtil::cachePath(), "wait_order.dat");
    if (plat::file::exists(path)) plat::file::remove(path);
}

std::shared_ptr<TKOrderStatusModel> TKOrderHelper::ensuredOrderStatus() {
    auto setting = TKGlobalSetting::sharedInstance();
    auto status = setting->orderStatus();
    if (!status) {
        status = std::make_shared<TKOrderStatusModel>();
        setting->setOrderStatus(status);
    }
    return status;
}

std::shared_ptr<TKOrderModel> TKOrderHelper::ensuredOrderModel() {
    auto setting = TKGlobalSetting::sharedInstance();
    auto order = setting->orderModel();
    if (!order) {
        order = std::make_shared<TKOrderModel>();
        setting->setOrderModel(order);
    }
    return order;
}

std::shared_ptr<TKPreOrderModel> TKOrderHelper::takeReservation(const std::shared_ptr<TKWaitOrderModel>& w) {
    auto setting = TKGlobalSetting::sharedInstance();
    setting->saveOrderOid(w->oid());
    auto pre = setting->preOrder();
    if (!pre) {
        pre = std::make_shared<TKPreOrderModel>();
        setting->setPreOrder(pre);
    }
    pre->setOid(w->oid());
    pre->setFrom(w->from());
    pre->setTo(w->to());
    pre->setTime(w->time());
    pre->setTip(w->tip());
    pre->setWaitstatus(w->waitstatus());
    pre->setCityIdx(w->cityIdx());
    pre->setLatf(w->latf());
    pre->setLngf(w->lngf());
    pre->setLatt(w->latt());
    pre->setLngt(w->lngt());
    pre->setTimeCon(TKDateUtil::dayAndTime(w->time().value_or("")));
    auto order = ensuredOrderModel();
    order->setType(w->type());
    order->setOid(w->oid());
    setting->setWaitOrder(w);
    if (!pre->cityName() || pre->cityName()->empty()) pre->setCityName(setting->getCityNameById(w->cityIdx()));
    return pre;
}
