/*
 * Tests drive TKApiAccess against a local DevServer whose replies are scripted per endpoint. They
 * check how each outcome reaches the delegate: which callback fires, on which thread, and whether
 * it carries a model. They also check the net-error notifications and the lines written to the
 * crash log. The fixture starts the server, points the API and pay bases at it, builds a Recorder
 * delegate and a client, and watches the net-error notifier. Replies come back on worker threads,
 * so tests pump the main run loop through waitFor, awaitEvents and settle before inspecting
 * anything. Free tests at the end cover request-type parsing, timeout parsing and the console
 * lines for an unreachable server.
 */
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>

#include <gtest/gtest.h>

#include "Classes/Model/Base/TKRequestModel.h"
#include "Classes/Model/RequestModel/TKConfigModel.h"
#include "Classes/Model/RequestModel/TKOrderModel.h"
#include "Classes/Model/RequestModel/TKPassengerUserModel.h"
#include "Classes/TuKaKit/Api/TKApiAccess.h"
#include "Classes/TuKaKit/Api/TKApiSettings.h"
#include "Classes/TuKaKit/CoreKit/TKFileUtil.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "DevServer.h"
#include "platform/foundation/File.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/HttpClient.h"
#include "support/PlatformTest.h"
#include "platform/foundation/Settings.h"

namespace {

using tuka::dev::DevServer;

// One recorded delegate callback; code stays 0 when there is no model, and only "fail" events fill
// type and error.
struct Event {
    std::string what;  // the callback
    // Whether the callback ran on the main run loop's thread, which delivery is expected to use.
    bool onMain = false;
    bool hasModel = false;
    int code = 0;  // the model's code
    // -1 marks callbacks that carry no request type; only the fail path sets a real one.
    int type = -1;
    std::optional<plat::HttpError> error;
};

// Records every delegate callback as an Event, in arrival order. events has no lock: the tests
// read it on the main thread, where callbacks are expected to land.
class Recorder : public TKApiAccessDelegate {
public:
    std::vector<Event> events;
    // Returned from the config callback; tests set true, false or nullopt to see whether
    // saveConfig follows.
    std::optional<bool> configAnswer = true;
    // The last raw reply handed to saveConfig; clearRecords resets it between cases.
    std::optional<plat::Value> savedConfig;

    void tkApiAccessFailWithErrorWithType(TKApiAccess&, const std::optional<plat::HttpError>& error,
                                          int type) override {
        events.push_back({"fail", onMain(), false, 0, type, error});
    }
    void tkApiAccessGetSmsCodeModel(TKApiAccess&, Ptr<TKRequestModel> model) override { add("sms", model); }
    void tkApiAccessLoginModel(TKApiAccess&, Ptr<TKPassengerUserModel> model) override { add("login", model); }
    void tkApiAccessNewOrderModel(TKApiAccess&, Ptr<TKOrderModel> model) override { add("newOrder", model); }
    // Records the model first, then returns configAnswer, which decides whether the client goes on
    // to offer the raw reply.
    std::optional<bool> tkApiAccessGetConfigModel(TKApiAccess&, Ptr<TKConfigModel> model) override {
        add("config", model);
        return configAnswer;
    }
    void tkApiAccessSaveConfigData(TKApiAccess&, const plat::Value& reply) override {
        events.push_back({"saveConfig", onMain(), false, 0, -1, std::nullopt});
        savedConfig = reply;
    }

private:
    static bool onMain() { return plat::RunLoop::main().isMainThread(); }
    // Takes code from errorCode() only when a model came, so hasModel tells "no model" apart from
    // a model whose code is 0.
    template <typename M>
    void add(const std::string& what, const std::shared_ptr<M>& model) {
        events.push_back({what, onMain(), model != nullptr, model ? model->errorCode() : 0, -1, std::nullopt});
    }
};

class TKApiAccessDeliveryTest : public tuka::test::PlatformTest {
protected:
    // Starts the server on port 0 (start returns the bound port, so > 0 means success). Settings
    // are pointed at it before the client exists, so every request goes to this server.
    void SetUp() override {
        PlatformTest::SetUp();
        ASSERT_GT(server_.start(0), 0);
        plat::Settings::update([&](plat::Settings& s) {
            s.apiBase = server_.apiBase();
            s.payBase = server_.payBase();
        });
        delegate_ = std::make_shared<Recorder>();
        // The fixture keeps both shared pointers so a test can drop them mid-request.
        api_ = std::make_shared<TKApiAccess>(delegate_);
        // Net-error notifications are appended under mutex_, and netErrors() copies them under the
        // same lock.
        observer_ = plat::NotificationCenter::defaultCenter().addObserver(
            TKApiAccess::kNetErrorNotifier, [this](const plat::Notification& note) {
                std::lock_guard lock(mutex_);
                netErrors_.push_back(note);
            });
    }
    // Stops the server, then waits for the HTTP client and drains the main loop, so late callbacks
    // run while the delegate and observer still exist. Only then is the observer dropped and the
    // settings blanked.
    void TearDown() override {
        server_.stop();
        plat::HttpClient::shared().waitUntilIdle();
        plat::RunLoop::main().runUntilIdle();
        observer_.reset();
        plat::Settings::update([](plat::Settings& s) {
            s.apiBase = "";
            s.payBase = "";
        });
        // Undoes any shortened timeout a test set, so the next test gets the default again.
        plat::Settings::update([](plat::Settings& s) { s.requestTimeout = ""; });
        PlatformTest::TearDown();
    }

    // Runs the main loop until cond holds. The replies come from real threads, so the virtual
    // clock is told that work is under way and moves no faster than real time.
    static bool waitFor(const std::function<bool()>& cond, double timeout = 10) {
        auto& loop = plat::RunLoop::main();
        loop.backgroundWorkStarted();
        const bool met = loop.runUntil(cond, timeout);
        loop.backgroundWorkFinished();
        return met;
    }
    // Runs until n callbacks came, then lets anything late arrive as well.
    void awaitEvents(std::size_t n, double timeout = 10) {
        // The result of waitFor is ignored here; callers assert on the event count afterwards.
        waitFor([&] { return delegate_->events.size() >= n; }, timeout);
        settle();
    }
    // Waits for HTTP work first, so that callbacks posted by finished requests are queued before
    // the main loop is drained.
    static void settle() {
        plat::HttpClient::shared().waitUntilIdle();
        plat::RunLoop::main().runUntilIdle();
    }

    std::vector<plat::Notification> netErrors() {
        std::lock_guard lock(mutex_);
        return netErrors_;
    }
    // Resets every per-case record, including the crash log file, so count() sees only the current
    // case's lines.
    void clearRecords() {
        delegate_->events.clear();
        delegate_->savedConfig.reset();
        std::lock_guard lock(mutex_);
        netErrors_.clear();
        TKFileUtil::removeCrashLog();
    }
    // Returns empty when there is no crash-log path or the file cannot be read.
    static std::string exceptionLog() {
        auto path = TKFileUtil::crashLogPath();
        if (!path) return {};
        return plat::file::readText(*path).value_or(std::string());
    }
    // Counts occurrences that may overlap, since the search restarts at at+1; count("aaa", "aa")
    // is 2.
    static int count(const std::string& text, const std::string& part) {
        int n = 0;
        for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
        return n;
    }

    DevServer server_;
    std::shared_ptr<Recorder> delegate_;
    std::shared_ptr<TKApiAccess> api_;
    plat::ObserverToken observer_;
    std::mutex mutex_;
    std::vector<plat::Notification> netErrors_;
};

// Table-driven test. Each case scripts p_getsmscode one way, sends one SMS request and checks the
// callback, the notification and the log lines.
TEST_F(TKApiAccessDeliveryTest, EveryAnsweredRequestReportsOnceThroughItsReplyCallbackOnMain) {
    // Selects how the server is scripted: the default reply, an errno reply, a raw body, or an
    // explicit status with a body.
    enum class Script { Default, Errno, NotJson, Status };
    struct Case {
        const char* name;
        Script script;
        int status;
        const char* body;
        bool hasModel;
        int code;
        int netStatus;  // 0: no notification
        // Expected number of "request failed" and "response not json" lines in the crash log.
        int failedLines;
        int notJsonLines;
    };
    // For example, "500 with a reply" still parses to a model with code 5, announces status 500
    // and logs one failed line. "404 html" gives no model but still announces 404.
    const Case cases[] = {
        {"reply", Script::Default, 200, "", true, 0, 0, 0, 0},
        {"errno", Script::Errno, 200, "", true, 5, 0, 0, 0},
        {"not json", Script::NotJson, 200, "<html>oops</html>", false, 0, 0, 0, 1},
        {"empty body", Script::NotJson, 200, "", false, 0, 0, 0, 1},
        {"201 is a success", Script::Status, 201, R"({"errno":0})", true, 0, 0, 0, 0},
        {"500 with a reply", Script::Status, 500, R"({"errno":5,"errmsg":"down"})", true, 5, 500, 1, 0},
        {"404 html", Script::Status, 404, "<html><body>Not Found</body></html>", false, 0, 404, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearRecords();
        // Returns the endpoint to its default reply before this case's script is applied.
        server_.clearScript("p_getsmscode");
        if (c.script == Script::Errno) server_.setErrno("p_getsmscode", 5, "busy");
        if (c.script == Script::NotJson) server_.setRawBody("p_getsmscode", c.body);
        if (c.script == Script::Status) server_.setStatus("p_getsmscode", c.status, c.body);

        api_->getSmsCodeByPhone(std::string("13800138000"));
        awaitEvents(1);

        // A reply without a code (-1) reaches the callback as no model.
        const auto& events = delegate_->events;
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].what, "sms");
        EXPECT_TRUE(events[0].onMain);
        EXPECT_EQ(events[0].hasModel, c.hasModel);
        if (c.hasModel) {
            EXPECT_EQ(events[0].code, c.code);
        }

        const auto notes = netErrors();
        // Exactly one notification for failing HTTP statuses, and none otherwise, including for
        // 201.
        ASSERT_EQ(notes.size(), c.netStatus ? 1u : 0u);
        if (c.netStatus) {
            // The notification's object is the HTTP status.
            EXPECT_EQ(notes[0].object, c.netStatus);
            EXPECT_TRUE(notes[0].userInfo.is_null());  // the request carries none
        }
        const std::string log = exceptionLog();
        EXPECT_EQ(count(log, "#####request failed res code:"), c.failedLines) << log;
        EXPECT_EQ(count(log, "----->response not json::::"), c.notJsonLines) << log;
        // A failed line names the status twice, once as the code and once in the status line, and
        // then the timeout fields and the request URL.
        if (c.failedLines) {
            EXPECT_NE(log.find("res code:" + std::to_string(c.status) + "  res msg:HTTP/1.1 " +
                               std::to_string(c.status)),
                      std::string::npos)
                << log;
            EXPECT_NE(log.find("timeOutCode::0 timeOutDesc::(null)-->>" + server_.apiBase() + "/p_getsmscode?"),
                      std::string::npos)
                << log;
        }
    }
}

// The raw config reply reaches saveConfig only when the config callback returned true. false,
// nullopt and a reply without a model stop after "config".
TEST_F(TKApiAccessDeliveryTest, ConfigReplyIsOfferedRawOnlyAfterTheModelCallbackSaysYes) {
    struct Case {
        std::optional<bool> answer;
        bool json;
        std::vector<std::string> callbacks;
    };
    const Case cases[] = {
        {true, true, {"config", "saveConfig"}},
        {false, true, {"config"}},
        {std::nullopt, true, {"config"}},
        {true, false, {"config"}},  // no model, nothing to save
    };
    for (const Case& c : cases) {
        clearRecords();
        server_.clearScript("p_getconfig");
        if (!c.json) server_.setRawBody("p_getconfig", "oops");
        delegate_->configAnswer = c.answer;
        api_->getConfigByAppTypeByVersion(std::string("0"));
        awaitEvents(1);
        std::vector<std::string> got;
        for (const Event& e : delegate_->events) got.push_back(e.what);
        EXPECT_EQ(got, c.callbacks);
        ASSERT_FALSE(delegate_->events.empty());
        EXPECT_EQ(delegate_->events[0].hasModel, c.json);
        if (got.size() == 2) {
            ASSERT_TRUE(delegate_->savedConfig.has_value());
            // The default config reply carries errno 0, so the saved raw value shows it.
            EXPECT_EQ(delegate_->savedConfig->value("errno", -1), 0);
        }
    }
}

TEST_F(TKApiAccessDeliveryTest, ConfigNestedTooDeepIsAnUnreadableReplyAndTheClientGoesOn) {
    const std::size_t depth = 100000;
    // Builds {"errno":0,"citylist": followed by 100000 '[' and 100000 ']' and a closing brace:
    // valid JSON nested far deeper than the reader accepts.
    const std::string deep = R"({"errno":0,"citylist":)" + std::string(depth, '[') + std::string(depth, ']') + "}";
    server_.setRawBody("p_getconfig", deep);
    api_->getConfigByAppTypeByVersion(std::string("0"));
    awaitEvents(1);
    // As any reply that is not JSON: the callback without a model, nothing to save, one log line.
    ASSERT_EQ(delegate_->events.size(), 1u);
    EXPECT_EQ(delegate_->events[0].what, "config");
    EXPECT_FALSE(delegate_->events[0].hasModel);
    EXPECT_EQ(count(exceptionLog(), "----->response not json::::"), 1);
    // The log entry for the huge body stays within kExceptionEntryLimit plus 1024 bytes of slack.
    EXPECT_LE(exceptionLog().size(), TKFileUtil::kExceptionEntryLimit + 1024);

    // The same client then reads the default config normally, proving the failure left it usable.
    clearRecords();
    server_.clearScript("p_getconfig");
    api_->getConfigByAppTypeByVersion(std::string("0"));
    awaitEvents(1);
    std::vector<std::string> got;
    for (const Event& e : delegate_->events) got.push_back(e.what);
    EXPECT_EQ(got, (std::vector<std::string>{"config", "saveConfig"}));
    EXPECT_TRUE(delegate_->events[0].hasModel);
}

TEST_F(TKApiAccessDeliveryTest, ReplyPastTheSizeBoundFailsAsANetworkErrorWithoutBeingKept) {
    const std::size_t bound = plat::HttpClient::kDefaultMaxReplyBytes;
    // Peak resident size from getrusage; the peak never falls, so the later difference is the
    // growth during the request.
    auto peakKiB = [] {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return static_cast<std::size_t>(usage.ru_maxrss);
    };
    // Runs once with a declared length and once with chunked framing, where the size is only known
    // while reading.
    for (bool chunked : {false, true}) {
        SCOPED_TRACE(chunked ? "length undeclared" : "length declared");
        clearRecords();
        // A 50 MiB reply (50u << 20 = 52428800 bytes), far past the bound.
        server_.setLargeReply("p_getconfig", 50u << 20, chunked);
        const std::size_t before = peakKiB();
        api_->getConfigByAppTypeByVersion(std::string("0"));
        awaitEvents(1, 60);
        const std::size_t grownKiB = peakKiB() - before;

        ASSERT_EQ(delegate_->events.size(), 1u);
        const Event& e = delegate_->events[0];
        EXPECT_EQ(e.what, "fail");
        EXPECT_EQ(e.type, TKApiRequestType::kConfig);
        ASSERT_TRUE(e.error.has_value());
        EXPECT_EQ(e.error->kind, plat::HttpErrorKind::ConnectionFailed);
        // Never more than the bound (and one regrowth of it) on top of what the process held;
        // the address sanitizer also keeps freed blocks and their shadow for a while.
#if defined(__SANITIZE_ADDRESS__)
        const std::size_t allowed = 4 * bound + (16u << 20);
#else
        // For example, with a 4 MiB bound the growth must stay under 16 MiB (2 * 4 + 8), compared
        // in KiB.
        const std::size_t allowed = 2 * bound + (8u << 20);
#endif
        EXPECT_LT(grownKiB, allowed / 1024);
        EXPECT_LE(exceptionLog().size(), TKFileUtil::kExceptionEntryLimit + 1024);
    }
    // Within the bound the same reply reads as usual; as a configuration it holds more than
    // one may keep, so it gives no model.
    clearRecords();
    // Half the bound is read as usual, but it exceeds what a config model may store, so the
    // callback gets no model.
    server_.setLargeReply("p_getconfig", bound / 2, true);
    api_->getConfigByAppTypeByVersion(std::string("0"));
    awaitEvents(1, 60);
    ASSERT_FALSE(delegate_->events.empty());
    EXPECT_EQ(delegate_->events[0].what, "config");
    EXPECT_FALSE(delegate_->events[0].hasModel);
    // One a configuration may hold gives its model.
    clearRecords();
    // Half of kMaxStoredBytes fits in a config model, so the model arrives.
    server_.setLargeReply("p_getconfig", TKConfigModel::kMaxStoredBytes / 2, true);
    api_->getConfigByAppTypeByVersion(std::string("0"));
    awaitEvents(1, 60);
    ASSERT_FALSE(delegate_->events.empty());
    EXPECT_EQ(delegate_->events[0].what, "config");
    EXPECT_TRUE(delegate_->events[0].hasModel);
}

// A client retrying an unusable reply writes one record for it, with a count, not one per try;
// the count is written at each tenfold and when another kind of failure comes.
TEST_F(TKApiAccessDeliveryTest, RepeatedFailureIsOneRecordWithACount) {
    // Twelve non-JSON replies in a row: the log keeps one "not json" entry plus a count line at
    // ten.
    server_.setRawBody("p_getsmscode", "<html>busy</html>");
    for (int i = 0; i < 12; ++i) {
        delegate_->events.clear();
        api_->getSmsCodeByPhone(std::string("13800138000"));
        awaitEvents(1);
    }
    std::string log = exceptionLog();
    EXPECT_EQ(count(log, "----->response not json::::"), 1) << log;
    EXPECT_EQ(count(log, "#####the same failure 10 times in all: not json " + server_.apiBase() + "/p_getsmscode】"), 1)
        << log;

    // A different failure makes the client write the pending count (12) before the new 500 line,
    // which the order check confirms.
    server_.setStatus("p_getsmscode", 500, "<html>down</html>");
    for (int i = 0; i < 3; ++i) {
        delegate_->events.clear();
        api_->getSmsCodeByPhone(std::string("13800138000"));
        awaitEvents(1);
    }
    log = exceptionLog();
    EXPECT_EQ(count(log, "#####the same failure 12 times in all: not json"), 1) << log;
    EXPECT_EQ(count(log, "#####request failed res code:500"), 1) << log;
    EXPECT_LT(log.find("12 times in all"), log.find("res code:500"));
    // Notifications are not merged: each of the three 500 replies announces.
    EXPECT_EQ(netErrors().size(), 3u);  // the announcement still comes every time

    // A log that was sent and removed hears of the failure again.
    clearRecords();
    // With the log removed by clearRecords, the same 500 failure is written in full again.
    api_->getSmsCodeByPhone(std::string("13800138000"));
    awaitEvents(1);
    EXPECT_EQ(count(exceptionLog(), "#####request failed res code:500"), 1);
}

// What the log says of a reply: too large when it passed its bound, and the server's bytes
// that are not UTF-8 escaped.
TEST_F(TKApiAccessDeliveryTest, OversizeAndInvalidTextRepliesAreLoggedForWhatTheyAre) {
    // One byte past the default bound, with a declared length, is logged as "too large", never as
    // "not json".
    server_.setLargeReply("p_getsmscode", plat::HttpClient::kDefaultMaxReplyBytes + 1, false);
    api_->getSmsCodeByPhone(std::string("13800138000"));
    awaitEvents(1);
    std::string log = exceptionLog();
    EXPECT_EQ(count(log, "----->response too large::::The reply is larger than allowed (4194304 bytes of body)"), 1)
        << log.substr(0, 500);
    EXPECT_EQ(count(log, "response not json"), 0);

    clearRecords();
    // The body holds bytes that are not valid UTF-8; the log is expected to show them as \xff and
    // \xc3 escapes.
    server_.setRawBody("p_getsmscode", "bad \xff\xc3( text");
    api_->getSmsCodeByPhone(std::string("13800138000"));
    awaitEvents(1);
    log = exceptionLog();
    EXPECT_NE(log.find("----->response not json::::bad \\xff\\xc3( text】"), std::string::npos) << log;
}

TEST_F(TKApiAccessDeliveryTest, SmsCodeReplyWithoutCodeGivesNoModel) {
    server_.setRawBody("p_getsmscode", "not json");
    api_->getSmsCodeByPhone(std::string("13800138000"));
    awaitEvents(1);
    ASSERT_EQ(delegate_->events.size(), 1u);
    EXPECT_EQ(delegate_->events[0].what, "sms");
    EXPECT_FALSE(delegate_->events[0].hasModel);
}

TEST_F(TKApiAccessDeliveryTest, CancelledLoginReportsNothingWhileOtherTypesStillReport) {
    // A 2 s delay keeps the login in flight while it is cancelled.
    server_.setDelay("p_login", 2.0);
    api_->loginByPhone(std::string("13800138000"), std::string("1234"));
    // Waits until the server has the login request, then checks its signature and form fields.
    ASSERT_TRUE(waitFor([&] { return server_.requests("p_login").size() == 1; }));
    const auto login = server_.requests("p_login")[0];
    EXPECT_TRUE(login.signatureValid);
    EXPECT_EQ(login.form.at("platform"), "2");
    EXPECT_EQ(login.form.at("lat"), "0.000000");

    api_->getSmsCodeByPhone(std::string("13800138000"));  // untagged: not of type 2
    // cancelRequestForType is static: it cancels by type, not per client, so the untagged SMS
    // request still completes.
    TKApiAccess::cancelRequestForType(TKApiRequestType::kLogin);
    awaitEvents(1);

    ASSERT_EQ(delegate_->events.size(), 1u);
    EXPECT_EQ(delegate_->events[0].what, "sms");
    EXPECT_TRUE(netErrors().empty());
    // The cancelled login leaves no operation behind in the shared HTTP client.
    EXPECT_EQ(plat::HttpClient::shared().operationCount(), 0u);
}

TEST_F(TKApiAccessDeliveryTest, TimeOutFailsOnceWithTheTypeAndAnnouncesStatusZero) {
    // A 0.5 s timeout against a 5 s server delay makes the config request time out.
    plat::Settings::update([](plat::Settings& s) { s.requestTimeout = "0.5"; });
    server_.setDelay("p_getconfig", 5.0);
    api_->getConfigByAppTypeByVersion(std::string("0"));
    awaitEvents(1);

    ASSERT_EQ(delegate_->events.size(), 1u);
    const Event& e = delegate_->events[0];
    EXPECT_EQ(e.what, "fail");
    EXPECT_TRUE(e.onMain);
    EXPECT_EQ(e.type, TKApiRequestType::kConfig);
    ASSERT_TRUE(e.error.has_value());
    // The test expects the timeout to report error code 2.
    EXPECT_EQ(e.error->code(), 2);

    const auto notes = netErrors();
    ASSERT_EQ(notes.size(), 1u);
    // No HTTP response arrived, so the announced status is 0.
    EXPECT_EQ(notes[0].object, 0);
    const std::string log = exceptionLog();
    EXPECT_EQ(count(log, "#####request failed res code:0  res msg:"), 1) << log;
    EXPECT_NE(log.find("timeOutCode::2 timeOutDesc::"), std::string::npos) << log;
}

TEST_F(TKApiAccessDeliveryTest, ConnectionFailureReportsOnceAndLogsAnEmptyBody) {
    // With nothing listening, the request fails to connect: a fail callback, no notification, and
    // a "not json" line with an empty body.
    server_.stop();  // nobody listens on the port any more
    api_->getSmsCodeByPhone(std::string("13800138000"));
    awaitEvents(1);
    ASSERT_EQ(delegate_->events.size(), 1u);
    EXPECT_EQ(delegate_->events[0].what, "fail");
    EXPECT_EQ(delegate_->events[0].type, TKApiRequestType::kSmsCode);
    EXPECT_TRUE(netErrors().empty());
    EXPECT_EQ(count(exceptionLog(), "----->response not json::::】"), 1) << exceptionLog();
}

TEST_F(TKApiAccessDeliveryTest, AtMostFourRequestsReachTheServerAtOnce) {
    const double delay = 0.5;
    server_.setDelay("p_getsmscode", delay);
    const auto start = std::chrono::steady_clock::now();
    // Five requests with distinct phone numbers, each held 0.5 s by the server.
    for (int i = 0; i < 5; ++i) api_->getSmsCodeByPhone("1380013800" + std::to_string(i));

    ASSERT_TRUE(waitFor([&] { return server_.requests().size() >= 5; }));
    // The fifth can only have been sent once the server answered one of the first four.
    const std::chrono::duration<double> fifth = std::chrono::steady_clock::now() - start;
    // The fifth cannot reach the server earlier than one delay after the start, which shows at
    // most four were sent at once.
    EXPECT_GE(fifth.count(), delay);

    awaitEvents(5);
    ASSERT_EQ(delegate_->events.size(), 5u);
    for (const Event& e : delegate_->events) {
        EXPECT_EQ(e.what, "sms");
        EXPECT_TRUE(e.onMain);
        EXPECT_EQ(e.code, 0);
    }
}

TEST_F(TKApiAccessDeliveryTest, OwnerGoneMidRequestStillParsesAndDeliversNothing) {
    // A saved token lets the test see that the errno 101 reply clears it even with no delegate
    // left.
    TKGlobalSetting::sharedInstance()->savePassengerToken(std::string("token-before-101"));
    std::atomic<int> invalidToken{0};
    // The observer token lives for the whole test and counts InvalidTokenNotification posts.
    auto seen = plat::NotificationCenter::defaultCenter().addObserver(
        "InvalidTokenNotification", [&](const plat::Notification&) { ++invalidToken; });
    server_.setErrno("p_getsmscode", 101, "token invalid");
    // The delay lets both resets happen before the reply arrives.
    server_.setDelay("p_getsmscode", 0.3);

    std::weak_ptr<TKApiAccess> client = api_;
    std::weak_ptr<Recorder> owner = delegate_;
    api_->getSmsCodeByPhone(std::string("13800138000"));
    // The owner goes, and with it its client; the request keeps the client until it reports.
    delegate_.reset();
    api_.reset();
    // The client outlives its last shared owner because the in-flight request holds it.
    EXPECT_FALSE(client.expired());
    EXPECT_TRUE(owner.expired());

    // The reply is still parsed: the token notification fires once, the token is removed, and then
    // the client is released.
    ASSERT_TRUE(waitFor([&] { return invalidToken.load() == 1; }));
    settle();
    EXPECT_FALSE(TKGlobalSetting::sharedInstance()->getPassengerToken().has_value());
    EXPECT_TRUE(client.expired());
}

TEST_F(TKApiAccessDeliveryTest, ClientKeptByValueThatIsGoneReportsNothing) {
    // A client held by value is destroyed while its request is pending; the reply then reaches no
    // delegate.
    server_.setDelay("p_getsmscode", 0.3);
    {
        TKApiAccess local(delegate_);
        local.getSmsCodeByPhone(std::string("13800138000"));
    }
    // Waits until the server actually got the request, then settles so a late callback would have
    // been recorded.
    ASSERT_TRUE(waitFor([&] { return server_.requests().size() == 1; }));
    settle();
    EXPECT_TRUE(delegate_->events.empty());
}

TEST_F(TKApiAccessDeliveryTest, NewOrderReportsThroughTheClientAsRequestDelegate) {
    server_.setReply("p_neworder", {{"errno", 0}, {"oid", "9001"}});
    plat::Value params = plat::Value::object();
    params["input"] = "1";
    // Builds the request by hand and makes the client its request delegate, as other callers
    // might.
    plat::HttpRequestPtr request = api_->postDataWithPost(params, "p_neworder");
    plat::Value userInfo = plat::Value::object();
    // The type is given as text "3"; requestTypeOf reads it as kNewOrder on the failure path.
    userInfo[TKApiAccess::kApiRequestType] = "3";
    request->setUserInfo(userInfo);
    request->setDelegate(api_);
    request->startAsynchronous();
    awaitEvents(1);
    ASSERT_EQ(delegate_->events.size(), 1u);
    EXPECT_EQ(delegate_->events[0].what, "newOrder");
    EXPECT_TRUE(delegate_->events[0].hasModel);

    // Its failure carries the type read from the text tag.
    plat::Settings::update([](plat::Settings& s) { s.requestTimeout = "0.3"; });
    server_.setDelay("p_neworder", 3.0);
    delegate_->events.clear();
    request = api_->postDataWithPost(params, "p_neworder");
    request->setUserInfo(userInfo);
    request->setDelegate(api_);
    request->startAsynchronous();
    awaitEvents(1);
    ASSERT_EQ(delegate_->events.size(), 1u);
    EXPECT_EQ(delegate_->events[0].what, "fail");
    EXPECT_EQ(delegate_->events[0].type, TKApiRequestType::kNewOrder);
}

// requestTypeOf accepts a number or numeric text under kApiRequestType and yields 0 for a missing
// key or a null value.
TEST(TKApiAccessRequestTypeTest, TypeReadsFromNumberOrTextAndDefaultsToZero) {
    EXPECT_EQ(TKApiAccess::requestTypeOf(plat::Value{{"kApiRequestType", 34}}), 34);
    EXPECT_EQ(TKApiAccess::requestTypeOf(plat::Value{{"kApiRequestType", "3"}}), 3);
    EXPECT_EQ(TKApiAccess::requestTypeOf(plat::Value{{"lat", "1"}}), 0);
    EXPECT_EQ(TKApiAccess::requestTypeOf(nullptr), 0);
}

}  // namespace

namespace {

// Empty, non-numeric, negative, zero and trailing-text values ("2s") all keep 30 s; only a
// positive number replaces it.
TEST(TKApiSettingsTimeoutTest, OnlyAPositiveNumberReplacesThirtySeconds) {
    const std::pair<const char*, double> cases[] = {
        {"", 30.0}, {"abc", 30.0}, {"-1", 30.0}, {"0", 30.0}, {"2s", 30.0}, {"0.5", 0.5}, {"12", 12.0},
    };
    for (const auto& [text, seconds] : cases) {
        plat::Settings::update([&](plat::Settings& s) { s.requestTimeout = text; });
        EXPECT_DOUBLE_EQ(TKApiSettings::requestTimeout(), seconds) << text;
    }
    // Clears the setting again and checks that the default comes back.
    plat::Settings::update([](plat::Settings& s) { s.requestTimeout = ""; });
    EXPECT_DOUBLE_EQ(TKApiSettings::requestTimeout(), 30.0);
}

}  // namespace

TEST_F(TKApiAccessDeliveryTest, UnreachableServerIsOneConsoleLineAndItsReturnAnother) {
    // Starting and stopping a second server yields a base URL that nobody listens on.
    DevServer gone;
    ASSERT_GT(gone.start(0), 0);
    const std::string deadBase = gone.apiBase();
    gone.stop();
    // Clears reach state left by earlier requests, so the first failure here prints its line.
    TKApiAccess::resetServerReach();
    testing::internal::CaptureStderr();
    plat::Settings::update([&](plat::Settings& s) { s.apiBase = deadBase; });
    // Three failures against the dead base print a single "cannot be reached" line.
    for (std::size_t i = 1; i <= 3; ++i) {
        api_->getSmsCodeByPhone(std::string("13800138000"));
        awaitEvents(i);
    }
    // Switching back to the live server prints one "answers again" line.
    plat::Settings::update([&](plat::Settings& s) { s.apiBase = server_.apiBase(); });
    for (std::size_t i = 4; i <= 5; ++i) {
        api_->getSmsCodeByPhone(std::string("13800138000"));
        awaitEvents(i);
    }
    const std::string console = testing::internal::GetCapturedStderr();
    auto hostOf = [](const std::string& base) { return base.substr(0, base.find('/', 7)); };
    EXPECT_EQ(count(console, "The server at " + hostOf(deadBase) + " cannot be reached; retrying quietly."), 1) << console;
    EXPECT_EQ(count(console, "The server at " + hostOf(server_.apiBase()) + " answers again."), 1) << console;
    EXPECT_EQ(count(console, "cannot be reached"), 1) << console;
}
