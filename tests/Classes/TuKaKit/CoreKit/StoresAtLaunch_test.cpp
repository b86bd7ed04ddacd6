// The client's own stores (crash record, unfinished orders, order statuses, address history,
// city list, exception log, the day's log) against what may stand in their place (those kept as
// property lists also against lists that would become far larger than their files): each is set
// aside in one line on the terminal (and in the log) and written whole next
// (tests/support/StoreDamage.h).
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Classes/Model/NodeModel/TKAddrRecommendModel.h"
#include "Classes/Model/NodeModel/TKWaitOrderModel.h"
#include "Classes/Model/RequestModel/TKAddrRecommendListModel.h"
#include "Classes/Model/RequestModel/TKOrderStatusModel.h"
#include "Classes/TuKaKit/CoreKit/TKFileUtil.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "Classes/TuKaKit/DataCenter/TKOrderHelper.h"
#include "orvan-framework/Library/OVLoger.h"
#include "platform/foundation/Archive.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/File.h"
#include "platform/foundation/UserDefaults.h"
#include "support/PlatformTest.h"
#include "support/StoreDamage.h"

namespace {

namespace file = plat::file;
using plat::Value;
using tuka::test::StoreUnderTest;

// Names today's log Log_ plus the local year, month and day, zero-padded to 4, 2 and 2 digits,
// inside the logger's folder.
std::string dayLogPath() {
    const plat::LocalTime t = plat::Clock::local(plat::Date::now());
    char name[32];
    std::snprintf(name, sizeof name, "Log_%04d%02d%02d.txt", t.year, t.month, t.day);
    return OVLoger::GetInstance()->getOVLoggerPath() + "/" + name;
}

std::string loggedText() {
    // Flushing first puts lines still held by the logger into the file before it is read; a
    // missing file reads as empty.
    OVLoger::GetInstance()->flushLogs();
    return file::readText(dayLogPath()).value_or("");
}

// The lines go to the day's log: what it gained since the mark is what was said.
std::string& logMark() {
    // A function-local static keeps one mark shared by markLog and logSinceMark across all cases.
    static std::string mark;
    return mark;
}
void markLog() { logMark() = loggedText(); }
std::string logSinceMark() {
    const std::string now = loggedText();
    const std::string& before = logMark();
    // If the log still begins with the marked text, only what follows it is returned; otherwise
    // the whole current log counts as new.
    return now.compare(0, before.size(), before) == 0 ? now.substr(before.size()) : now;
}

// Sets the crash sign in user defaults; the crash-record entries set it to 1 before loading.
void setSign(long long v) { plat::UserDefaults::standard().setInteger("TK_kCrashSign", v); }

class ClientStoresAtLaunchTest : public tuka::test::PlatformTest {
protected:
    // Each case starts with order oid 880 saved and an empty order status; the crash-record write
    // stores this oid, and its check expects it back.
    void SetUp() override {
        PlatformTest::SetUp();
        auto setting = TKGlobalSetting::sharedInstance();
        setting->saveOrderOid("880");
        setting->setOrderStatus(std::make_shared<TKOrderStatusModel>());
    }

    static std::vector<StoreUnderTest> stores() {
        // Entries follow StoreUnderTest's order: a name, a path function and a bound, then a read
        // that must find nothing usable, a write, a check that the write reads back whole, and the
        // remaining flags.
        return {
            {"crash record", [] { return file::join(TKFileUtil::cachePath(), "wait_real_order.dat"); }, 1u << 20,
             [] {
                 setSign(1);
                 // With the sign set, loading from a damaged store must give no order.
                 EXPECT_FALSE(TKOrderHelper::loadCrashOrder());
             },
             [] { TKOrderHelper::toWaitRealOrder(1); },
             [] {
                 setSign(1);
                 const auto model = TKOrderHelper::loadCrashOrder();
                 // The write stores the oid saved in SetUp, so a whole write reads back as 880.
                 return model && model->oid() == "880";
             },
             true},
            {"unfinished orders", [] { return file::join(TKFileUtil::cachePath(), "wait_order.dat"); }, 1u << 20,
             [] { (void)TKOrderHelper::loadWaitOrder(); },
             [] { TKOrderHelper::toWaitOrderWithType(TKOrderType::RealTimeVoice); },
             [] {
                 // Reads the file directly through the archive layer. It must decode as a
                 // TKWaitOrderList whose orders value is an array of exactly one entry.
                 const auto coder = plat::archive::readFile(TKFileUtil::waitOrderPath(), "TKWaitOrderList");
                 const auto list = coder ? coder->decodeValue("orders") : std::nullopt;
                 return list && list->is_array() && list->size() == 1;
             },
             true},
            {"order statuses", [] { return TKOrderHelper::getDefaultOrderStatusPath(); }, 1u << 20,
             [] { EXPECT_EQ(TKOrderHelper::statusForOid("a1"), -1); }, [] { TKOrderHelper::addOrderOid("a3", 2); },
             [] { return TKOrderHelper::statusForOid("a3") == 2; }, true},
            {"address history", [] { return file::join(TKFileUtil::cachePath(), "history_addr.dat"); },
             TKFileUtil::kHistoryLimit, [] { EXPECT_FALSE(TKFileUtil::loadHistoryAddr()); },
             [] {
                 auto list = std::make_shared<TKAddrRecommendListModel>();
                 auto entry = std::make_shared<TKAddrRecommendModel>();
                 entry->setName("西单");
                 entry->setAddress("西单北大街131号");
                 list->list().push_back(entry);
                 TKFileUtil::writeHistoryAddr(list);
             },
             [] {
                 const auto saved = TKFileUtil::loadHistoryAddr();
                 return saved && saved->size() == 1;
             },
             true},
            {"city list", [] { return file::join(TKFileUtil::cachePath(), "city_list.dat"); }, 8u << 20,
             [] { EXPECT_FALSE(TKFileUtil::loadCityList()); }, [] { TKFileUtil::writeCityList(Value{{"1", "北京"}}); },
             [] { return TKFileUtil::loadCityList() == Value{{"1", "北京"}}; }, true},
            {"exception log", [] { return file::join(TKFileUtil::cachePath(), "exp_log"); },
             TKFileUtil::kExceptionLogReadLimit, [] { EXPECT_FALSE(TKFileUtil::readCrashLog()); },
             [] { TKFileUtil::writeException("reason::::after"); },
             [] {
                 const auto log = TKFileUtil::readCrashLog();
                 // The exception log reads back as bytes, and the written reason must appear
                 // somewhere in them.
                 return log && std::string(log->begin(), log->end()).find("reason::::after") != std::string::npos;
             }},
            {"day's log", dayLogPath, 0, [] {},
             [] {
                 OVLoger::GetInstance()->addLog(std::string("after"), __FILE__, __func__, __LINE__, 0, true);
                 OVLoger::GetInstance()->flushLogs();
             },
             [] { return file::isRegular(dayLogPath()) && loggedText().find("after") != std::string::npos; },
             false, true, false},
        };
    }
};

}  // namespace

TEST_F(ClientStoresAtLaunchTest, WhatCannotBeAStoreIsSetAsideInOneLineAndTheNextWriteIsWhole) {
    // markLog and logSinceMark let the shared checks see the lines each store adds to the day's
    // log.
    tuka::test::checkStoresSetDamageAside(stores(), markLog, logSinceMark);
}

TEST_F(ClientStoresAtLaunchTest, OnAFullOrReadOnlyDiskEveryStoreKeepsWhatItHadAndSaysSoOnce) {
    tuka::test::checkStoresKeepWhatTheyHadOnAFailingDisk(stores(), markLog, logSinceMark);
}

TEST_F(ClientStoresAtLaunchTest, AFileTheSystemWillNotLetBeReadIsLeftAsItIsAndSaidOnce) {
    tuka::test::checkStoresLeaveUnreadableFilesAlone(stores(), markLog, logSinceMark);
}

// With the caches folder replaced by a link that leads nowhere or in a circle, every store there
// says on the terminal, once, which file cannot be read and which link to mend; none reads as
// an empty store that a write would then replace.
TEST_F(ClientStoresAtLaunchTest, BehindABrokenLinkEachStoreSaysItsFileAndTheLinkToMend) {
    const std::string caches = TKFileUtil::cachePath();
    // While a link takes over the caches folder's name, the real folder waits at .away. .loop is
    // the second half of the circle.
    const std::string away = caches + ".away", loop = caches + ".loop";
    std::vector<std::pair<StoreUnderTest, std::string>> stores;
    for (const StoreUnderTest& store : this->stores())
        if (store.bound != 0) stores.emplace_back(store, store.path());
    const struct {
        const char* what;
        std::string target;
        bool circle;
        int error;
        std::string fix;
    } links[] = {
        {"a link leading nowhere", caches + ".gone", false, ENOENT,
         "the folder " + caches + " is a link to " + caches + ".gone, which is not there: make the folder it names, "
                                                             "or remove the link (rm " + caches + ")"},
        {"links in a circle", loop, true, ELOOP,
         "the folder " + caches + " is a link that leads in a circle: mend it or remove it (rm " + caches + ")"},
    };
    for (const auto& link : links) {
        SCOPED_TRACE(link.what);
        // Each pass starts with the real folder renamed away and a link put in its place.
        ASSERT_EQ(::rename(caches.c_str(), away.c_str()), 0);
        ASSERT_EQ(::symlink(link.target.c_str(), caches.c_str()), 0);
        if (link.circle) {
            // For the circle, .loop points back at the caches name, which itself points at .loop.
            ASSERT_EQ(::symlink(caches.c_str(), loop.c_str()), 0);
        }
        // Stderr is captured around two reads per store, so each message must appear once rather
        // than once per read.
        testing::internal::CaptureStderr();
        for (const auto& [store, path] : stores) {
            store.read();
            store.read();
        }
        const std::string said = testing::internal::GetCapturedStderr();
        ::unlink(caches.c_str());
        if (link.circle) ::unlink(loop.c_str());
        // The real folder is restored before any expectation, so a failed check does not leave
        // caches broken for later cases.
        ASSERT_EQ(::rename(away.c_str(), caches.c_str()), 0);
        for (const auto& [store, path] : stores) {
            SCOPED_TRACE(store.name);
            // The expected line is the path, then the strerror text for ENOENT or ELOOP, then the
            // promise to leave the file alone, then the link's advice, ending in a newline.
            EXPECT_EQ(tuka::test::occurrences(said, path + " cannot be read (" + std::strerror(link.error) +
                                                        "); it is left as it is, and not written over while it "
                                                        "cannot be read: " + link.fix + "\n"),
                      1u)
                << said;
        }
    }
}
