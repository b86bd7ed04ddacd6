/*
 * Covers TKGlobalSetting's stored and in-memory state: the configuration cache (nulls dropped,
 * size bounds, fallback default, refetch age), the last order's timeout, the activation counter,
 * per-version prompts, common-address sync, city lookups, order reset with the crash sign,
 * creation off the main thread, and the log level of the client's traces. Tests that depend on
 * creation write defaults before first calling sharedInstance(), and use the fixture's advance()
 * and runUntilIdle() to move the clock and drain queued work instead of sleeping. The fixture adds
 * two helpers: one reading the persistent log file, one searching a value tree for nulls.
 */
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "Classes/Model/NodeModel/TKPreOrderModel.h"
#include "Classes/Model/RequestModel/TKAddressListModel.h"
#include "Classes/Model/RequestModel/TKConfigModel.h"
#include "Classes/Model/RequestModel/TKOrderModel.h"
#include "Classes/Model/RequestModel/TKPassengerUserModel.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "orvan-framework/Library/OVLogTool.h"
#include "orvan-framework/Library/OVLoger.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/Reachability.h"
#include "support/PlatformTest.h"

namespace {

using plat::Value;

class TKGlobalSettingStateTest : public tuka::test::PlatformTest {
protected:
    static plat::UserDefaults& defaults() { return plat::UserDefaults::standard(); }

    // What the persistent log has written so far.
    static std::string savedLog() {
        // Flushing first makes lines still buffered in the logger visible in the file; day offset
        // 0 picks the current day's file, and no file yields an empty string.
        auto logger = OVLoger::GetInstance();
        logger->flushLogs();
        const auto path = logger->getFileNameByAddingDays(0);
        if (!path) return {};
        std::ifstream in(*path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Walks objects and arrays depth-first over every member or element, so a null anywhere in the
    // tree is found, not only at the top level.
    static bool holdsNull(const Value& v) {
        if (v.is_null()) return true;
        if (v.is_object() || v.is_array()) {
            for (const auto& item : v) {
                if (holdsNull(item)) return true;
            }
        }
        return false;
    }
};

// A configuration reply with nulls in every kind of place.
const char* const kConfigReply = R"({
  "errno": 0, "errmsg": null, "version": "7", "poll_interval": null, "coor_interval": 5,
  "wait_tip": null, "comment_tip": "满意吗", "audio_time": null, "share": null,
  "complaint_tip": ["黑车", null, "绕路"],
  "city": [
    {"c_id": "1", "c_name": "北京", "tip": ["0", null, "5"], "tip_title": null, "c_lat": 39.9,
     "c_lng": 116.4, "call_type": null, "call_msg": null},
    null,
    {"c_id": "2", "c_name": "上海", "tip": null, "tip_title": "加小费"}
  ]
})";

// Compares field by field, checking sizes before indexing; cities are matched by their description
// plus their tip list and tip title.
void expectSameConfig(const TKConfigModel& a, const TKConfigModel& b) {
    EXPECT_EQ(a.errorCode(), b.errorCode());
    EXPECT_EQ(a.version(), b.version());
    EXPECT_EQ(a.poll_interval(), b.poll_interval());
    EXPECT_EQ(a.coor_interval(), b.coor_interval());
    EXPECT_EQ(a.waitTip(), b.waitTip());
    EXPECT_EQ(a.commentTip(), b.commentTip());
    EXPECT_EQ(a.audioTime(), b.audioTime());
    EXPECT_EQ(a.iosCommentUrl(), b.iosCommentUrl());
    ASSERT_EQ(a.complaintTipArr().size(), b.complaintTipArr().size());
    for (std::size_t i = 0; i < a.complaintTipArr().size(); ++i)
        EXPECT_EQ(a.complaintTipArr()[i]->finishDesc(), b.complaintTipArr()[i]->finishDesc());
    ASSERT_TRUE(a.cityListModel() && b.cityListModel());
    const auto& ca = a.cityListModel()->list();
    const auto& cb = b.cityListModel()->list();
    ASSERT_EQ(ca.size(), cb.size());
    for (std::size_t i = 0; i < ca.size(); ++i) {
        EXPECT_EQ(ca[i]->description(), cb[i]->description());
        EXPECT_EQ(ca[i]->tipListModel()->list(), cb[i]->tipListModel()->list());
        EXPECT_EQ(ca[i]->tipListModel()->tipTitle(), cb[i]->tipListModel()->tipTitle());
    }
}

// The reply's city array holds three entries, one of them null; the stored copy is expected to
// hold two, so the null entry is removed, not kept. The reload reads the file on disk rather than
// the in-memory defaults, and the null poll_interval must come back through safePollInterval as
// the default.
TEST_F(TKGlobalSettingStateTest, StoredConfigurationDropsNullsAndReadsBackTheSame) {
    const Value reply = Value::parse(kConfigReply);
    const auto parsed = TKConfigModel::parseDataFromJson(reply);
    ASSERT_TRUE(parsed);

    TKGlobalSetting::saveConfigData(reply);
    defaults().reload();  // what the property list on disk holds
    const auto stored = defaults().object("kConfigData");
    ASSERT_TRUE(stored && stored->is_object());
    EXPECT_FALSE(holdsNull(*stored));
    EXPECT_EQ((*stored)["city"].size(), 2u);

    // Creation reads the cache.
    const auto config = TKGlobalSetting::sharedInstance()->configModel();
    ASSERT_TRUE(config);
    expectSameConfig(*config, *parsed);
    EXPECT_EQ(config->safePollInterval(), TKConfigModel::kDefaultPollInterval);
}

// A configuration past its bounds is not stored, and one an earlier run stored is dropped at
// creation rather than read at every start.
TEST_F(TKGlobalSettingStateTest, ConfigurationPastItsBoundsIsNeitherStoredNorRead) {
    Value big = Value::parse(R"({"errno": 0, "version": "8"})");
    // One entry past kMaxListLength; the log lines below expect 1001 entries, i.e. that limit plus
    // one.
    big["complaint_tip"] = Value(std::vector<int>(TKConfigModel::kMaxListLength + 1, 1));
    TKGlobalSetting::saveConfigData(big);
    EXPECT_FALSE(defaults().object("kConfigData"));
    EXPECT_NE(savedLog().find("configuration not stored: \"complaint_tip\" holds 1001 entries"), std::string::npos);

    // Writing the oversize value straight into the defaults and syncing it stands for an earlier
    // run's cache; creation must then fall back to version "0" and delete the key from disk.
    defaults().set("kConfigData", big);
    ASSERT_TRUE(defaults().synchronize());
    auto setting = TKGlobalSetting::sharedInstance();
    EXPECT_EQ(setting->configModel()->version(), "0");
    defaults().reload();
    EXPECT_FALSE(defaults().object("kConfigData"));
    EXPECT_NE(savedLog().find("stored configuration dropped: \"complaint_tip\" holds 1001 entries"),
              std::string::npos);
}

TEST_F(TKGlobalSettingStateTest, WithoutUsableCacheTheDefaultConfigurationIsInForce) {
    // A cached reply with a non-zero errno is not used: creation gives the default configuration,
    // whose raw poll interval is 0 but whose safe intervals are at least 1.
    defaults().set("kConfigData", Value::parse(R"({"errno": 3, "version": "9"})"));
    auto setting = TKGlobalSetting::sharedInstance();
    const auto config = setting->configModel();
    EXPECT_EQ(config->errorCode(), 0);
    EXPECT_EQ(config->version(), "0");
    EXPECT_EQ(config->poll_interval(), 0);
    EXPECT_GE(config->safePollInterval(), 1);
    EXPECT_GE(config->safeCoorInterval(), 1);
    EXPECT_EQ(setting->configVersionForFetch(), "0");
}

// Worked timeline: accepted at t=0, still fresh after exactly 1800 s, stale at 1801 s, so only an
// age greater than 1800 s triggers a refetch.
TEST_F(TKGlobalSettingStateTest, ConfigurationIsFetchedAgainOnlyWhenOlderThan1800Seconds) {
    auto setting = TKGlobalSetting::sharedInstance();
    EXPECT_TRUE(setting->configNeedsUpdate());  // never fetched in this run

    auto fetched = TKConfigModel::parseDataFromJson(Value::parse(R"({"errno": 0, "version": "5"})"));
    EXPECT_TRUE(setting->acceptConfigModel(fetched));
    EXPECT_EQ(setting->configModel(), fetched);
    EXPECT_EQ(setting->configVersionForFetch(), "5");

    advance(1800);
    EXPECT_FALSE(setting->configNeedsUpdate());
    advance(1);
    EXPECT_TRUE(setting->configNeedsUpdate());

    // The same version only renews the age of the one in force.
    auto same = TKConfigModel::parseDataFromJson(Value::parse(R"({"errno": 0, "version": "05"})"));
    EXPECT_FALSE(setting->acceptConfigModel(same));
    EXPECT_EQ(setting->configModel(), fetched);
    EXPECT_FALSE(setting->configNeedsUpdate());
}

// The creation record must name the token field without writing the token's value.
TEST_F(TKGlobalSettingStateTest, TokenIsMaskedInTheCreationRecord) {
    defaults().setString("token", std::string("secret-token-0123456789"));
    TKGlobalSetting::sharedInstance();
    const std::string log = savedLog();
    EXPECT_NE(log.find("passengerUserModel.token="), std::string::npos);
    EXPECT_EQ(log.find("secret-token-0123456789"), std::string::npos);
}

// Each case saves a fresh id before advancing, so its age is counted from that save: 1799 s still
// returns the id and logs nothing, 1801 s returns none and logs "time out". The order type stays 1
// even after the id has timed out; only removeLastOrderId resets it to 0 and deletes the key.
TEST_F(TKGlobalSettingStateTest, LastOrderIdTimesOutAfter1800Seconds) {
    auto setting = TKGlobalSetting::sharedInstance();
    struct Case { double after; std::optional<std::string> expected; bool timedOut; };
    const Case cases[] = {{1799, "o-1799", false}, {1801, std::nullopt, true}};
    for (const auto& c : cases) {
        setting->saveLastOrderId(std::string("o-") + std::to_string(static_cast<int>(c.after)), 1);
        advance(c.after);
        EXPECT_EQ(setting->lastOrderId(), c.expected) << c.after;
        EXPECT_EQ(setting->lastOrderType(), 1);
        EXPECT_EQ(savedLog().find("time out") != std::string::npos, c.timedOut) << c.after;
    }
    setting->removeLastOrderId();
    EXPECT_FALSE(defaults().object("lastOrderID"));
    EXPECT_EQ(setting->lastOrderType(), 0);
}

// The threshold is six accepted reports: after five the check still asks for one, after six it
// stops, and the count reaches the file on disk.
TEST_F(TKGlobalSettingStateTest, ActivationIsReportedUntilSixWereAccepted) {
    auto setting = TKGlobalSetting::sharedInstance();
    for (int i = 0; i < 5; ++i) setting->addSendedActiveCount();
    EXPECT_TRUE(setting->checkNeedSendActive());  // 5
    setting->addSendedActiveCount();
    EXPECT_FALSE(setting->checkNeedSendActive());  // 6
    defaults().reload();
    EXPECT_EQ(defaults().integer("sendActiveCount"), 6);
}

// The comment prompt is skipped per app version: skipping it under 1.0 leaves the common-address
// prompt shown, and moving to 1.1 shows the comment prompt again. Contact access is stored as the
// string "1".
TEST_F(TKGlobalSettingStateTest, PromptsShowOncePerVersion) {
    auto setting = TKGlobalSetting::sharedInstance();
    auto& bundle = plat::Bundle::main();
    bundle.setInfoValue("CFBundleVersion", "1.0");
    EXPECT_TRUE(setting->checkShowAppComment());
    setting->skipCurrentVersionShowAppComment();
    EXPECT_FALSE(setting->checkShowAppComment());
    EXPECT_TRUE(setting->checkShowSetupCommonAddress());  // a key of its own
    bundle.setInfoValue("CFBundleVersion", "1.1");
    EXPECT_TRUE(setting->checkShowAppComment());

    EXPECT_FALSE(setting->isAllowAccessContacts());
    setting->saveAllowAccessContacts(true);
    EXPECT_EQ(defaults().string("allowAccessContacts"), "1");
    EXPECT_TRUE(setting->isAllowAccessContacts());
}

TEST_F(TKGlobalSettingStateTest, ServerCommonAddressIsAddedStoredAndReadBack) {
    auto setting = TKGlobalSetting::sharedInstance();
    // The second entry carries a name the setting does not treat as a common-address tag, so only
    // the first is kept.
    const auto server = TKAddressListModel::parseDataFromJson(Value::parse(R"({"errno": 0, "addrlist": [
        {"name": "公司", "addr": "中关村大街1号", "displayname": "途卡大厦", "lat": "39.9", "lng": "116.4",
         "cotype": "2", "uid": "u-1", "cityid": "1"},
        {"name": "健身房", "addr": "x", "lat": "1", "lng": "2"}]})"));
    setting->tkApiAccessGetAddrListModel(*setting->apiAccess(), server);

    ASSERT_EQ(setting->commonAddressModel()->list().size(), 1u);  // the other tag is ignored
    defaults().reload();
    const auto stored = defaults().object("commonAddress");
    ASSERT_TRUE(stored);
    const Value& entry = (*stored)["addrlist"][0];
    EXPECT_EQ((*stored)["errno"], "0");
    // Coordinates are held as float and written with "%f": 39.9 becomes 39.9f, printed as
    // 39.900002, so reading back compares against float literals.
    EXPECT_EQ(entry["lat"], "39.900002");  // the float, written with "%f"
    EXPECT_EQ(entry["lng"], "116.400002");
    EXPECT_EQ(entry["cotype"], "2");

    const auto readBack = TKAddressListModel::readDataFromUserDefault();
    ASSERT_TRUE(readBack && readBack->list().size() == 1);
    const auto company = readBack->getNameByTag(std::string("公司"));
    ASSERT_TRUE(company);
    EXPECT_EQ(company->lat(), 39.9f);
    EXPECT_EQ(company->lng(), 116.4f);
    EXPECT_EQ(company->uid(), "u-1");
}

// A local entry the server's empty list lacks stays in memory, but since the reply added nothing,
// no record is written.
TEST_F(TKGlobalSettingStateTest, LocalEntryMissingOnServerIsNotStoredAgain) {
    auto setting = TKGlobalSetting::sharedInstance();
    auto home = std::make_shared<TKAddressModel>();
    home->setTag(std::string("家"));
    home->setName(std::string("家"));
    setting->commonAddressModel()->addAddrRecommendModel(home);

    setting->updateAddressList(TKAddressListModel::parseDataFromJson(Value::parse(R"({"errno": 0, "addrlist": []})")));
    EXPECT_EQ(setting->commonAddressModel()->list().size(), 1u);
    EXPECT_FALSE(defaults().object("commonAddress"));  // nothing was added

    // A failed reply changes nothing.
    setting->tkApiAccessGetAddrListModel(*setting->apiAccess(),
        TKAddressListModel::parseDataFromJson(Value::parse(R"({"errno": 5, "addrlist": [{"name": "公司"}]})")));
    EXPECT_EQ(setting->commonAddressModel()->list().size(), 1u);

    // Clearing user info empties the address list and ends the login.
    setting->deleteAllUserInfo();
    EXPECT_TRUE(setting->commonAddressModel()->list().empty());
    EXPECT_FALSE(setting->hasLogin());
}

// The refresh is debounced: calls at 0, 4 and 8 s push its run to 18 s. At 17.9 s the log file
// named for an old day still exists; at 18.1 s the refresh has queued its deletion, which
// waitUntilIdle lets finish.
TEST_F(TKGlobalSettingStateTest, AddressRefreshRunsTenSecondsAfterTheLastCall) {
    auto setting = TKGlobalSetting::sharedInstance();
    const std::string folder = OVLoger::GetInstance()->getOVLoggerPath();
    std::filesystem::create_directories(folder);
    const std::string oldLog = folder + "/Log_20000101.txt";
    std::ofstream(oldLog) << "old\n";

    for (int i = 0; i < 3; ++i) {  // at 0, 4 and 8 s
        setting->tryGetAddreList();
        advance(i < 2 ? 4 : 0);
    }
    advance(9.9);  // the first call alone would have run at 10 s
    setting->operationQueue().waitUntilIdle();
    EXPECT_TRUE(std::filesystem::exists(oldLog));

    advance(0.2);  // 10 s after the last call the refresh queues the old-log deletion
    setting->operationQueue().waitUntilIdle();
    EXPECT_FALSE(std::filesystem::exists(oldLog));
}

TEST_F(TKGlobalSettingStateTest, CityLookupsFollowThePrefixRule) {
    auto setting = TKGlobalSetting::sharedInstance();
    // Two cities; a short city name is expected to match a listed name that begins with it, and
    // lookups with no name or an empty one find nothing.
    setting->setConfigModel(TKConfigModel::parseDataFromJson(Value::parse(R"({"errno": 0, "city": [
        {"c_id": "1", "c_name": "北京市", "tip": ["0", "5", "10"], "tip_title": "北京小费"},
        {"c_id": "2", "c_name": "天津", "tip": ["0", "3"]}]})")));

    EXPECT_TRUE(setting->isInServiceCity());  // no current city yet
    EXPECT_TRUE(setting->findCityModel(std::string("北京")));
    EXPECT_FALSE(setting->findCityModel(std::nullopt));
    EXPECT_FALSE(setting->findCityModel(std::string("")));
    // Tip indexes outside the list (-1 and 3 for a three-tip list) give 0; index 2 gives the third
    // tip, 10. An unknown city id gives an empty name.
    EXPECT_EQ(setting->getTipByIndex(-1, std::string("北京")), 0);
    EXPECT_EQ(setting->getTipByIndex(2, std::string("北京")), 10);
    EXPECT_EQ(setting->getTipByIndex(3, std::string("北京")), 0);
    EXPECT_EQ(setting->getCityNameById(2), "天津");
    EXPECT_EQ(setting->getCityNameById(9), "");

    // A city not in the configuration leaves the service area; saving an empty name is ignored and
    // keeps the previous city.
    setting->saveCurrentCity(std::string("上海市"));
    EXPECT_FALSE(setting->isInServiceCity());
    setting->saveCurrentCity(std::string("北京市"));
    setting->saveCurrentCity(std::string(""));
    EXPECT_EQ(setting->getCurrentCity(), "北京市");
    EXPECT_EQ(setting->getCurrentCityTipTitle(), "北京小费");

    // The tip list stays cached until the location lookup replaces it.
    const auto beijing = setting->getCurrentCityModel();
    setting->saveCurrentCity(std::string("天津市"));
    EXPECT_EQ(setting->getCurrentCityModel(), beijing);
    EXPECT_EQ(setting->getLocationCurrentCityModel()->name(), "天津");
    EXPECT_NE(setting->getCurrentCityModel(), beijing);
}

// The reset clears the city index to -1, the order id, the waited order and the entrance, but
// keeps the city name and the tip.
TEST_F(TKGlobalSettingStateTest, OrderResetAndCrashSign) {
    auto setting = TKGlobalSetting::sharedInstance();
    EXPECT_EQ(setting->getOrderType(), TKOrderType::None);
    EXPECT_EQ(setting->getCommonState(), TKMapState::Idle);
    setting->preOrder()->setCityName(std::string("北京"));
    setting->preOrder()->setCityIdx(3);
    setting->setTip(5);
    setting->saveOrderOid(std::string("oid-1"));
    setting->setEntrance(1);
    setting->resetRealTimeOrderParam();
    EXPECT_EQ(setting->preOrder()->cityIdx(), -1);
    EXPECT_EQ(setting->preOrder()->cityName(), "北京");
    EXPECT_EQ(setting->tip(), 5);
    EXPECT_FALSE(setting->getOrderOid());
    EXPECT_FALSE(setting->orderModel()->oid());
    EXPECT_FALSE(setting->waitOrder());
    EXPECT_EQ(setting->entrance(), 0);

    // Starting an order leaves an existing crash sign of 1 as it is; ending one writes 0.
    defaults().setInteger("TK_kCrashSign", 1);
    setting->setIsOrdering(true);
    EXPECT_EQ(defaults().integer("TK_kCrashSign"), 1);
    setting->setIsOrdering(false);
    EXPECT_EQ(defaults().integer("TK_kCrashSign"), 0);
}

// Created on a worker thread, the setting has no reachability object until the main run loop runs
// the work deferred to it; afterwards a delayed address refresh is still pending because its delay
// has not passed.
TEST_F(TKGlobalSettingStateTest, CreationOffTheMainThreadStartsMainThreadWorkThere) {
    std::shared_ptr<TKGlobalSetting> setting;
    std::thread([&setting] { setting = TKGlobalSetting::sharedInstance(); }).join();
    EXPECT_FALSE(setting->reachability());
    runUntilIdle();
    ASSERT_TRUE(setting->reachability());
    EXPECT_EQ(setting->networkStatus(), static_cast<unsigned>(setting->reachability()->currentReachabilityStatus()));
    EXPECT_GT(plat::RunLoop::main().pendingCount(), 0u);  // the delayed address refresh
}

// The client's own console traces are of the verbose kind: the level the log tool starts at
// (errors, warnings and information) lets none of them through; the verbose level does, lettered D.
TEST_F(TKGlobalSettingStateTest, TheClientsTracesPassOnlyAtTheVerboseLevel) {
    auto tool = OVLogTool::sharedInstance();
    auto setting = TKGlobalSetting::sharedInstance();
    const Value order{{"errno", 0}, {"oid", "77001"}};
    struct Case {
        const char* file;
        std::function<void()> trace;
    } cases[] = {
        {"TKGlobalSettingOrder.cpp", [&] { setting->saveOrderOid(std::string("77001")); }},
        {"TKOrderModel.cpp", [&] { TKOrderModel::parseDataFromJson(order); }},
        {"TKPassengerUserModel.cpp", [&] { TKPassengerUserModel::parseDataFromJson(order); }},
    };
    // For each level, stderr is captured while the three traces run, then searched for each file's
    // " | name | " marker: none may appear at the information level, and at the verbose level the
    // line holding it must start with "D | ".
    for (std::uint32_t level : {OVLogLevelInfo, OVLogLevelVerbose}) {
        tool->setLogLevel(level);
        testing::internal::CaptureStderr();
        for (const Case& c : cases) c.trace();
        const std::string out = testing::internal::GetCapturedStderr();
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.file) + " at level " + std::to_string(level));
            const std::size_t at = out.find(std::string(" | ") + c.file + " | ");
            if (level == OVLogLevelInfo) {
                EXPECT_EQ(at, std::string::npos) << out;
            } else {
                ASSERT_NE(at, std::string::npos) << out;
                // rfind gives npos when the trace is on the first line, so the line then starts at
                // offset 0.
                const std::size_t lineStart = out.rfind('\n', at);
                EXPECT_EQ(out.substr(lineStart == std::string::npos ? 0 : lineStart + 1, 4), "D | ");
            }
        }
    }
    // The log tool is a shared instance that outlives this test's services, so the starting level
    // is put back for the tests that follow.
    tool->setLogLevel(OVLogLevelInfo);  // the level outlives this test's services
}

}  // namespace
