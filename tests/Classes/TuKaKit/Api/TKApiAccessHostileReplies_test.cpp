// Hostile replies to the account, ordering, history and sharing operations: wrong types, huge
// and negative numbers, missing fields, thousands of items, bodies too deep or too large.
// Every request reports exactly once, on the main thread, and nothing crashes.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Classes/Model/Base/TKRequestModel.h"
#include "Classes/Model/RequestModel/TKHistoryListModel.h"
#include "Classes/Model/RequestModel/TKLotteryShareModel.h"
#include "Classes/Model/RequestModel/TKOrderModel.h"
#include "Classes/Model/RequestModel/TKOrderStatusModel.h"
#include "Classes/Model/RequestModel/TKPassengerUserModel.h"
#include "Classes/Model/RequestModel/TKSnsContentModel.h"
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

struct Report {
    std::string what;
    bool onMain = false;
    bool hasModel = false;
    bool tooLarge = false;
    std::size_t items = 0;  // the history's orders
    int code = 0;           // the model's
};

class Recorder : public TKApiAccessDelegate {
public:
    std::vector<Report> reports;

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
        if (m) reports.back().items = m->list().size() + m->waitingList().size();
    }
    void tkApiAccessLotteryShareModel(TKApiAccess&, Ptr<TKLotteryShareModel> m) override { add("lottery", m); }
    void tkApiAccessSnsContentModel(TKApiAccess&, Ptr<TKSnsContentModel> m) override { add("sns", m); }
    bool answersSnsContentModel() const override { return true; }

private:
    static bool onMain() { return plat::RunLoop::main().isMainThread(); }
    template <typename M>
    void add(const std::string& what, const std::shared_ptr<M>& m) {
        if (m) (void)m->description();
        reports.push_back({what, onMain(), m != nullptr, false, 0, m ? m->errorCode() : 0});
    }
};

struct Operation {
    const char* method;
    const char* report;  // the callback a reply reaches
    std::function<void(TKApiAccess&)> call;
    bool refusedAsFailure = false;  // a reply with a code other than 0 is told as a failure
};

const std::vector<Operation>& operations() {
    static const std::vector<Operation> ops = {
        {"p_getsmscode", "sms", [](TKApiAccess& a) { a.getSmsCodeByPhone(std::string("13800138000")); }},
        {"p_login", "login", [](TKApiAccess& a) { a.loginByPhone(std::string("13800138000"), std::string("1234")); }},
        {"p_preorder", "preorder",
         [](TKApiAccess& a) {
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
    };
    return ops;
}

// Every field the replies of these operations are read by, given the value made for it.
json everyField(const std::function<json(const std::string&)>& value) {
    json out = json::object();
    for (const char* key : {"errno", "errmsg", "token", "phone", "oid", "status", "timeout", "driver_num", "pos",
                            "order_done", "order_waiting", "cnt_order", "cnt_badorder", "activityid", "content",
                            "title", "pic", "weixin_pic", "url", "detail", "icon_name", "icon_type", "pic_url",
                            "redirect", "activity_title", "tip", "price", "time", "data"})
        out[key] = value(key);
    return out;
}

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

struct Body {
    const char* what;
    std::function<void(DevServer&, const std::string& method)> script;
    bool replies;  // false: the request fails (the reply cannot be read as one)
};

const std::vector<Body>& bodies() {
    static const std::vector<Body> list = {
        {"wrong types",
         [](DevServer& s, const std::string& m) {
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
                            if (key == "errno") return 0;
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

class TKApiAccessHostileRepliesTest : public tuka::test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        ASSERT_GT(server_.start(0), 0);
        plat::Settings::update([&](plat::Settings& s) {
            s.apiBase = server_.apiBase();
            s.payBase = server_.payBase();
        });
        delegate_ = std::make_shared<Recorder>();
        api_ = std::make_shared<TKApiAccess>(delegate_);
    }
    void TearDown() override {
        server_.stop();
        plat::HttpClient::shared().waitUntilIdle();
        plat::RunLoop::main().runUntilIdle();
        PlatformTest::TearDown();
    }
    // The replies come from real threads: the virtual clock moves no faster than real time.
    void awaitReports(std::size_t n) {
        auto& loop = plat::RunLoop::main();
        loop.backgroundWorkStarted();
        loop.runUntil([&] { return delegate_->reports.size() >= n; }, 20);
        loop.backgroundWorkFinished();
        plat::HttpClient::shared().waitUntilIdle();
        loop.runUntilIdle();
    }

    DevServer server_;
    std::shared_ptr<Recorder> delegate_;
    std::shared_ptr<TKApiAccess> api_;
};

TEST_F(TKApiAccessHostileRepliesTest, EveryOperationReportsOnceWhateverTheReply) {
    for (const auto& body : bodies()) {
        for (const auto& op : operations()) {
            SCOPED_TRACE(std::string(op.method) + ": " + body.what);
            server_.clearScript(op.method);
            body.script(server_, op.method);
            delegate_->reports.clear();
            op.call(*api_);
            awaitReports(1);
            const auto& reports = delegate_->reports;
            ASSERT_EQ(reports.size(), 1u);
            EXPECT_TRUE(reports[0].onMain);
            if (body.replies && !(op.refusedAsFailure && reports[0].what == "fail")) {
                EXPECT_EQ(reports[0].what, op.report);
            } else if (reports[0].what == "fail") {
                EXPECT_EQ(reports[0].tooLarge, std::string(body.what) == "10 MB");
            } else if (reports[0].hasModel) {
                EXPECT_NE(reports[0].code, 0);  // an unreadable body is never a success
            }
            server_.clearScript(op.method);
        }
    }
}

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
