// The account, address, place, configuration and sharing operations against the dev server.
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include <gtest/gtest.h>

#include "Classes/Model/Base/TKRequestModel.h"
#include "Classes/Model/RequestModel/TKAddrRecommendListModel.h"
#include "Classes/Model/RequestModel/TKAddressListModel.h"
#include "Classes/Model/RequestModel/TKConfigModel.h"
#include "Classes/Model/RequestModel/TKEditAddrModel.h"
#include "Classes/Model/RequestModel/TKSnsContentModel.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "Classes/TuKaKit/LocationMapService/LocationService.h"
#include "orvan-framework/Library/OVLoger.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/UserDefaults.h"
#include "support/ApiServerTest.h"

namespace {

using tuka::dev::RecordedRequest;
using tuka::dev::Verb;

// The push token is sixteen characters, above the eleven-character threshold the login test shows.
constexpr const char* kPhone = "13800138000";
constexpr const char* kPushToken = "0123456789abcdef";

// Delegate callback names in the order they arrived.
std::vector<std::string> namesOf(const std::vector<tuka::test::ApiCallback>& calls) {
    std::vector<std::string> names;
    for (const auto& call : calls) names.push_back(call.name);
    return names;
}

// The operation's own parameters: a GET's query without the common ones, a POST's form.
std::map<std::string, std::string> ownParams(const RecordedRequest& request) {
    // A POST's form is returned whole; a GET's query loses the parameters every request carries.
    if (request.verb == Verb::Post) return request.form;
    std::map<std::string, std::string> own = request.query;
    for (const char* common : {"os", "appversion", "channel", "datatype", "imei", "sig"}) own.erase(common);
    return own;
}

class TKApiAccessAccountTest : public tuka::test::ApiServerTest {
protected:
    void SetUp() override {
        ApiServerTest::SetUp();
        // A token issued by the dev server's own world, so the server accepts it as this phone's
        // passenger.
        server_.withWorld([this](tuka::dev::World& world) { token_ = world.issueToken(kPhone); });
        auto setting = TKGlobalSetting::sharedInstance();
        // Global state the operations read: passenger token, phone, the inner order id sent as
        // "oid", the push token under "tokenStr", and a position that is sent as "39.900000" and
        // "116.400000".
        setting->savePassengerToken(token_);
        setting->setPhoneNumber(std::string(kPhone));
        setting->setInnerOrderOid(std::string("O-1001"));
        plat::UserDefaults::standard().setString("tokenStr", std::string(kPushToken));
        LocationService::sharedInstance()->setCoor(TKCoordinate{39.9, 116.4});
    }

    // Clears callbacks and recorded requests so each operation is judged on its own single
    // request.
    void reset() {
        delegate_->calls.clear();
        server_.clearRequests();
    }

    // What the persistent log has saved so far.
    static std::string savedLog() {
        // Flushed first so the file holds everything logged so far; no path for today means an
        // empty string.
        auto logger = OVLoger::GetInstance();
        logger->flushLogs();
        const auto path = logger->getFileNameByAddingDays(0);
        if (!path) return {};
        std::ifstream in(*path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::string token_;
};

// One row per operation: server method, verb, the call to make, and the expected parameters,
// callbacks and failure type.
struct Operation {
    const char* method;
    Verb verb;
    std::function<void(TKApiAccess&)> call;
    std::map<std::string, std::string> params;  // exactly the names sent, with their values
    std::vector<std::string> callbacks;         // empty: a report that tells no one
    std::optional<int> failureType;
    int code = 0;                               // of the dev server's reply
};

TEST_F(TKApiAccessAccountTest, EveryOperationSendsItsParametersAndReportsThroughItsCallbackOrFailsWithItsType) {
    // Coordinates go on the wire with six decimals.
    const std::string lat = "39.900000", lng = "116.400000";
    const std::string& token = token_;
    // Rows run in order against one server state, so an earlier row can change what a later one
    // gets back.
    const std::vector<Operation> operations = {
        {"p_getsmscode", Verb::Get, [](TKApiAccess& a) { a.getSmsCodeByPhone(std::string(kPhone)); },
         {{"phone", kPhone}}, {"tkApiAccessGetSmsCodeModel"}, 0},
        {"p_register", Verb::Post, [](TKApiAccess& a) { a.registerByPhone(std::string(kPhone), std::string("1234")); },
         {{"phone", kPhone}, {"code", "1234"}, {"token", token}}, {"tkApiAccessRegisterModel"}, 1},
        // The code was used by the registration above.
        {"p_login", Verb::Post, [](TKApiAccess& a) { a.loginByPhone(std::string(kPhone), std::string("1234")); },
         {{"phone", kPhone}, {"code", "1234"}, {"tokenstr", kPushToken}, {"platform", "2"}, {"lat", lat},
          {"lng", lng}, {"token", token}},
         {"tkApiAccessLoginModel"}, 2, 4},
        {"p_getnewcode", Verb::Get, [](TKApiAccess& a) { a.getNewCode(); }, {}, {"tkApiAccessNewCodeModel"}, 41},
        {"p_getconfig", Verb::Get, [](TKApiAccess& a) { a.getConfigByAppTypeByVersion(std::string("3")); },
         {{"apptype", "101"}, {"configversion", "3"}}, {"tkApiAccessGetConfigModel", "tkApiAccessSaveConfigData"}, 25},
        {"p_editaddr", Verb::Post,
         [&token](TKApiAccess& a) {
             // The int argument is sent as "cotype".
             a.editAddrByToken(token, std::string("家"), std::string("途卡大厦"), std::string("中关村大街1号"),
                               TKCoordinate{39.98, 116.31}, 1, std::string("u-1"), std::string("1"));
         },
         {{"token", token}, {"name", "家"}, {"displayname", "途卡大厦"}, {"addr", "中关村大街1号"},
          {"lat", "39.980000"}, {"lng", "116.310000"}, {"uid", "u-1"}, {"cityid", "1"}, {"cotype", "1"}},
         {"tkApiAccessEditAddrModel"}, 7},
        {"p_getaddrlist", Verb::Post, [&token](TKApiAccess& a) { a.getAddrListByToken(token); },
         {{"token", token}}, {"tkApiAccessGetAddrListModel"}, 8},
        {"p_removeaddr", Verb::Post, [&token](TKApiAccess& a) { a.removeAddressByToken(token, std::string("家")); },
         {{"token", token}, {"name", "家"}}, {"tkApiAccessRemoveAddrModel"}, 9},
        {"p_addrrecommend", Verb::Get,
         [](TKApiAccess& a) {
             // The absent start point is sent as an empty "from".
             a.getAddrRecommendByArea(1, 2, std::nullopt, std::string("国贸"), std::string("2024-05-01 08:00"));
         },
         {{"token", token}, {"area", "1"}, {"qtype", "2"}, {"lat", lat}, {"lng", lng}, {"from", ""},
          {"to", "国贸"}, {"setuptime", "2024-05-01 08:00"}},
         {"tkApiAccessAddrRecommend"}, 23},
        {"p_placesuggestion", Verb::Get,
         [](TKApiAccess& a) {
             // true is sent as filter "1"; the date does not go on the wire.
             a.placeSuggestionQuery(std::string("国贸"), std::string("北京"), true, plat::Date{1000});
         },
         {{"token", token}, {"city", "北京"}, {"query", "国贸"}, {"filter", "1"}},
         {"tkApiAccessPlaceSuggestionModelDate"}, 34},
        {"p_placesearch", Verb::Get,
         [](TKApiAccess& a) { a.placeSearchQuery(std::string("中关村"), std::string("北京"), false); },
         {{"token", token}, {"city", "北京"}, {"query", "中关村"}, {"filter", "0"}},
         {"tkApiAccessPlaceSearchModel"}, 35},
        // A float position keeps its float value; an invalid pair, an absent query and city id
        // are written as nothing, "" and "0"; the token is the push token.
        {"p_noticeaddress", Verb::Get,
         [](TKApiAccess& a) {
             // Single-precision 39.9f and 116.4f print with six decimals as 39.900002 and
             // 116.400002.
             a.placeSearchLogWithSourceType(std::string("2"), 1, std::nullopt, std::string("国"), 39.9f, 116.4f,
                                            0.05f, 116.4f, 3, std::string("国贸"), std::string("建国门外大街1号"),
                                            std::nullopt, std::string("公司"), std::string("1.5"), 7,
                                            std::string("1"));
         },
         {{"sourcetype", "2"}, {"ordertype", "1"}, {"addrtype", "3"}, {"displayname", "国贸"},
          {"address", "建国门外大街1号"}, {"tag", "公司"}, {"runtime", "1.5"}, {"is_hand", "1"},
          {"phone", kPhone}, {"city_id", "0"}, {"lat", "39.900002"}, {"lng", "116.400002"}, {"query", ""},
          {"inputtext", "国"}, {"token", kPushToken}},
         {}, std::nullopt},
        {"p_reversegeocoding", Verb::Get, [](TKApiAccess& a) { a.getReverseGeoCodingByLat(39.5f, 116.25f); },
         {{"lat", "39.500000"}, {"lng", "116.250000"}, {"phone", kPhone}}, {"tkApiAccessReverseGeoCodingModel"}, 28},
        {"p_appupdate", Verb::Get,
         [](TKApiAccess& a) {
             // Neither the version argument nor the OS name appears among the own parameters;
             // "appversion" is a common one, filled from the bundle.
             a.appUpdateByAppType(std::string("101"), std::string("1.0"), std::string("Android"),
                                  std::string("iPhone5,2"), std::string(kPhone));
         },
         {{"apptype", "101"}, {"model", "iPhone5,2"}, {"phone", kPhone}}, {"tkApiAccessAppUpdateModel"}, 17},
        {"getcitylist", Verb::Get, [](TKApiAccess& a) { a.loadCityList(); },
         {{"lat", lat}, {"lng", lng}, {"token", token}}, {"tkApiAccessCityList"}, 24},
        {"op_tips", Verb::Get, [](TKApiAccess& a) { a.getGuideTips(); },
         {{"token", token}, {"lat", lat}, {"lng", lng}}, {"tkApiAccessGuideTipsArray"}, 33},
        {"p_snsconfig", Verb::Get, [](TKApiAccess& a) { a.getSnsConfig(); },
         {{"token", token}, {"oid", "O-1001"}}, {"tkApiAccessSnsContentModel"}, 21},
        {"p_activityinfo", Verb::Get, [](TKApiAccess& a) { a.getActivityInfo(); },
         {{"token", token}}, {"tkApiAccessActivityInfoModel"}, 24},
        {"p_lotteryshare", Verb::Get, [](TKApiAccess& a) { a.getLotteryShareContent(std::string("1")); },
         {{"token", token}, {"grade", "1"}}, {"tkApiAccessLotteryShareModel"}, 24},
        {"p_sharesucc", Verb::Get, [](TKApiAccess& a) { a.shareCallbackWithActivityId(std::string("1001"), 2); },
         {{"token", token}, {"phone", kPhone}, {"sharetype", "2"}, {"activityid", "1001"}, {"lat", lat}, {"lng", lng}},
         {}, std::nullopt},
        {"p_smsrecommend", Verb::Post,
         [](TKApiAccess& a) { a.smsRecommendFriendList({"13900000001", "13900000002"}, {"张三", "李四"}); },
         {{"token", token}, {"phonestr", "13900000001:13900000002"}, {"namestr", "张三:李四"}},
         {"tkApiAccessSmsRecommendModel"}, 29},
        {"p_recommend", Verb::Post, [&token](TKApiAccess& a) { a.recommendByToken(token, std::string("13900000003")); },
         {{"token", token}, {"phone", "13900000003"}}, {"tkApiAccessRecommendModel"}, 15},
    };

    // First pass: each operation sends one signed request with exactly its parameters, and every
    // model reports the reply's code.
    for (const Operation& op : operations) {
        SCOPED_TRACE(op.method);
        reset();
        op.call(*api_);
        settle();
        const auto requests = server_.requests();
        ASSERT_EQ(requests.size(), 1u);
        const RecordedRequest& request = requests[0];
        EXPECT_EQ(request.method, op.method);
        EXPECT_EQ(request.verb, op.verb);
        EXPECT_TRUE(request.signatureValid);
        EXPECT_EQ(ownParams(request), op.params);
        EXPECT_EQ(namesOf(delegate_->calls), op.callbacks);
        for (const auto& call : delegate_->calls) {
            // The save-config callback carries no model to check.
            if (call.name == "tkApiAccessSaveConfigData") continue;
            ASSERT_TRUE(call.model) << call.name;
            EXPECT_EQ(call.as<TKRequestModel>()->errorCode(), op.code) << call.name;
        }
    }

    // Nobody listens any more: each operation fails once with its type; the reports say nothing.
    server_.stop();
    for (const Operation& op : operations) {
        SCOPED_TRACE(op.method);
        reset();
        op.call(*api_);
        settle();
        // The two operations with no failure type stay silent on failure as well as on success.
        if (!op.failureType) {
            EXPECT_TRUE(delegate_->calls.empty());
            continue;
        }
        ASSERT_EQ(namesOf(delegate_->calls), std::vector<std::string>{"tkApiAccessFailWithErrorWithType"});
        EXPECT_EQ(delegate_->calls[0].failureType, op.failureType);
        EXPECT_TRUE(delegate_->calls[0].error.has_value());
    }
}

// A configuration is kept in the defaults and read at every start, so one holding more than a
// configuration may is refused whole, with one line in the log, and nothing is stored.
TEST_F(TKApiAccessAccountTest, ConfigurationPastItsBoundsIsRefusedWithOneLogLine) {
    // n identical city entries, each with `tips` tip values.
    auto cities = [](std::size_t n, std::size_t tips) {
        nlohmann::json list = nlohmann::json::array();
        nlohmann::json city = {{"c_id", "1"}, {"c_name", "北京"}, {"tip", nlohmann::json(std::vector<int>(tips, 5))}};
        for (std::size_t i = 0; i < n; ++i) list.push_back(city);
        return list;
    };
    // The list bound; the expected log lines show it as 1000.
    const std::size_t most = TKConfigModel::kMaxListLength;
    const struct {
        const char* what;
        nlohmann::json extra;
        const char* logged;  // nullptr: accepted
    } cases[] = {
        {"lists at their bounds", {{"city", cities(most, 1)}, {"complaint_tip", std::vector<std::string>(most, "x")}},
         nullptr},
        {"tips at their bound", {{"city", cities(1, most)}}, nullptr},
        {"a city too many", {{"city", cities(most + 1, 1)}}, "configuration refused: \"city\" holds 1001 entries, more than 1000"},
        {"a tip too many", {{"city", cities(2, most + 1)}}, "configuration refused: \"city.tip\" holds 1001 entries"},
        {"complaints", {{"complaint_tip", std::vector<int>(1500000, 1)}},
         "configuration refused: \"complaint_tip\" holds 1500000 entries"},
        {"reasons", {{"orderover_tip_id", std::vector<int>(most + 1, 1)}}, "\"orderover_tip_id\" holds 1001"},
        {"prompts", {{"recall_tip", {{"ontime", std::vector<std::string>(most + 1, "x")}}}}, "\"recall_tip.ontime\" holds"},
        {"a key no one reads", {{"padding", std::string(TKConfigModel::kMaxStoredBytes, 'x')}},
         "configuration refused: larger than 524288 bytes"},
    };
    // Each reply carries a new version string, starting from 11.
    int version = 10;
    for (const auto& c : cases) {
        reset();
        nlohmann::json reply = {{"errno", 0}, {"errmsg", ""}, {"version", std::to_string(++version)}};
        reply.update(c.extra);
        server_.setReply("p_getconfig", reply);
        // Only what this case appends to the log after this point is examined.
        const std::size_t logged = savedLog().size();
        api_->getConfigByAppTypeByVersion(std::string("3"));
        settle();
        const std::string added = savedLog().substr(logged);
        if (!c.logged) {
            EXPECT_EQ(namesOf(delegate_->calls),
                      (std::vector<std::string>{"tkApiAccessGetConfigModel", "tkApiAccessSaveConfigData"}))
                << c.what;
            EXPECT_EQ(added.find("configuration refused"), std::string::npos) << c.what;
            continue;
        }
        // A refused configuration still reports, but with no model and without the save callback.
        ASSERT_EQ(namesOf(delegate_->calls), std::vector<std::string>{"tkApiAccessGetConfigModel"}) << c.what;
        EXPECT_FALSE(delegate_->calls[0].model) << c.what;
        EXPECT_NE(added.find(c.logged), std::string::npos) << c.what << "\n" << added.substr(0, 400);
        // The first and last occurrences match, so the refusal is logged exactly once.
        EXPECT_EQ(added.find("configuration refused"), added.rfind("configuration refused")) << c.what;
    }
}

TEST_F(TKApiAccessAccountTest, LoginSendsThePushTokenOnlyFromElevenCharacters) {
    const struct {
        std::optional<std::string> saved;
        bool sent;
    } cases[] = {{"0123456789", false}, {"0123456789a", true}, {std::nullopt, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.saved.value_or("(none)"));
        server_.clearRequests();
        plat::UserDefaults::standard().setString("tokenStr", c.saved);
        api_->loginByPhone(std::string(kPhone), std::string("1234"));
        settle();
        const auto form = lastRequest("p_login").form;
        EXPECT_EQ(form.count("tokenstr"), c.sent ? 1u : 0u);
        if (c.sent) {
            EXPECT_EQ(form.at("tokenstr"), *c.saved);
        }
    }
}

TEST_F(TKApiAccessAccountTest, OnlyADatedSuggestionIsCancelledAndCarriesItsQuery) {
    // The half-second delay keeps the first suggestion in flight so the second call can cancel it.
    server_.setDelay("p_placesuggestion", 0.5);
    api_->placeSuggestionQuery(std::string("国"), std::string("北京"), false, plat::Date{100});
    api_->placeSuggestionQuery(std::string("国贸"), std::string("北京"), false, std::nullopt);  // cancels the dated one
    api_->placeSearchQuery(std::string("王府井"), std::string("北京"), false);                 // cancels nothing
    settle();

    std::map<std::string, tuka::test::ApiCallback> byName;
    for (const auto& call : delegate_->calls) byName[call.name] = call;
    // The cancelled dated suggestion never reports, leaving the undated suggestion and the search.
    ASSERT_EQ(delegate_->calls.size(), 2u) << ::testing::PrintToString(namesOf(delegate_->calls));
    const auto& suggestion = byName.at("tkApiAccessPlaceSuggestionModelDate");
    ASSERT_TRUE(suggestion.model);
    auto suggested = suggestion.as<TKAddrRecommendListModel>();
    // An undated suggestion reports neither its query nor a date.
    EXPECT_FALSE(suggested->query());
    EXPECT_FALSE(suggestion.date);
    ASSERT_EQ(suggested->list().size(), 1u);
    EXPECT_EQ(suggested->list()[0]->name(), "国贸");
    // Suggestions are marked source 1 and searches source 2.
    EXPECT_EQ(suggested->list()[0]->addrRecommendSource(), 1);

    auto found = byName.at("tkApiAccessPlaceSearchModel").as<TKAddrRecommendListModel>();
    ASSERT_TRUE(found);
    EXPECT_EQ(found->query(), "王府井");
    ASSERT_FALSE(found->list().empty());
    EXPECT_EQ(found->list()[0]->addrRecommendSource(), 2);

    // Alone, a dated suggestion reports its query and date.
    delegate_->calls.clear();
    // Removes the scripted delay before the lone dated call.
    server_.clearScript("p_placesuggestion");
    api_->placeSuggestionQuery(std::string("国贸"), std::string("北京"), true, plat::Date{200});
    settle();
    ASSERT_EQ(delegate_->calls.size(), 1u);
    EXPECT_EQ(delegate_->calls[0].date, plat::Date{200});
    EXPECT_EQ(delegate_->calls[0].as<TKAddrRecommendListModel>()->query(), "国贸");
}

TEST_F(TKApiAccessAccountTest, VersionCheckSendsTheDevicesOwnVersionAndStopsAtTheFirstAbsentValue) {
    using Text = std::optional<std::string>;
    const struct {
        Text version;
        std::vector<std::string> sent;
    } cases[] = {
        {"9.9.9", {"apptype", "model", "phone"}},
        {std::nullopt, {"apptype"}},  // "os", "model" and "phone" go unsent
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version.value_or("(none)"));
        server_.clearRequests();
        api_->appUpdateByAppType(std::string("101"), c.version, std::string("Android"), std::string("iPhone5,2"),
                                 std::string(kPhone));
        settle();
        const RecordedRequest request = lastRequest("p_appupdate");
        // appversion comes from the bundle and os from the device, whatever the version argument
        // holds.
        EXPECT_EQ(request.query.at("appversion"), plat::Bundle::main().version());
        EXPECT_EQ(request.query.at("os"), plat::Device::current().systemVersion());
        std::vector<std::string> own;
        for (const auto& entry : ownParams(request)) own.push_back(entry.first);
        // ownParams returns a std::map, so the names come out sorted.
        EXPECT_EQ(own, c.sent);
    }
}

TEST_F(TKApiAccessAccountTest, RefusedSharingTextIsAFailureWithoutErrorAndSilentForADelegateThatDoesNotAnswer) {
    const struct {
        bool answers;
        int code;  // -1: a body that is no JSON
        std::vector<std::string> callbacks;
    } cases[] = {
        {true, 0, {"tkApiAccessSnsContentModel"}},
        {true, 5, {"tkApiAccessFailWithErrorWithType"}},
        {true, -1, {"tkApiAccessSnsContentModel"}},  // no model
        {false, 0, {}},
        {false, 5, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "answers " << c.answers << ", code " << c.code);
        delegate_->calls.clear();
        // A delegate that does not answer for sharing content gets no callback at all, whether the
        // reply succeeds or fails.
        delegate_->answersSnsContent = c.answers;
        server_.clearScript("p_snsconfig");
        // A positive code scripts that errno; -1 scripts an HTML body that is not JSON.
        if (c.code > 0) server_.setErrno("p_snsconfig", c.code, "活动已结束");
        if (c.code < 0) server_.setRawBody("p_snsconfig", "<html>busy</html>");
        api_->getSnsConfig();
        settle();
        ASSERT_EQ(namesOf(delegate_->calls), c.callbacks);
        if (c.callbacks.empty()) continue;
        const auto& call = delegate_->calls[0];
        if (call.name == "tkApiAccessFailWithErrorWithType") {
            // An errno reply fails with type 21 and carries no error object.
            EXPECT_EQ(call.failureType, 21);
            EXPECT_FALSE(call.error);
        } else {
            // A body that is not JSON still reaches the content callback, with no model.
            EXPECT_EQ(bool(call.model), c.code == 0);
            if (call.model) {
                EXPECT_EQ(call.as<TKSnsContentModel>()->activityid(), "1001");
            }
        }
    }
}

TEST_F(TKApiAccessAccountTest, CommonAddressesAreKeptPerPassengerOnTheServer) {
    api_->editAddrByToken(token_, std::string("家"), std::string("途卡大厦"), std::string("中关村大街1号"),
                          TKCoordinate{39.98, 116.31}, 1, std::string("u-1"), std::string("1"));
    api_->editAddrByToken(token_, std::string("公司"), std::string("国贸"), std::string("建国门外大街1号"),
                          TKCoordinate{39.909, 116.4588}, 1, std::string("u-2"), std::string("1"));
    settle();
    ASSERT_EQ(delegate_->calls.size(), 2u);
    for (const auto& call : delegate_->calls) {
        auto edited = call.as<TKEditAddrModel>();
        ASSERT_TRUE(edited);
        EXPECT_TRUE(edited->isValid());
        EXPECT_TRUE(edited->tag() == "家" || edited->tag() == "公司");  // from the request
        EXPECT_EQ(edited->address(), edited->tag() == "家" ? "中关村大街1号" : "建国门外大街1号");
    }

    const auto listed = [this] {
        delegate_->calls.clear();
        api_->getAddrListByToken(token_);
        settle();
        EXPECT_EQ(delegate_->calls.size(), 1u);
        // Returns null when no callback arrived, so the ASSERT that follows stops the test.
        return delegate_->calls.empty() ? nullptr : delegate_->calls[0].as<TKAddressListModel>();
    };
    auto list = listed();
    ASSERT_TRUE(list);
    ASSERT_EQ(list->list().size(), 2u);
    auto home = list->getNameByTag(std::string("家"));
    ASSERT_TRUE(home);
    EXPECT_EQ(home->displayName(), "途卡大厦");
    // The latitude comes back as a float.
    EXPECT_FLOAT_EQ(home->lat(), 39.98f);
    EXPECT_EQ(home->uid(), "u-1");

    api_->removeAddressByToken(token_, std::string("家"));
    settle();
    list = listed();
    ASSERT_TRUE(list);
    ASSERT_EQ(list->list().size(), 1u);
    EXPECT_EQ(list->list()[0]->tag(), "公司");

    // Another passenger's token sees nothing of it; an unknown one is refused.
    std::string other;
    // A second phone gets its own token from the server.
    server_.withWorld([&other](tuka::dev::World& world) { other = world.issueToken("13900000009"); });
    TKGlobalSetting::sharedInstance()->savePassengerToken(other);
    list = listed();
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->isValid());
    EXPECT_TRUE(list->list().empty());
    TKGlobalSetting::sharedInstance()->savePassengerToken(std::string("unknown"));
    list = listed();
    ASSERT_TRUE(list);
    // An unknown token is answered with error code 101.
    EXPECT_EQ(list->errorCode(), 101);
}

TEST_F(TKApiAccessAccountTest, SettingSendsMissingLocalAddressesUpAndTakesTheServersOnes) {
    server_.withWorld([](tuka::dev::World& world) {
        // The server holds a company address for this phone, while locally there is only a home
        // address.
        world.commonAddresses[kPhone]["公司"] = {{"name", "公司"}, {"addr", "建国门外大街1号"}, {"displayname", "国贸"},
                                                {"lat", "39.909"}, {"lng", "116.4588"}};
    });
    auto setting = TKGlobalSetting::sharedInstance();
    auto home = std::make_shared<TKAddressModel>();
    home->setTag(std::string("家"));
    home->setName(std::string("家"));
    home->setAddr(std::string("中关村大街1号"));
    setting->commonAddressModel()->addAddrRecommendModel(home);

    // After syncing, the local list gains the server's company address and the server gains the
    // local home address.
    setting->tryGetAddreListMaybe();
    settle();

    EXPECT_TRUE(setting->commonAddressModel()->getNameByTag(std::string("公司")));
    server_.withWorld([](tuka::dev::World& world) {
        const auto& kept = world.commonAddresses[kPhone];
        ASSERT_EQ(kept.count("家"), 1u);
        EXPECT_EQ(kept.at("家").value("addr", ""), "中关村大街1号");
    });
}

TEST_F(TKApiAccessAccountTest, AddressEditAndRefusedGeocodingLeaveSavedRecordsWithoutTheToken) {
    // Absent uid and city id.
    api_->editAddrByToken(token_, std::string("家"), std::string("途卡大厦"), std::string("中关村大街1号"),
                          TKCoordinate{39.98, 116.31}, 1, std::nullopt, std::nullopt);
    // Reverse geocoding is refused with errno 101.
    server_.setErrno("p_reversegeocoding", 101, "登录已失效");
    api_->getReverseGeoCodingByLat(39.5f, 116.25f);
    settle();
    // Stopped so the second edit fails.
    server_.stop();
    api_->editAddrByToken(token_, std::string("家"), std::nullopt, std::nullopt, TKCoordinate{}, 0, std::nullopt,
                          std::nullopt);
    settle();

    const std::string log = savedLog();
    // The successful edit's reply is saved as a NORMAL line holding its JSON body.
    EXPECT_NE(log.find(R"(NORMAL {"address":"中关村大街1号","errmsg":"","errno":0})"), std::string::npos) << log;
    // The refused geocoding leaves an ERROR line with its request URL and a NORMAL line with the
    // error code.
    EXPECT_NE(log.find("ERROR http://127.0.0.1:"), std::string::npos) << log;
    EXPECT_NE(log.find("/api/v2/p_reversegeocoding?"), std::string::npos) << log;
    EXPECT_NE(log.find("NORMAL Error Code="), std::string::npos) << log;
    // The passenger token appears nowhere in the saved log.
    EXPECT_EQ(log.find(token_), std::string::npos) << log;
    // The failed edit still reports its type.
    ASSERT_FALSE(delegate_->calls.empty());
    // The failed edit reports failure type 7.
    EXPECT_EQ(delegate_->calls.back().failureType, 7);
}

}  // namespace
