// Hostile replies to the operations of the API (the account, ordering, trips, addresses and
// places, drivers, history, sharing, feedback): wrong types, huge and negative numbers, missing
// fields, thousands of items, bodies too deep or too large.
// Every request reports exactly once, on the main thread, and nothing crashes.
#include <cctype>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Classes/Model/Base/TKRequestModel.h"
#include "Classes/Model/RequestModel/TKActivityInfoModel.h"
#include "Classes/Model/RequestModel/TKAddrRecommendListModel.h"
#include "Classes/Model/RequestModel/TKAddressListModel.h"
#include "Classes/Model/RequestModel/TKCityListModel.h"
#include "Classes/Model/RequestModel/TKGetNewCodeModel.h"
#include "Classes/Model/RequestModel/TKGuideTipsModel.h"
#include "Classes/Model/RequestModel/TKHistoryListModel.h"
#include "Classes/Model/RequestModel/TKLotteryShareModel.h"
#include "Classes/Model/RequestModel/TKNearByDriversModel.h"
#include "Classes/Model/RequestModel/TKOrderModel.h"
#include "Classes/Model/RequestModel/TKOrderStatusModel.h"
#include "Classes/Model/RequestModel/TKPassengerUserModel.h"
#include "Classes/Model/RequestModel/TKReverseGeoCodingModel.h"
#include "Classes/Model/RequestModel/TKSnsContentModel.h"
#include "Classes/Model/RequestModel/TKUnFinishOrderModel.h"
#include "Classes/TuKaKit/Api/TKApiAccess.h"
#include "DevServer.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/net/HttpClient.h"
#include "support/PlatformTest.h"

// Named, not unnamed: the folder's tests share one unit.
namespace hostile_replies {

using tuka::dev::DevServer;
using json = nlohmann::json;

// One delegate callback as the recorder saw it. The test reads only what, onMain, hasModel,
// tooLarge and code; items is read only by ThousandsOfOrdersAreReadInFull.
struct Report {
    std::string what;
    bool onMain = false;
    bool hasModel = false;
    bool tooLarge = false;
    std::size_t items = 0;  // the history's orders
    int code = 0;           // the model's
};

// Turns every callback that a row of operations() can reach into one Report, named as in that
// row's report column. The test can then count how many times a request answered and check which
// callback fired. Every failure is recorded as "fail" whatever its type argument.
class Recorder : public TKApiAccessDelegate {
public:
    std::vector<Report> reports;

    // tooLarge is true only when an HttpError is present and has replyTooLarge set; a failure
    // without an error object records false.
    void tkApiAccessFailWithErrorWithType(TKApiAccess&, const std::optional<plat::HttpError>& error, int) override {
        reports.push_back({"fail", onMain(), false, error && error->replyTooLarge, 0, 0});
    }
    void tkApiAccessGetSmsCodeModel(TKApiAccess&, Ptr<TKRequestModel> m) override { add("sms", m); }
    void tkApiAccessLoginModel(TKApiAccess&, Ptr<TKPassengerUserModel> m) override { add("login", m); }
    void tkApiAccessPreOrderModel(TKApiAccess&, Ptr<TKOrderModel> m) override { add("preorder", m); }
    void tkApiAccessPreOrderWaitModel(TKApiAccess&, Ptr<TKRequestModel> m) override { add("wait", m); }
    void tkApiAccessCancelOrderModel(TKApiAccess&, Ptr<TKOrderStatusModel> m) override { add("cancel", m); }
    void tkApiAccessCommentModel(TKApiAccess&, Ptr<TKRequestModel> m) override { add("comment", m); }
    void tkApiAccessHistoryModel(TKApiAccess&, Ptr<TKHistoryListModel> m) override {
        add("history", m);
        // A history model also records how many orders it holds, done plus waiting. For the big
        // reply of ThousandsOfOrdersAreReadInFull that is 5000 + 3000 = 8000.
        if (m) reports.back().items = m->list().size() + m->waitingList().size();
    }
    void tkApiAccessLotteryShareModel(TKApiAccess&, Ptr<TKLotteryShareModel> m) override { add("lottery", m); }
    void tkApiAccessSnsContentModel(TKApiAccess&, Ptr<TKSnsContentModel> m) override { add("sns", m); }
    void tkApiAccessRegisterModel(TKApiAccess&, Ptr<TKPassengerUserModel> m) override { add("register", m); }
    void tkApiAccessNewCodeModel(TKApiAccess&, Ptr<TKGetNewCodeModel> m) override { add("newcode", m); }
    void tkApiAccessReCallModel(TKApiAccess&, Ptr<TKRequestModel> m) override { add("recall", m); }
    void tkApiAccessChangeTipModel(TKApiAccess&, Ptr<TKOrderStatusModel> m) override { add("tip", m); }
    void tkApiAccessSetOnCarModel(TKApiAccess&, Ptr<TKRequestModel> m) override { add("oncar", m); }
    void tkApiAccessTerminateOrderModel(TKApiAccess&, Ptr<TKRequestModel> m) override { add("terminate", m); }
    void tkApiAccessComplaintModel(TKApiAccess&, Ptr<TKRequestModel> m) override { add("complaint", m); }
    void tkApiAccessUnFinishOrder(TKApiAccess&, Ptr<TKUnFinishOrderModel> m) override { add("todo", m); }
    void tkApiAccessGetNearByDriversModel(TKApiAccess&, Ptr<TKNearByDriversModel> m) override { add("nearby", m); }
    void tkApiAccessGetDriversModel(TKApiAccess&, Ptr<TKNearByDriversModel> m) override { add("drivers", m); }
    void tkApiAccessGetAddrListModel(TKApiAccess&, Ptr<TKAddressListModel> m) override { add("addrlist", m); }
    void tkApiAccessRemoveAddrModel(TKApiAccess&, Ptr<TKRequestModel> m) override { add("removeaddr", m); }
    void tkApiAccessAddrRecommend(TKApiAccess&, Ptr<TKAddrRecommendListModel> m) override { add("addrrecommend", m); }
    void tkApiAccessReverseGeoCodingModel(TKApiAccess&, Ptr<TKReverseGeoCodingModel> m) override { add("reverse", m); }
    void tkApiAccessCityList(TKApiAccess&, Ptr<TKCityListModel> m) override { add("cities", m); }
    void tkApiAccessGuideTipsArray(TKApiAccess&, Ptr<TKGuideTipsModel> m) override { add("tips", m); }
    void tkApiAccessActivityInfoModel(TKApiAccess&, Ptr<TKActivityInfoModel> m) override { add("activity", m); }
    void tkApiAccessRecommendModel(TKApiAccess&, Ptr<TKRequestModel> m) override { add("recommend", m); }
    void tkApiAccessSmsRecommendModel(TKApiAccess&, Ptr<TKRequestModel> m) override { add("smsrecommend", m); }
    void tkApiAccessFeekBack(TKApiAccess&, Ptr<TKRequestModel> m) override { add("feedback", m); }
    bool answersSnsContentModel() const override { return true; }

private:
    // Sampled at the moment the callback runs, which is what lets the test require that every
    // report arrives on the main thread.
    static bool onMain() { return plat::RunLoop::main().isMainThread(); }
    template <typename M>
    void add(const std::string& what, const std::shared_ptr<M>& m) {
        // description() is called so that building the model's text also runs over whatever the
        // hostile reply put into it. The result is thrown away, so a problem there shows only as a
        // crash.
        if (m) (void)m->description();
        // A null model records hasModel false and code 0. The tooLarge and items fields stay at
        // their defaults for every callback that is not a failure.
        reports.push_back({what, onMain(), m != nullptr, false, 0, m ? m->errorCode() : 0});
    }
};

// One row of the table. method is the dev server operation the request reaches, and the script and
// clearScript calls are keyed by it. call issues the request with fixed arguments.
struct Operation {
    const char* method;
    const char* report;  // the callback a reply reaches
    std::function<void(TKApiAccess&)> call;
    // Only p_snsconfig sets this. For it the test also accepts a "fail" report when the body is
    // readable.
    bool refusedAsFailure = false;  // a reply with a code other than 0 is told as a failure
};

// A function-local static, so the test, the Range in INSTANTIATE_TEST_SUITE_P and its name
// generator all index the same vector. GetParam() is a position in it.
const std::vector<Operation>& operations() {
    static const std::vector<Operation> ops = {
        {"p_getsmscode", "sms", [](TKApiAccess& a) { a.getSmsCodeByPhone(std::string("13800138000")); }},
        {"p_login", "login", [](TKApiAccess& a) { a.loginByPhone(std::string("13800138000"), std::string("1234")); }},
        {"p_preorder", "preorder",
         [](TKApiAccess& a) {
             // The test checks only which callback answers, so these are fixed placeholder
             // arguments.
             a.preOrderByToken(std::string("t"), 1, 2, 39.9f, 116.4f, std::nullopt, std::string("甲"), std::string("甲地"),
                               std::nullopt, 1, std::string("乙"), std::string("乙地"), std::nullopt, 1, 1,
                               std::string("2026-12-14 08:00:00"), 0, std::string("c"), {39.9, 116.4},
                               {39.95, 116.45}, std::nullopt, 0);
         }},
        {"p_wait", "wait", [](TKApiAccess& a) { a.preOrderWait(std::string("42"), 5); }},
        {"p_cancelorder", "cancel", [](TKApiAccess& a) { a.cancelOrderByToken(std::string("t"), std::string("42"), 1); }},
        {"p_comment", "comment",
         [](TKApiAccess& a) { a.commentByToken(std::string("t"), std::string("42"), 5, std::string("好")); }},
        {"p_history", "history", [](TKApiAccess& a) { a.getHistoryByToken(std::string("t"), 0); }},
        {"p_lotteryshare", "lottery", [](TKApiAccess& a) { a.getLotteryShareContent(std::string("1")); }},
        {"p_snsconfig", "sns", [](TKApiAccess& a) { a.getSnsConfig(); }, true},
        {"p_register", "register",
         [](TKApiAccess& a) { a.registerByPhone(std::string("13800138000"), std::string("1234")); }},
        {"p_getnewcode", "newcode", [](TKApiAccess& a) { a.getNewCode(); }},
        {"p_recall", "recall", [](TKApiAccess& a) { a.reCallByToken(std::string("t"), std::string("42"), 5); }},
        {"p_changetip", "tip", [](TKApiAccess& a) { a.changeTip(5, std::string("42")); }},
        {"p_setoncar", "oncar", [](TKApiAccess& a) { a.setOnCarForOid(std::string("42")); }},
        {"p_terminateorder", "terminate",
         [](TKApiAccess& a) { a.terminateOrderByToken(std::string("t"), std::string("42"), 1, std::string("改")); }},
        {"p_complaint", "complaint",
         [](TKApiAccess& a) { a.complaintByToken(std::string("t"), std::string("42"), 1, std::string("慢")); }},
        {"p_todoorder", "todo", [](TKApiAccess& a) { a.requestUnFinishedOrderWithToken(std::string("t")); }},
        {"p_nearbydrivers", "nearby", [](TKApiAccess& a) { a.getNearByDriversByLat(39.9f, 116.4f); }},
        {"p_getdrivers", "drivers", [](TKApiAccess& a) { a.getDriversByLat1(39.9f, 116.4f, 39.95f, 116.45f, 1); }},
        {"p_getaddrlist", "addrlist", [](TKApiAccess& a) { a.getAddrListByToken(std::string("t")); }},
        {"p_removeaddr", "removeaddr", [](TKApiAccess& a) { a.removeAddressByToken(std::string("t"), std::string("家")); }},
        {"p_addrrecommend", "addrrecommend",
         [](TKApiAccess& a) { a.getAddrRecommendByArea(1, 1, std::string("甲"), std::string("乙"), std::string("")); }},
        {"p_reversegeocoding", "reverse", [](TKApiAccess& a) { a.getReverseGeoCodingByLat(39.9f, 116.4f); }},
        {"getcitylist", "cities", [](TKApiAccess& a) { a.loadCityList(); }},
        {"op_tips", "tips", [](TKApiAccess& a) { a.getGuideTips(); }},
        {"p_activityinfo", "activity", [](TKApiAccess& a) { a.getActivityInfo(); }},
        {"p_recommend", "recommend", [](TKApiAccess& a) { a.recommendByToken(std::string("t"), std::string("13900139000")); }},
        {"p_smsrecommend", "smsrecommend",
         [](TKApiAccess& a) { a.smsRecommendFriendList({"13900139000"}, {"乙"}); }},
        {"p_feedback", "feedback", [](TKApiAccess& a) { a.feedBackWithContent(std::string("好"), std::string("1")); }},
    };
    return ops;
}

// The dev server's operations whose replies the table above does not drive yet. A new operation
// goes into operations(), not here: the test below fails until every operation is in one of them.
const std::set<std::string>& notDrivenYet() {
    // NamesEveryOperationOfTheDevServerOnce checks this set in two ways. Each name must be an
    // operation the dev server lists, and no name may also be driven by operations().
    static const std::set<std::string> names = {
        "chatapp/paid", "device_token_collect", "geocoder", "loc", "navtime", "p_activate", "p_appupdate",
        "p_editaddr", "p_getconfig", "p_getdriverinfo", "p_getdriverphoto", "p_getnotice", "p_getorderstatus",
        "p_gettracelog", "p_neworder", "p_noticeaddress", "p_placesearch", "p_placesuggestion", "p_sharesucc",
        "sms", "uploadlog", "wxPay/genPayParams", "wxPay/getpayresult",
    };
    return names;
}

// Every field the replies of these operations are read by, given the value made for it.
json everyField(const std::function<json(const std::string&)>& value) {
    // Calls value once for each listed key, errno included. The callback therefore also decides
    // whether the reply looks like a success, and one body can put a hostile value in every field
    // at once.
    json out = json::object();
    for (const char* key : {"errno", "errmsg", "token", "phone", "oid", "status", "timeout", "driver_num", "pos",
                            "order_done", "order_waiting", "cnt_order", "cnt_badorder", "activityid", "content",
                            "title", "pic", "weixin_pic", "url", "detail", "icon_name", "icon_type", "pic_url",
                            "redirect", "activity_title", "tip", "price", "time", "data"})
        out[key] = value(key);
    return out;
}

// Builds count orders with oids "0", "1", … and the same other fields; waiting orders also carry
// waitstatus 1. For example, manyOrders(2, true) gives oids "0" and "1", both with waitstatus 1.
json manyOrders(std::size_t count, bool waiting) {
    json list = json::array();
    for (std::size_t i = 0; i < count; ++i) {
        json order = {{"oid", std::to_string(i)}, {"from", "甲"}, {"to", "乙"}, {"time", "2030-01-01 08:00:00"},
                      {"price", "12.5"}, {"tip", "5"}, {"status", 3}};
        if (waiting) order["waitstatus"] = 1;
        list.push_back(order);
    }
    return list;
}

// One named hostile reply. script installs it on the dev server for the given method.
struct Body {
    const char* what;
    std::function<void(DevServer&, const std::string& method)> script;
    bool replies;  // false: the request fails (the reply cannot be read as one)
};

// Every row of operations() is given each of these bodies in turn, in this order.
const std::vector<Body>& bodies() {
    static const std::vector<Body> list = {
        {"wrong types",
         [](DevServer& s, const std::string& m) {
             // errno becomes a string. order_done, pos and detail, which are read as lists
             // elsewhere, become strings, and order_waiting becomes an object. Every other field
             // becomes an array holding a number and an empty object.
             s.setReply(m, everyField([](const std::string& key) -> json {
                            if (key == "errno") return "abc";
                            if (key == "order_done" || key == "pos" || key == "detail") return "x";
                            if (key == "order_waiting") return json::object({{"a", 1}});
                            return json::array({1, json::object()});
                        }));
         },
         true},
        {"huge and negative numbers",
         [](DevServer& s, const std::string& m) {
             s.setReply(m, everyField([](const std::string& key) -> json {
                            // errno 0 makes the reply look successful, so parsers go on to read
                            // the other fields.
                            if (key == "errno") return 0;
                            // -2147483649 is one below the smallest 32-bit int, and 1e308 is near
                            // the largest double. 18446744073709551615 is the largest unsigned
                            // 64-bit value, and -9223372036854775808 is the smallest signed one.
                            if (key == "status" || key == "driver_num") return -2147483649LL;
                            if (key == "timeout" || key == "tip") return 1e308;
                            if (key == "cnt_order") return json::parse("18446744073709551615");
                            return json::parse("-9223372036854775808");
                        }));
         },
         true},
        {"numbers as text, out of range",
         [](DevServer& s, const std::string& m) {
             s.setReply(m, everyField([](const std::string& key) -> json {
                            // errno becomes a 20-digit string beyond any 64-bit integer. Every
                            // other field becomes "-1e999", which overflows a double when
                            // converted.
                            if (key == "errno") return "99999999999999999999";
                            return "-1e999";
                        }));
         },
         true},
        {"no fields", [](DevServer& s, const std::string& m) { s.setReply(m, json::object()); }, true},
        {"an error and nothing else", [](DevServer& s, const std::string& m) { s.setReply(m, {{"errno", -7}}); }, true},
        {"an array", [](DevServer& s, const std::string& m) { s.setReply(m, json::array({1, "2", nullptr})); }, true},
        {"null", [](DevServer& s, const std::string& m) { s.setRawBody(m, "null"); }, true},
        {"thousands of orders and long texts",
         [](DevServer& s, const std::string& m) {
             // Every field first gets a 100000-character string. errno and the three list fields
             // are then replaced, so only these carry arrays: 8000 orders and 5000 positions.
             json reply = everyField([](const std::string&) -> json { return std::string(100000, 'x'); });
             reply["errno"] = 0;
             reply["order_done"] = manyOrders(5000, false);
             reply["order_waiting"] = manyOrders(3000, true);
             reply["pos"] = json::array();
             for (int i = 0; i < 5000; ++i) reply["pos"].push_back({{"lat", 39.9}, {"lng", 116.4}});
             s.setReply(m, reply);
         },
         true},
        {"nested past the depth bound",
         [](DevServer& s, const std::string& m) { s.setRawBody(m, std::string(100000, '[') + std::string(100000, ']')); },
         false},
        {"10 MB", [](DevServer& s, const std::string& m) { s.setLargeReply(m, 10u << 20, true); }, false},
    };
    return list;
}

// The dev server starts before the settings point at it. The recorder and TKApiAccess are made
// after that, so the API object is created with both the server and its delegate in place.
class TKApiAccessHostileRepliesTest : public tuka::test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        // start(0) must return a positive value. The ASSERT ends SetUp, and so the test, when the
        // server cannot start.
        ASSERT_GT(server_.start(0), 0);
        plat::Settings::update([&](plat::Settings& s) {
            s.apiBase = server_.apiBase();
            s.payBase = server_.payBase();
        });
        delegate_ = std::make_shared<Recorder>();
        // The API gets the recorder at construction, so the recorder must exist first.
        api_ = std::make_shared<TKApiAccess>(delegate_);
    }
    // The server stops first, so no new replies come. Pending HTTP work then finishes and the main
    // loop drains, so no late callback runs after the fixture is torn down.
    void TearDown() override {
        server_.stop();
        plat::HttpClient::shared().waitUntilIdle();
        plat::RunLoop::main().runUntilIdle();
        PlatformTest::TearDown();
    }
    // The replies come from real threads: the virtual clock moves no faster than real time.
    void awaitReports(std::size_t n) {
        auto& loop = plat::RunLoop::main();
        // Brackets the wait as background work, since the replies arrive from real threads rather
        // than from the run loop's own timers.
        loop.backgroundWorkStarted();
        // Stops when n reports have arrived or the bound of 20 runs out. A timeout returns with
        // fewer reports, and the size assertion that follows reports the failure.
        loop.runUntil([&] { return delegate_->reports.size() >= n; }, 20);
        loop.backgroundWorkFinished();
        plat::HttpClient::shared().waitUntilIdle();
        // Runs the client and the loop to idle after the nth report, so that a second report from
        // the same request also arrives and ASSERT_EQ(reports.size(), 1u) catches it.
        loop.runUntilIdle();
    }

    DevServer server_;
    std::shared_ptr<Recorder> delegate_;
    std::shared_ptr<TKApiAccess> api_;
};

// One test per operation of the table (named after it), each given every body.
class EveryOperation : public TKApiAccessHostileRepliesTest, public testing::WithParamInterface<std::size_t> {};

TEST_P(EveryOperation, ReportsOnceWhateverTheReply) {
    const Operation& op = operations()[GetParam()];
    for (const auto& body : bodies()) {
        SCOPED_TRACE(std::string(op.method) + ": " + body.what);
        // Clears any earlier body's script for this method before installing the next one.
        server_.clearScript(op.method);
        body.script(server_, op.method);
        // Cleared after the script and before the call, so only this request's reports are
        // counted.
        delegate_->reports.clear();
        op.call(*api_);
        awaitReports(1);
        const auto& reports = delegate_->reports;
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_TRUE(reports[0].onMain);
        // A readable body must reach the operation's own callback. The exception is a "fail" from
        // a refusedAsFailure row; for example, p_snsconfig failing on "no fields" drops to the
        // next branch, which needs tooLarge false. A failure must flag tooLarge exactly for the
        // "10 MB" body. A model built from an unreadable body must carry a nonzero code.
        if (body.replies && !(op.refusedAsFailure && reports[0].what == "fail")) {
            EXPECT_EQ(reports[0].what, op.report);
        } else if (reports[0].what == "fail") {
            EXPECT_EQ(reports[0].tooLarge, std::string(body.what) == "10 MB");
        } else if (reports[0].hasModel) {
            EXPECT_NE(reports[0].code, 0);  // an unreadable body is never a success
        }
        // Leaves the method unscripted once its last body has run.
        server_.clearScript(op.method);
    }
}

// One test per row. The name is the row's method with every character that is not alphanumeric
// turned into '_', so, for example, "wxPay/genPayParams" would become "wxPay_genPayParams".
INSTANTIATE_TEST_SUITE_P(TKApiAccessHostileReplies, EveryOperation, testing::Range<std::size_t>(0, operations().size()),
                         [](const testing::TestParamInfo<std::size_t>& info) {
                             std::string name = operations()[info.param].method;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

// The table is held to the dev server's operations: each is driven above or named as not driven
// yet, once, and neither names one the server does not have.
TEST(TKApiAccessHostileRepliesList, NamesEveryOperationOfTheDevServerOnce) {
    std::set<std::string> driven;
    // insert returns false in .second when the name is already in the set, which marks a row that
    // appears twice.
    for (const auto& op : operations()) EXPECT_TRUE(driven.insert(op.method).second) << op.method << " twice";
    // A fresh DevServer that is never started supplies the list. The ASSERT keeps an empty list
    // from passing every check below vacuously.
    const std::vector<std::string> served = DevServer().operationNames();
    ASSERT_FALSE(served.empty());
    // A sum of exactly 1 means the name is neither left out of both sets nor listed in both.
    for (const std::string& name : served)
        EXPECT_EQ(driven.count(name) + notDrivenYet().count(name), 1u)
            << name << ": add it to operations() (or, with a reason, to notDrivenYet())";
    const std::set<std::string> known(served.begin(), served.end());
    // std::as_const makes both pointers const std::set pointers, so they share one
    // initializer-list type.
    for (const std::set<std::string>* names : {&std::as_const(driven), &notDrivenYet()})
        for (const std::string& name : *names) EXPECT_EQ(known.count(name), 1u) << name << " is no operation of the dev server";
}

// Unlike the hostile "thousands of orders" body, which checks only which callback fires, this
// reply holds just errno 0 and the two lists. All 5000 + 3000 orders must reach the model.
TEST_F(TKApiAccessHostileRepliesTest, ThousandsOfOrdersAreReadInFull) {
    json reply = {{"errno", 0}, {"order_done", manyOrders(5000, false)}, {"order_waiting", manyOrders(3000, true)}};
    server_.setReply("p_history", reply);
    api_->getHistoryByToken(std::string("t"), 0);
    awaitReports(1);
    ASSERT_EQ(delegate_->reports.size(), 1u);
    EXPECT_TRUE(delegate_->reports[0].hasModel);
    EXPECT_EQ(delegate_->reports[0].items, 8000u);
}

}  // namespace hostile_replies
