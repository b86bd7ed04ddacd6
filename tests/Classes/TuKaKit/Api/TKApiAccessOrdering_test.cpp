/*
 * Exercises the passenger ordering client against a scripted dev server, checking what each call
 * puts on the wire and which delegate callback answers it. The fixture points the client's
 * outside-service URLs at the server, has the server's world issue a token, and seeds the global
 * setting, location and push token that the requests read back as parameters. The `one` helper
 * clears recorded delegate calls, sends, settles and expects exactly one callback, which later
 * helpers such as `order` and `poll` build on. A table of rows drives two tests over every
 * operation. Later tests script the world (taking, arriving, timeouts, refusals) to follow an
 * order through its life.
 */
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Classes/Model/Base/TKRequestModel.h"
#include "Classes/Model/NodeModel/TKAddressModel.h"
#include "Classes/Model/NodeModel/TKCommentModel.h"
#include "Classes/Model/NodeModel/TKDoneOrderModel.h"
#include "Classes/Model/NodeModel/TKOrderStatusPosModel.h"
#include "Classes/Model/NodeModel/TKWaitOrderModel.h"
#include "Classes/Model/RequestModel/TKDriverDetailModel.h"
#include "Classes/Model/RequestModel/TKHistoryListModel.h"
#include "Classes/Model/RequestModel/TKNearByDriversModel.h"
#include "Classes/Model/RequestModel/TKOrderModel.h"
#include "Classes/Model/RequestModel/TKOrderStatusModel.h"
#include "Classes/Model/RequestModel/TKPayModel.h"
#include "Classes/Model/RequestModel/TKPayResultModel.h"
#include "Classes/Model/RequestModel/TKTecentLocationListModel.h"
#include "Classes/Model/RequestModel/TKUnFinishOrderModel.h"
#include "Classes/TuKaKit/CoreKit/DatePrinters.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "Classes/TuKaKit/LocationMapService/LocationService.h"
#include "orvan-framework/Library/OVLoger.h"
#include "platform/foundation/File.h"
#include "platform/foundation/UserDefaults.h"
#include "support/ApiServerTest.h"
#include "platform/foundation/Settings.h"

namespace {

using tuka::dev::Base;
using tuka::dev::RecordedRequest;
using tuka::dev::Verb;
using tuka::dev::World;
using tuka::test::ApiCallback;
// Parameter name -> value; nullopt where any value will do.
using Params = std::map<std::string, std::optional<std::string>>;

// The passenger identity that the world issues a token for and that the pay request echoes back as
// its phone parameter.
constexpr const char* kOrderingPhone = "13800138000";
// Stored under "tokenStr" in user defaults during SetUp; the order requests are expected to carry
// it as their "tokenstr" parameter.
constexpr const char* kOrderingPushToken = "push-0123456789abcdef";
// Where the passenger stands: "39.900000", "116.400000".
constexpr TKCoordinate kHere{39.9, 116.4};

// Each test starts from a fresh base fixture with the client, delegate and server, then gets a
// newly issued passenger token and the same seeded settings.
class TKApiAccessOrderingTest : public tuka::test::ApiServerTest {
protected:
    // The base SetUp must run first, because the lines below read the server's URLs and world, and
    // those come from the base fixture.
    void SetUp() override {
        ApiServerTest::SetUp();
        // Redirects the navtime and location services to the dev server so the outside-base rows
        // hit it instead of real hosts.
        plat::Settings::update([&](plat::Settings& s) {
            s.navTimeBase = server_.navTimeBase();
            s.locationUrl = server_.locationUrl();
        });
        // The world issues a token for the test phone, and `token_` keeps it for the expected
        // "token" parameters and for direct calls.
        server_.withWorld([this](World& world) { token_ = world.issueToken(kOrderingPhone); });
        auto settings = TKGlobalSetting::sharedInstance();
        settings->savePassengerToken(token_);
        settings->setPhoneNumber(std::string(kOrderingPhone));
        settings->setChannel(std::string("1001"));
        // Network status 2 comes back as the "nettype" value "2" in the order rows.
        settings->setNetworkStatus(2);
        // The passenger position that status polls, cancels, tip changes and pay results send as
        // "lat"/"lng" ("39.900000", "116.400000").
        LocationService::sharedInstance()->setCoor(kHere);
        plat::UserDefaults::standard().setString("tokenStr", std::string(kOrderingPushToken));
    }
    // Clears the URLs again before the base teardown so later fixtures never inherit this server's
    // addresses.
    void TearDown() override {
        plat::Settings::update([](plat::Settings& s) {
            s.navTimeBase = "";
            s.locationUrl = "";
        });
        ApiServerTest::TearDown();
    }

    // Sends through the client and answers the one callback that came back.
    ApiCallback one(const std::function<void()>& send) {
        // Clearing first means the size check below counts only callbacks that this send produced.
        delegate_->calls.clear();
        send();
        settle();
        EXPECT_EQ(delegate_->calls.size(), 1u);
        // When no callback arrived, an empty ApiCallback is returned, and the EXPECT above has
        // already failed the test.
        return delegate_->calls.empty() ? ApiCallback{} : delegate_->calls.back();
    }

    // A plain status poll with status 0 and wait 0; the world advances its per-order poll counter
    // on each one, which the lifecycle tests rely on.
    std::shared_ptr<TKOrderStatusModel> poll(const std::string& oid) {
        return one([&] { api_->getOrderStatusByOid(oid, 0, 0); }).as<TKOrderStatusModel>();
    }

    // A text order to a common address, as the demo and the home page send it.
    std::string order() {
        // Sends from the fixture's own position with both places filled, so every test that calls
        // this places an order that the world can take.
        auto model = one([&] {
                         api_->commonAddrOrderByToken(token_, 39.9f, 116.4f, "北京站", "东城区", "uid-f", 1, "国贸",
                                                      "朝阳区", "uid-t", 2, 0, "1001", std::nullopt, 0);
                     }).as<TKOrderModel>();
        EXPECT_TRUE(model && model->isValid() && model->oid());
        // Yields an empty oid instead of throwing, so one failed order doesn't abort the test
        // before the EXPECT above reports it.
        return model && model->oid() ? *model->oid() : "";
    }

    void setWorld(const std::function<void(World&)>& fn) { server_.withWorld(fn); }

    // The operation's own parameters as the server decoded them: a POST's form, a GET's query
    // without the common parameters (the outside services have none).
    static std::map<std::string, std::string> ownParams(const RecordedRequest& request) {
        // A POST's form holds only the operation's parameters, so it is compared whole.
        if (request.verb == Verb::Post) return request.form;
        std::map<std::string, std::string> own = request.query;
        // Outside services get no signed common query parameters, so nothing is stripped from
        // their query.
        if (request.base != Base::Outside)
            for (const char* common : {"os", "appversion", "channel", "datatype", "imei", "sig"}) own.erase(common);
        return own;
    }

    // Compares the name sets first, so a missing or extra parameter is reported once, and then
    // checks values only for entries that carry one; a nullopt value accepts anything, as with
    // apptime and timestamp.
    static void expectParams(const std::map<std::string, std::string>& sent, const Params& expected,
                             const std::string& what) {
        std::set<std::string> sentNames, expectedNames;
        for (const auto& [name, value] : sent) sentNames.insert(name);
        for (const auto& [name, value] : expected) expectedNames.insert(name);
        EXPECT_EQ(sentNames, expectedNames) << what;
        for (const auto& [name, value] : expected) {
            auto it = sent.find(name);
            if (value && it != sent.end()) {
                EXPECT_EQ(it->second, *value) << what << " " << name;
            }
        }
    }

    // Issued fresh for each test in SetUp; several rows expect it even where the call was given
    // another token.
    std::string token_;
};

// ---- Every operation: what reaches the server and which callback answers ----

struct Row {
    // Label used in SCOPED_TRACE and in parameter-mismatch messages.
    const char* operation;
    // Invokes one client method; it must yield exactly one request and one callback.
    std::function<void(TKApiAccess&)> call;
    // Which server base the request must land on; the outside base also skips the signature check
    // and the common-parameter stripping.
    Base base;
    Verb verb;
    const char* method;
    // The operation's own parameters as `ownParams` extracts them, checked by `expectParams`.
    Params params;
    // Name of the delegate callback expected on success.
    const char* callback;
    // Type number that the failure callback must report for this operation when the transport
    // fails.
    int failureType;
    // True when the request must carry a "__x_voice" file part holding the voice bytes.
    bool voicePart = false;
    // When set, the raw request body must equal this text exactly.
    std::optional<std::string> body = std::nullopt;
};

// Builds the rows around a real oid and the fixture token, so server-side checks on the order pass
// and only the wire format is under test.
std::vector<Row> operationRows(const std::string& token, const std::string& oid) {
    // Five bytes sent as the voice recording; the first test expects the uploaded file part to
    // carry them unchanged.
    const plat::Data voice{0x23, 0x21, 0x41, 0x4d, 0x52};
    // "from" and "to" are the address followed by the name, so "东城区" and "北京站" become "东城区北京站".
    const Params newOrderPlaces = {{"from_name", "北京站"},  {"from_address", "东城区"}, {"from", "东城区北京站"},
                                   {"to_name", "国贸"},      {"to_address", "朝阳区"},   {"to", "朝阳区国贸"}};
    // Merging through insert keeps the base's value on a duplicate name, so the extra sets must
    // only add new names.
    auto with = [](Params base, const Params& more) {
        base.insert(more.begin(), more.end());
        return base;
    };
    // Float arguments are sent with six decimals: 39.5f becomes "39.500000". The nettype, channel
    // and tokenstr values come from what SetUp stored, not from the call.
    const Params orderCommon = {{"lat", "39.500000"}, {"lng", "116.250000"}, {"nettype", "2"},
                                {"token", token},     {"channel", "1001"},   {"tokenstr", kOrderingPushToken}};
    // Reservations send both coordinate pairs from `start` and `end` plus place ids and types;
    // apptime is left open here because it is the current time.
    const Params reservation = with(orderCommon, {{"input", "1"},
                                                  {"area", "1"},
                                                  {"apptime", std::nullopt},
                                                  {"fuid", "uid-f"},
                                                  {"fcotype", "1"},
                                                  {"from_name", "北京站"},
                                                  {"from_address", "东城区"},
                                                  {"to_name", "国贸"},
                                                  {"to_address", "朝阳区"},
                                                  {"tuid", "uid-t"},
                                                  {"tcotype", "2"},
                                                  {"flat", "39.900000"},
                                                  {"flng", "116.400000"},
                                                  {"tlat", "39.910000"},
                                                  {"tlng", "116.460000"}});
    // The stored location, not any call argument.
    const Params here = {{"lat", "39.900000"}, {"lng", "116.400000"}};
    const TKCoordinate start{39.9, 116.4}, end{39.91, 116.46};

    return {
        {"newOrderByToken",
         [=](TKApiAccess& api) {
             // The token argument differs from the fixture token, yet the row expects `token_`, so
             // this call sends the stored token. A 5.5f voice time goes out as "5.500000".
             api.newOrderByToken("argument-token", 21, 1, 39.5f, 116.25f, voice, 5.5f, "北京站", "东城区", "uid-f", 1,
                                 "国贸", "朝阳区", "uid-t", 2, 5, "1001", "880999", 1);
         },
         Base::Api, Verb::Post, "p_neworder",
         with(with(orderCommon, newOrderPlaces),
              {{"input", "1"}, {"tip", "5"}, {"cancel_oid", "880999"}, {"cancel_type", "1"}, {"voicetime", "5.500000"}}),
         "tkApiAccessNewOrderModel", 3, true},
        {"voiceOrderByToken",
         [=](TKApiAccess& api) {
             // A voice order from the passenger's spot sends input "0" and only the from-side
             // places, with no to_* parameters.
             api.voiceOrderByToken(token, 39.5f, 116.25f, voice, 3.0f, 0, "1001", "当前位置", "东城区", "uid-f", 1,
                                   std::nullopt, 0);
         },
         Base::Api, Verb::Post, "p_neworder",
         with(orderCommon, {{"input", "0"},
                            {"tip", "0"},
                            {"from_name", "当前位置"},
                            {"from_address", "东城区"},
                            {"from", "东城区当前位置"},
                            {"voicetime", "3.000000"}}),
         "tkApiAccessNewOrderModel", 3, true},
        {"commonAddrOrderByToken",
         [=](TKApiAccess& api) {
             api.commonAddrOrderByToken(token, 39.5f, 116.25f, "北京站", "东城区", "uid-f", 1, "国贸", "朝阳区",
                                        "uid-t", 2, 0, "1001", std::nullopt, 0);
         },
         Base::Api, Verb::Post, "p_neworder", with(with(orderCommon, newOrderPlaces), {{"input", "1"}, {"tip", "0"}}),
         "tkApiAccessNewOrderModel", 3},
        {"preOrderByToken",
         [=](TKApiAccess& api) {
             // tip 10 and the departure text pass through unchanged; start and end fill flat/flng
             // and tlat/tlng.
             api.preOrderByToken(token, 1, 1, 39.5f, 116.25f, std::nullopt, "北京站", "东城区", "uid-f", 1, "国贸",
                                 "朝阳区", "uid-t", 2, 1, "明天 8:30:00", 10, "1001", start, end, std::nullopt, 0);
         },
         Base::Api, Verb::Post, "p_preorder", with(reservation, {{"tip", "10"}, {"time", "明天 8:30:00"}}),
         "tkApiAccessPreOrderModel", 4},
        {"simplePreOrderLat",
         [=](TKApiAccess& api) {
             // A cancel oid and cancel type of 2 here add "cancel_oid" and "cancel_type" to the
             // reservation form.
             api.simplePreOrderLat(39.5f, 116.25f, "北京站", "东城区", "uid-f", 1, "国贸", "朝阳区", "uid-t", 2, 1,
                                   "今天 23:30:00", 0, start, end, "880998", 2);
         },
         Base::Api, Verb::Post, "p_preorder",
         with(reservation,
              {{"tip", "0"}, {"time", "今天 23:30:00"}, {"cancel_oid", "880998"}, {"cancel_type", "2"}}),
         "tkApiAccessPreOrderModel", 4},
        {"reCallByToken", [=](TKApiAccess& api) { api.reCallByToken(token, oid, 5); }, Base::Api, Verb::Post,
         "p_recall", {{"token", token}, {"tip", "5"}, {"oid", oid}}, "tkApiAccessReCallModel", 5},
        {"getOrderStatusByOid", [=](TKApiAccess& api) { api.getOrderStatusByOid(oid, 1, 98); }, Base::Api, Verb::Get,
         "p_getorderstatus", with(here, {{"oid", oid}, {"status", "1"}, {"wait", "98"}, {"timestamp", std::nullopt}}),
         "tkApiAccessGetOrderStatusModel", 6},
        {"cancelOrderByToken", [=](TKApiAccess& api) { api.cancelOrderByToken(token, oid, 1); }, Base::Api,
         Verb::Post, "p_cancelorder", with(here, {{"token", token}, {"oid", oid}, {"type", "1"}}),
         "tkApiAccessCancelOrderModel", 20},
        {"preOrderWait", [=](TKApiAccess& api) { api.preOrderWait(oid, 5); }, Base::Api, Verb::Post, "p_wait",
         {{"token", token}, {"oid", oid}, {"tip", "5"}}, "tkApiAccessPreOrderWaitModel", 22},
        {"changeTip", [=](TKApiAccess& api) { api.changeTip(10, oid); }, Base::Api, Verb::Get, "p_changetip",
         with(here, {{"oid", oid}, {"tip", "10"}, {"token", token}}), "tkApiAccessChangeTipModel", 37},
        {"setOnCarForOid", [=](TKApiAccess& api) { api.setOnCarForOid(oid); }, Base::Api, Verb::Post, "p_setoncar",
         {{"token", token}, {"oid", oid}}, "tkApiAccessSetOnCarModel", 30},
        {"terminateOrderByToken",
         [=](TKApiAccess& api) { api.terminateOrderByToken(token, oid, 31, " 司机没来\n接我 \n"); }, Base::Api,
         Verb::Post, "p_terminateorder",
         {{"pcomplainttype", "31"}, {"token", token}, {"oid", oid}, {"pcomplaint", "司机没来接我"}},
         "tkApiAccessTerminateOrderModel", 14},
        {"commentByToken", [=](TKApiAccess& api) { api.commentByToken(token, oid, 5, "很好"); }, Base::Api,
         Verb::Post, "p_comment", {{"token", token}, {"oid", oid}, {"score1", "5"}, {"content", "很好"}},
         "tkApiAccessCommentModel", 12},
        {"complaintByToken", [=](TKApiAccess& api) { api.complaintByToken(token, oid, 2, "绕路"); }, Base::Api,
         Verb::Post, "p_complaint", {{"type", "2"}, {"token", token}, {"oid", oid}, {"content", "绕路"}},
         "tkApiAccessComplaintModel", 13},
        {"requestUnFinishedOrderWithToken", [=](TKApiAccess& api) { api.requestUnFinishedOrderWithToken(token); },
         Base::Api, Verb::Get, "p_todoorder", {{"token", token}}, "tkApiAccessUnFinishOrder", 27},
        {"getNearByDriversByLat", [](TKApiAccess& api) { api.getNearByDriversByLat(39.5f, 116.25f); }, Base::Api,
         Verb::Get, "p_nearbydrivers", {{"lat", "39.500000"}, {"lng", "116.250000"}},
         "tkApiAccessGetNearByDriversModel", 18},
        // The second point is no position: it is left out.
        {"getDriversByLat1", [](TKApiAccess& api) { api.getDriversByLat1(39.5f, 116.25f, 0.05f, 116.5f, 1); },
         Base::Api, Verb::Get, "p_getdrivers", {{"area", "1"}, {"lat1", "39.500000"}, {"lng1", "116.250000"}},
         "tkApiAccessGetDriversModel", 19},
        {"getDriverDetailWithID", [](TKApiAccess& api) { api.getDriverDetailWithID("D1001", 0); }, Base::Api,
         Verb::Get, "p_getdriverinfo", {{"did", "D1001"}, {"page", "0"}, {"token", token}},
         "tkApiAccessDriverDetailModel", 38},
        {"getHistoryByToken", [=](TKApiAccess& api) { api.getHistoryByToken(token, 0); }, Base::Api, Verb::Get,
         "p_history", {{"pagenum", "0"}, {"token", token}}, "tkApiAccessHistoryModel", 10},
        {"genPayParamsWithOid", [=](TKApiAccess& api) { api.genPayParamsWithOid(oid, "2350", "300", "CP1"); },
         Base::Pay, Verb::Post, "wxPay/genPayParams",
         {{"out_trade_no", oid},
          {"total_fee", "2350"},
          {"phone", kOrderingPhone},
          {"discount_fee", "300"},
          {"coupon_id", "CP1"},
          {"token", token}},
         "tkApiAccessPayModel", 42},
        {"getPayResultWithOid (paid)", [=](TKApiAccess& api) { api.getPayResultWithOid(oid, true); }, Base::Pay,
         Verb::Post, "wxPay/getpayresult",
         with(here, {{"orderid", oid}, {"type", "1"}, {"is_payed", "1"}, {"token", token}}), "tkApiAccessPayResult",
         43},
        {"getPayResultWithOid (not paid)", [=](TKApiAccess& api) { api.getPayResultWithOid(oid, false); },
         Base::Pay, Verb::Post, "wxPay/getpayresult",
         with(here, {{"orderid", oid}, {"type", "1"}, {"is_payed", "0"}, {"token", token}}), "tkApiAccessPayResult",
         43},
        // Points go longitude first.
        {"getTencentNavTimeByStart", [=](TKApiAccess& api) { api.getTencentNavTimeByStart(start, end); },
         Base::Outside, Verb::Get, "navtime",
         {{"qt", "navtime"},
          {"s", "3"},
          {"fm", "0"},
          {"start", "116.400000,39.900000"},
          {"dest", "116.460000,39.910000"},
          {"cond", "3"}},
         "tkApiAccessOrderStatusPosModel", 31},
        {"getTencentLoc", [](TKApiAccess& api) { api.getTencentLoc({39.9055, 116.3976}); }, Base::Outside,
         Verb::Post, "loc", {}, "tkApiAccessTecentLocationListModel", 32, false,
         R"({"version":"0.3.2","address":4,"source":101,"location":{"latitude":39.905500,"longitude":116.397600}})"},
    };
}

// A real order is placed first so every oid-bearing row refers to an order the world knows.
TEST_F(TKApiAccessOrderingTest, EachOperationSendsItsParametersAndAnswersThroughItsCallback) {
    const std::string oid = order();
    for (const Row& row : operationRows(token_, oid)) {
        SCOPED_TRACE(row.operation);
        // Clearing before each row lets the size check below see only this row's request.
        server_.clearRequests();
        const ApiCallback callback = one([&] { row.call(*api_); });
        EXPECT_EQ(callback.name, row.callback);
        EXPECT_EQ(callback.api, api_.get());
        // Every row must get a parsed model on success, not just the right callback name.
        EXPECT_NE(callback.model, nullptr);

        const auto requests = server_.requests();
        ASSERT_EQ(requests.size(), 1u);
        const RecordedRequest& request = requests.front();
        EXPECT_EQ(request.method, row.method);
        EXPECT_EQ(request.base, row.base);
        EXPECT_EQ(request.verb, row.verb);
        // Outside requests must carry no "sig" in the query; all others must pass the server's
        // signature check.
        if (row.base == Base::Outside) {
            EXPECT_EQ(request.query.count("sig"), 0u);
        } else {
            EXPECT_TRUE(request.signatureValid);
        }
        expectParams(ownParams(request), row.params, row.operation);
        EXPECT_EQ(request.hasFile("__x_voice"), row.voicePart);
        if (row.voicePart) {
            // The single file part must carry the voice bytes exactly as given.
            EXPECT_EQ(request.files.front().content, "#!AMR");
        }
        if (row.body) {
            EXPECT_EQ(request.body, *row.body);
        }
    }
}

// With the server stopped, each operation must report ConnectionFailed through the one failure
// callback, with its row's type telling the operations apart.
TEST_F(TKApiAccessOrderingTest, TransportFailureReportsEachOperationsType) {
    // The order is placed before the stop, since the rows need a valid oid.
    const std::string oid = order();
    server_.stop();
    for (const Row& row : operationRows(token_, oid)) {
        SCOPED_TRACE(row.operation);
        const ApiCallback callback = one([&] { row.call(*api_); });
        EXPECT_EQ(callback.name, "tkApiAccessFailWithErrorWithType");
        EXPECT_EQ(callback.failureType, row.failureType);
        ASSERT_TRUE(callback.error.has_value());
        EXPECT_EQ(callback.error->kind, plat::HttpErrorKind::ConnectionFailed);
    }
}

// ---- Edge cases of the requests ----

TEST_F(TKApiAccessOrderingTest, NewOrderTakesDestinationOfCommonAddressOrderOnlyWhenItIsAPosition) {
    struct Case {
        const char* what;
        std::optional<std::pair<float, float>> model;
        std::optional<std::string> tlat, tlng;
    } cases[] = {
        {"a position", std::pair(39.9f, 116.4f), "39.900002", "116.400002"},
        {"at 0,0", std::pair(0.f, 0.f), std::nullopt, std::nullopt},
        {"latitude 0.05", std::pair(0.05f, 116.4f), std::nullopt, std::nullopt},
        {"no model", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::shared_ptr<TKAddressModel> destination;
        if (c.model) {
            destination = std::make_shared<TKAddressModel>();
            destination->setLat(c.model->first);
            destination->setLng(c.model->second);
        }
        // Set before each case so the order picks up this case's destination and not the previous
        // one.
        TKGlobalSetting::sharedInstance()->setCommonAddressOrderModel(destination);
        order();
        const RecordedRequest sent = lastRequest("p_neworder");
        EXPECT_EQ(sent.param("tlat"), c.tlat);
        EXPECT_EQ(sent.param("tlng"), c.tlng);
    }
}

// "from" joins the address and name, skipping a missing or empty part; cancel_type goes out only
// for finish types from 1 on, while cancel_oid always goes out.
TEST_F(TKApiAccessOrderingTest, NewOrderJoinsPlaceTextsAndSendsCancelTypeFromOne) {
    struct Case {
        std::optional<std::string> name, address;
        int finishType;
        std::optional<std::string> from, cancelType;
    } cases[] = {
        {"北京站", "东城区", 0, "东城区北京站", std::nullopt},
        {"北京站", std::nullopt, 1, "北京站", "1"},
        {"北京站", "", 2, "北京站", "2"},
        {std::nullopt, "东城区", 0, "东城区", std::nullopt},
        {"", "东城区", 0, "东城区", std::nullopt},
        {std::nullopt, std::nullopt, 0, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.value_or("(none)") + "/" + c.address.value_or("(none)"));
        one([&] {
            api_->commonAddrOrderByToken(token_, 39.9f, 116.4f, c.name, c.address, std::nullopt, 0, "国贸", "朝阳区",
                                         std::nullopt, 0, 0, "1001", "880001", c.finishType);
        });
        const RecordedRequest sent = lastRequest("p_neworder");
        EXPECT_EQ(sent.param("from"), c.from);
        EXPECT_EQ(sent.param("from_name"), c.name);
        EXPECT_EQ(sent.param("cancel_type"), c.cancelType);
        EXPECT_EQ(sent.param("cancel_oid"), "880001");
    }
}

// apptime is the send time in "YYYY-MM-DD HH:MM:SS", and the departure text travels unchanged
// beside it.
TEST_F(TKApiAccessOrderingTest, ReservationSendsNowAsApptimeAndTheDepartureUnchanged) {
    // Taken before the call, so the expectation holds only while the send falls within the same
    // second.
    const std::string now = dateTimeStringYYYY_MM_DD_HH_MM_SS(plat::Date::now());
    one([&] {
        api_->simplePreOrderLat(39.9f, 116.4f, "北京站", "东城区", std::nullopt, 0, "国贸", "朝阳区", std::nullopt, 0,
                                1, "明天 8:30:00", 0, TKCoordinate{}, TKCoordinate{}, std::nullopt, 0);
    });
    const RecordedRequest sent = lastRequest("p_preorder");
    EXPECT_EQ(sent.param("apptime"), now);
    EXPECT_EQ(sent.param("time"), "明天 8:30:00");
    // Both pairs go out even at 0,0.
    for (const char* key : {"flat", "flng", "tlat", "tlng"}) EXPECT_EQ(sent.param(key), "0.000000") << key;
    // A reservation never carries a voice part.
    EXPECT_FALSE(sent.hasFile("__x_voice"));
}

// A reply that is not JSON, or that lacks an errno, still reaches the recall callback but with no
// model; a refusal errno yields a model carrying the code.
TEST_F(TKApiAccessOrderingTest, ResendWithoutUsableReplyGivesNoModel) {
    const std::string oid = order();
    struct Case {
        const char* what;
        std::function<void()> script;
        bool model;
        int code;
    } cases[] = {
        {"not JSON", [&] { server_.setRawBody("p_recall", "<html>busy</html>"); }, false, 0},
        {"no errno", [&] { server_.setReply("p_recall", nlohmann::json::object()); }, false, 0},
        {"refused", [&] { server_.setErrno("p_recall", 1002, "已有司机接单"); }, true, 1002},
        {"accepted", [&] { server_.clearScript("p_recall"); }, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each script replaces the previous one; the last case clears it so the world's own
        // accepting answer is used.
        c.script();
        const ApiCallback callback = one([&] { api_->reCallByToken(token_, oid, 5); });
        EXPECT_EQ(callback.name, "tkApiAccessReCallModel");
        ASSERT_EQ(callback.model != nullptr, c.model);
        if (c.model) {
            EXPECT_EQ(callback.as<TKRequestModel>()->errorCode(), c.code);
        }
    }
}

// Two polls sent 3 seconds apart must both be answered, with timestamps 3000 apart, so the second
// call does not cancel or swallow the first.
TEST_F(TKApiAccessOrderingTest, TwoStatusPollsThreeSecondsApartBothReport) {
    const std::string oid = order();
    delegate_->calls.clear();
    api_->getOrderStatusByOid(oid, 0, 0);
    // Moves time forward between the sends; the 3000 difference checked below shows the timestamp
    // parameter is in milliseconds.
    advance(3);
    api_->getOrderStatusByOid(oid, 0, 3);
    settle();
    ASSERT_EQ(delegate_->calls.size(), 2u);
    for (const auto& call : delegate_->calls) EXPECT_EQ(call.name, "tkApiAccessGetOrderStatusModel");
    const auto polls = server_.requests("p_getorderstatus");
    ASSERT_EQ(polls.size(), 2u);
    // The waits are compared as a set, and the timestamp difference with llabs, because the
    // recorded request order need not match the send order.
    std::set<std::string> waits;
    for (const auto& poll : polls) waits.insert(poll.param("wait").value_or(""));
    EXPECT_EQ(waits, (std::set<std::string>{"0", "3"}));
    const long long first = std::stoll(*polls[0].param("timestamp")), second = std::stoll(*polls[1].param("timestamp"));
    EXPECT_EQ(std::llabs(second - first), 3000);
}

// A missing token argument falls back to the stored token; a 101 refusal is logged with no token
// in the text.
TEST_F(TKApiAccessOrderingTest, UnfinishedOrdersFallBackToTheStoredTokenAndLogRefusalMasked) {
    const std::string stale = "stale-token-0123456789abcdef";
    one([&] { api_->requestUnFinishedOrderWithToken(std::nullopt); });
    EXPECT_EQ(lastRequest("p_todoorder").param("token"), token_);

    server_.setErrno("p_todoorder", 101, "登录已失效");
    const ApiCallback refused = one([&] { api_->requestUnFinishedOrderWithToken(stale); });
    ASSERT_NE(refused.model, nullptr);
    EXPECT_EQ(refused.as<TKUnFinishOrderModel>()->errorCode(), 101);

    // Flushed first so today's log file holds the refusal's records before it is read.
    OVLoger::GetInstance()->flushLogs();
    const auto path = OVLoger::GetInstance()->getFileNameByAddingDays(0);
    ASSERT_TRUE(path);
    const std::string log = plat::file::readText(*path).value_or("");
    // The log must hold the error line and the request URL, yet neither the stale token nor the
    // stored one may appear anywhere in it.
    EXPECT_NE(log.find("ERROR token is nil"), std::string::npos);
    EXPECT_NE(log.find("p_todoorder?"), std::string::npos);  // the URL record
    EXPECT_EQ(log.find(stale), std::string::npos);
    EXPECT_EQ(log.find(token_), std::string::npos);
}

// ---- The dev server's world ----

TEST_F(TKApiAccessOrderingTest, OrderLifeFromTakingToRating) {
    // Taken at the second poll and arrived three polls later, starting 1000 metres away.
    setWorld([](World& world) {
        world.takeAtPoll = 2;
        world.arriveAfterPolls = 3;
        world.approachMetres = 1000;
    });
    auto nearby = one([&] { api_->getNearByDriversByLat(39.9f, 116.4f); }).as<TKNearByDriversModel>();
    ASSERT_TRUE(nearby);
    EXPECT_EQ(nearby->list().size(), 6u);
    // The reply echoes the queried point.
    EXPECT_FLOAT_EQ(nearby->lat(), 39.9f);  // the point asked about

    const std::string oid = order();
    // This first poll is poll 1, before the taking: status 0 with six drivers counted and no
    // driver attached.
    auto waiting = poll(oid);
    ASSERT_TRUE(waiting);
    EXPECT_EQ(waiting->status(), 0);
    EXPECT_EQ(waiting->driverNum(), 6);
    EXPECT_FALSE(waiting->driver());

    // Taken at the second poll, then the taxi comes closer on every poll and arrives.
    std::vector<int> statuses;
    std::vector<std::string> distances, minutes;
    std::shared_ptr<TKOrderStatusModel> last;
    // Polls 2 to 5: taken at poll 2, arrived at poll 5 (2 + 3), so the statuses are 1, 1, 1, 2.
    for (int i = 0; i < 4; ++i) {
        last = poll(oid);
        ASSERT_TRUE(last && last->pos() && last->driver());
        EXPECT_EQ(last->driverNum(), 6);
        statuses.push_back(last->status());
        distances.push_back(last->pos()->distance().value_or(""));
        minutes.push_back(last->pos()->time().value_or(""));
        EXPECT_EQ(last->driver()->did(), "D1001");
    }
    EXPECT_EQ(statuses, (std::vector<int>{1, 1, 1, 2}));
    // Distances are kilometre strings: 1000 m gives "1.0", then closer on each poll.
    EXPECT_EQ(distances, (std::vector<std::string>{"1.0", "0.7", "0.3", "0.1"}));
    EXPECT_EQ(minutes, (std::vector<std::string>{"2.000000", "1.000000", "1.000000", "1.000000"}));
    EXPECT_EQ(last->pos()->realDistanceEnabled(), 1);

    auto travel = one([&] {
                      // Asks the outside navtime service for the trip from here to the driver's
                      // last WGS-84 position.
                      api_->getTencentNavTimeByStart(kHere, {last->pos()->lat_wgs84(), last->pos()->lng_wgs84()});
                  }).as<TKOrderStatusPosModel>();
    ASSERT_TRUE(travel);
    EXPECT_TRUE(travel->time());

    EXPECT_TRUE(one([&] { api_->setOnCarForOid(oid); }).as<TKRequestModel>()->isValid());
    auto aboard = poll(oid);
    ASSERT_TRUE(aboard && aboard->couponModel());
    // After boarding the status is 3, there is no driver position, and an unpaid coupon is
    // attached.
    EXPECT_EQ(aboard->status(), 3);
    EXPECT_FALSE(aboard->pos());
    EXPECT_FALSE(aboard->couponModel()->is_pay());

    auto pay = one([&] { api_->genPayParamsWithOid(oid, "2350", "500", aboard->couponModel()->coupon_id()); })
                   .as<TKPayModel>();
    ASSERT_TRUE(pay && pay->isValid());
    EXPECT_TRUE(pay->prepayid());
    EXPECT_EQ(one([&] { api_->getPayResultWithOid(oid, false); }).as<TKPayResultModel>()->trade_stat(), 0);
    // The paid result's cost is the 2350 total minus the 500 discount, 1850.
    auto paid = one([&] { api_->getPayResultWithOid(oid, true); }).as<TKPayResultModel>();
    EXPECT_EQ(paid->trade_stat(), 1);
    EXPECT_EQ(paid->cost(), 1850);
    // Asking for pay parameters again after the payment is refused with 1011.
    EXPECT_EQ(one([&] { api_->genPayParamsWithOid(oid, "2350", "0", std::nullopt); }).as<TKPayModel>()->errorCode(),
              1011);

    EXPECT_TRUE(one([&] { api_->commentByToken(token_, oid, 5, "准时"); }).as<TKRequestModel>()->isValid());
    // A second rating of the same order is refused with 1006.
    EXPECT_EQ(one([&] { api_->commentByToken(token_, oid, 4, "again"); }).as<TKRequestModel>()->errorCode(), 1006);

    auto history = one([&] { api_->getHistoryByToken(token_, 0); }).as<TKHistoryListModel>();
    ASSERT_TRUE(history && history->list().size() == 1u);
    const auto& done = history->list().front();
    EXPECT_EQ(done->oid(), oid);
    EXPECT_EQ(done->isCmt(), 1);
    EXPECT_EQ(done->cmtContent(), "准时");
    ASSERT_TRUE(done->couponModel() && done->driver());
    EXPECT_TRUE(done->couponModel()->is_pay());
    // Page 1 is empty with a single finished order, and no unfinished orders remain.
    EXPECT_EQ(one([&] { api_->getHistoryByToken(token_, 1); }).as<TKHistoryListModel>()->list().size(), 0u);
    EXPECT_EQ(one([&] { api_->requestUnFinishedOrderWithToken(token_); }).as<TKUnFinishOrderModel>()->todo(), 0);

    auto page = one([&] { api_->getDriverDetailWithID("D1001", 0); }).as<TKDriverDetailModel>();
    ASSERT_TRUE(page && !page->list().empty());
    EXPECT_EQ(page->list().front()->comment_txt(), "准时");
    // The driver's page shows the rating text and the passenger's phone with its middle digits
    // masked.
    EXPECT_EQ(page->list().front()->passenger_phone(), "138****8000");
}

// Acting on a taken order is refused with 1002, and on a boarded order with 1003; ending a taken
// order before boarding still works.
TEST_F(TKApiAccessOrderingTest, WorldRefusesWhatComesAfterTheTakingOrTheBoarding) {
    // Taken at the first poll, so a single poll suffices to reach status 1.
    setWorld([](World& world) { world.takeAtPoll = 1; });
    const std::string taken = order();
    poll(taken);
    // A raise after the taking carries the driver who took the order.
    auto tip = one([&] { api_->changeTip(5, taken); }).as<TKOrderStatusModel>();
    ASSERT_TRUE(tip);
    EXPECT_EQ(tip->errorCode(), 1002);
    ASSERT_TRUE(tip->driver());
    EXPECT_EQ(tip->status(), 1);
    EXPECT_EQ(one([&] { api_->reCallByToken(token_, taken, 5); }).as<TKRequestModel>()->errorCode(), 1002);

    // A cancel after the taking is refused with the driver too; ending the order works up to
    // the boarding.
    auto cancelled = one([&] { api_->cancelOrderByToken(token_, taken, 1); }).as<TKOrderStatusModel>();
    ASSERT_TRUE(cancelled);
    EXPECT_EQ(cancelled->errorCode(), 1002);
    ASSERT_TRUE(cancelled->driver());
    EXPECT_EQ(cancelled->status(), 1);
    // Ending it with type 32 after the taking succeeds, and the next poll reports status 4.
    EXPECT_TRUE(one([&] { api_->terminateOrderByToken(token_, taken, 32, "x"); }).as<TKRequestModel>()->isValid());
    EXPECT_EQ(poll(taken)->status(), 4);

    const std::string boarded = order();
    poll(boarded);
    one([&] { api_->setOnCarForOid(boarded); });
    // The boarded order refuses both the cancel and the ending with 1003.
    EXPECT_EQ(one([&] { api_->cancelOrderByToken(token_, boarded, 1); }).as<TKOrderStatusModel>()->errorCode(), 1003);
    EXPECT_EQ(one([&] { api_->terminateOrderByToken(token_, boarded, 30, "x"); }).as<TKRequestModel>()->errorCode(),
              1003);
}

// How a ride ended before the boarding decides the passenger's no-shows in the history: a
// cancel after the taking and "已不需要用车" count, the driver's fault or an agreement do not,
// nor does an order nobody took. A long remark (4,096 bytes, over 12 KiB once escaped) arrives.
TEST_F(TKApiAccessOrderingTest, EarlyEndsCountAsNoShowsAsTheirReasonsSay) {
    setWorld([](World& world) {
        world.takeAtPoll = 1;
        // Lets a cancel after the taking go through, so it can be counted.
        world.refuseCancelAfterTaking = false;
    });
    std::string longRemark;
    while (longRemark.size() + 3 <= 4096) longRemark += "等";
    longRemark.append(4096 - longRemark.size(), 'x');
    ASSERT_EQ(longRemark.size(), 4096u);

    struct Case {
        const char* what;
        std::function<void(const std::string& oid)> end;
        bool taken;
        // The expected count is cumulative, since every case runs as the same passenger in order.
        int noShows;  // counted so far
    } cases[] = {
        {"the driver did not come, a long remark",
         [&](const std::string& oid) {
             auto reply = one([&] { api_->terminateOrderByToken(token_, oid, 31, longRemark); }).as<TKRequestModel>();
             // On failure the model's description is printed, to show why the long remark was
             // refused.
             ASSERT_TRUE(reply && reply->isValid()) << (reply ? reply->description() : "no reply");
             // The server must decode the remark back byte for byte, with no truncation.
             EXPECT_EQ(server_.requests("p_terminateorder").back().param("pcomplaint"), longRemark);
         },
         true, 0},
        {"agreed with the driver",
         [&](const std::string& oid) { one([&] { api_->terminateOrderByToken(token_, oid, 30, ""); }); }, true, 0},
        {"the driver asked for more",
         [&](const std::string& oid) { one([&] { api_->terminateOrderByToken(token_, oid, 33, ""); }); }, true, 0},
        {"no longer needed",
         [&](const std::string& oid) { one([&] { api_->terminateOrderByToken(token_, oid, 32, ""); }); }, true, 1},
        {"cancelled after the taking",
         [&](const std::string& oid) { one([&] { api_->cancelOrderByToken(token_, oid, 1); }); }, true, 2},
        {"cancelled before anyone took it",
         [&](const std::string& oid) { one([&] { api_->cancelOrderByToken(token_, oid, 1); }); }, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string oid = order();
        // Polling once reaches the taking (takeAtPoll 1); the last case skips it so its order is
        // cancelled untaken.
        if (c.taken) {
            EXPECT_EQ(poll(oid)->status(), 1);
        }
        c.end(oid);
        auto history = one([&] { api_->getHistoryByToken(token_, 0); }).as<TKHistoryListModel>();
        ASSERT_TRUE(history);
        ASSERT_FALSE(history->list().empty());
        // The newest order heads the history, and its no-show count comes back as a decimal
        // string.
        EXPECT_EQ(history->list().front()->oid(), std::optional<std::string>(oid));
        EXPECT_EQ(history->cntBadorder(), std::optional<std::string>(std::to_string(c.noShows)));
    }
}

// With takeAtPoll 0 no taking happens; the second poll reports a timeout, and a recall resets the
// poll count.
TEST_F(TKApiAccessOrderingTest, UntakenOrderTimesOutAndResendCountsAgain) {
    setWorld([](World& world) {
        world.takeAtPoll = 0;
        world.timeoutAtPoll = 2;
    });
    const std::string oid = order();
    EXPECT_EQ(poll(oid)->timeout(), 0);
    EXPECT_EQ(poll(oid)->timeout(), 1);
    EXPECT_TRUE(one([&] { api_->reCallByToken(token_, oid, 10); }).as<TKRequestModel>()->isValid());
    // After the recall this is poll 1 again, so no timeout yet.
    EXPECT_EQ(poll(oid)->timeout(), 0);
    setWorld([](World& world) { world.takeAtPoll = 2; });
    // With takeAtPoll now 2, this is the second poll since the recall and the order is taken.
    EXPECT_EQ(poll(oid)->status(), 1);
}

// "明天 8:30:00" resolves to the day after the apptime date at 08:30:00; "下周 8:30:00" is refused
// with 1007.
TEST_F(TKApiAccessOrderingTest, ReservationDepartureWordsCountFromApptimeAndWaitInTheHistory) {
    auto reserve = [&](const char* time) {
        return one([&] {
                   api_->simplePreOrderLat(39.9f, 116.4f, "北京站", "东城区", std::nullopt, 0, "国贸", "朝阳区",
                                           std::nullopt, 0, 1, time, 5, kHere, {39.91, 116.46}, std::nullopt, 0);
               })
            .as<TKOrderModel>();
    };
    auto reserved = reserve("明天 8:30:00");
    ASSERT_TRUE(reserved && reserved->isValid());
    EXPECT_EQ(reserve("下周 8:30:00")->errorCode(), 1007);

    const std::string apptime = *lastRequest("p_preorder").param("apptime");
    plat::LocalTime noon{};
    // Only the date part of apptime is read; noon is used so that adding 86400 seconds lands on
    // the next calendar day even when that day is not exactly 24 hours long.
    ASSERT_EQ(std::sscanf(apptime.c_str(), "%d-%d-%d", &noon.year, &noon.month, &noon.day), 3);
    noon.hour = 12;
    plat::Date today;
    ASSERT_TRUE(plat::Clock::fromLocal(noon, today));
    const plat::LocalTime next = plat::Clock::local(today.addingSeconds(86400));
    char expected[32];
    std::snprintf(expected, sizeof expected, "%04d-%02d-%02d 08:30:00", next.year, next.month, next.day);

    auto history = one([&] { api_->getHistoryByToken(token_, 0); }).as<TKHistoryListModel>();
    ASSERT_TRUE(history && history->waitingList().size() == 1u);
    EXPECT_EQ(history->waitingList().front()->time(), std::string(expected));
    // A reservation waits in the history's waiting list with wait status 5, type 22, and counts as
    // one unfinished order.
    EXPECT_EQ(history->waitingList().front()->waitstatus(), 5);
    EXPECT_EQ(history->waitingList().front()->type(), 22);
    EXPECT_EQ(one([&] { api_->requestUnFinishedOrderWithToken(token_); }).as<TKUnFinishOrderModel>()->countTodo(), 1);
}

// After a 101 refusal the client drops the stored passenger token, here already replaced by one
// the server does not know.
TEST_F(TKApiAccessOrderingTest, UnknownTokenIsRefusedWith101AndLogsThePassengerOut) {
    const std::string oid = order();
    // Only the stored token is replaced; the call below still passes the valid `token_`, so the
    // refusal relies on the stored one.
    TKGlobalSetting::sharedInstance()->savePassengerToken(std::string("not-a-token-of-this-server"));
    auto refused = one([&] { api_->cancelOrderByToken(token_, oid, 1); }).as<TKOrderStatusModel>();
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->errorCode(), 101);
    EXPECT_FALSE(TKGlobalSetting::sharedInstance()->getPassengerToken());
}

TEST_F(TKApiAccessOrderingTest, OutsideServicesAnswerAndCanBeScripted) {
    // About 1.4 km apart on the map: the road is taken a third longer, at 500 m a minute.
    auto travel = one([&] { api_->getTencentNavTimeByStart(kHere, {39.91, 116.41}); }).as<TKOrderStatusPosModel>();
    ASSERT_TRUE(travel);
    EXPECT_EQ(travel->distance(), "1.8");
    EXPECT_EQ(travel->time(), "4");

    auto place = one([&] { api_->getTencentLoc({39.9055, 116.3976}); }).as<TKTecentLocationListModel>();
    ASSERT_TRUE(place);
    EXPECT_EQ(place->name(), "天安门广场");
    EXPECT_EQ(place->city(), "北京市");
    // A point the location service has no place for answers with "未知" and no city.
    auto nowhere = one([&] { api_->getTencentLoc({30.57, 104.06}); }).as<TKTecentLocationListModel>();
    ASSERT_TRUE(nowhere);
    EXPECT_EQ(nowhere->name(), "未知");
    EXPECT_FALSE(nowhere->city());

    // An unreadable navtime reply and a 500 from the location service both give the callback with
    // no model.
    server_.setRawBody("navtime", "busy");
    EXPECT_EQ(one([&] { api_->getTencentNavTimeByStart(kHere, {39.91, 116.41}); }).model, nullptr);
    server_.setStatus("loc", 500, "");
    EXPECT_EQ(one([&] { api_->getTencentLoc(kHere); }).model, nullptr);
    // Three location requests reached the server: two answered places and the one refused with
    // 500.
    EXPECT_EQ(server_.requests("loc").size(), 3u);
}

}  // namespace
