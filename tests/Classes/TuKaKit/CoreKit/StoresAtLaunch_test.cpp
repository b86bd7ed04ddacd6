// The client's own stores (crash record, unfinished orders, order statuses, address history,
// city list, exception log, the day's log) against what may stand in their place (those kept as
// property lists also against lists that would become far larger than their files): each is set
// aside in one line of the log and written whole next (tests/support/StoreDamage.h).
#include <cstdio>
#include <memory>
#include <string>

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

std::string dayLogPath() {
    const plat::LocalTime t = plat::Clock::local(plat::Date::now());
    char name[32];
    std::snprintf(name, sizeof name, "Log_%04d%02d%02d.txt", t.year, t.month, t.day);
    return OVLoger::GetInstance()->getOVLoggerPath() + "/" + name;
}

std::string loggedText() {
    OVLoger::GetInstance()->flushLogs();
    return file::readText(dayLogPath()).value_or("");
}

// The lines go to the day's log: what it gained since the mark is what was said.
std::string& logMark() {
    static std::string mark;
    return mark;
}
void markLog() { logMark() = loggedText(); }
std::string logSinceMark() {
    const std::string now = loggedText();
    const std::string& before = logMark();
    return now.compare(0, before.size(), before) == 0 ? now.substr(before.size()) : now;
}

void setSign(long long v) { plat::UserDefaults::standard().setInteger("TK_kCrashSign", v); }

class ClientStoresAtLaunchTest : public tuka::test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        auto setting = TKGlobalSetting::sharedInstance();
        setting->saveOrderOid("880");
        setting->setOrderStatus(std::make_shared<TKOrderStatusModel>());
    }

    static std::vector<StoreUnderTest> stores() {
        return {
            {"crash record", [] { return file::join(TKFileUtil::cachePath(), "wait_real_order.dat"); }, 1u << 20,
             [] {
                 setSign(1);
                 EXPECT_FALSE(TKOrderHelper::loadCrashOrder());
             },
             [] { TKOrderHelper::toWaitRealOrder(1); },
             [] {
                 setSign(1);
                 const auto model = TKOrderHelper::loadCrashOrder();
                 return model && model->oid() == "880";
             },
             true},
            {"unfinished orders", [] { return file::join(TKFileUtil::cachePath(), "wait_order.dat"); }, 1u << 20,
             [] { (void)TKOrderHelper::loadWaitOrder(); },
             [] { TKOrderHelper::toWaitOrderWithType(TKOrderType::RealTimeVoice); },
             [] {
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
                 return log && std::string(log->begin(), log->end()).find("reason::::after") != std::string::npos;
             }},
            {"day's log", dayLogPath, 0, [] {},
             [] {
                 OVLoger::GetInstance()->addLog(std::string("after"), __FILE__, __func__, __LINE__, 0, true);
                 OVLoger::GetInstance()->flushLogs();
             },
             [] { return file::isRegular(dayLogPath()) && loggedText().find("after") != std::string::npos; }},
        };
    }
};

}  // namespace

TEST_F(ClientStoresAtLaunchTest, WhatCannotBeAStoreIsSetAsideInOneLineAndTheNextWriteIsWhole) {
    tuka::test::checkStoresSetDamageAside(stores(), markLog, logSinceMark);
}

TEST_F(ClientStoresAtLaunchTest, OnAFullOrReadOnlyDiskEveryStoreKeepsWhatItHadAndSaysSoOnce) {
    tuka::test::checkStoresKeepWhatTheyHadOnAFailingDisk(stores(), markLog, logSinceMark);
}

TEST_F(ClientStoresAtLaunchTest, AFileTheSystemWillNotLetBeReadIsLeftAsItIsAndSaidOnce) {
    tuka::test::checkStoresLeaveUnreadableFilesAlone(stores(), markLog, logSinceMark);
}
