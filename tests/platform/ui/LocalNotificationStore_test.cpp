// Local notifications outlive the process: a restart with the same sandbox (a fresh
// application, the clock moved on) finds the scheduled ones, and one that fired meanwhile opens
// the next launch. What the store holds is read back warily and what is scheduled is bounded.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/foundation/File.h"
#include "platform/foundation/Sandbox.h"
#include "platform/ui/Application.h"
#include "support/UiDriver.h"

using namespace plat;

namespace {

// Keeps the notification the launch options carried and the alert bodies the running application
// received. didFinishLaunching always returns true.
class LaunchRecorder : public ApplicationDelegate {
public:
    bool didFinishLaunching(Application&, const LaunchOptions& options) override {
        launchedWith = options.localNotification;
        return true;
    }
    void didReceiveLocalNotification(Application&, const LocalNotification& n) override {
        received.push_back(n.alertBody);
    }
    LocalNotificationPtr launchedWith;
    std::vector<std::string> received;
};

class LocalNotificationStoreTest : public tuka::test::UiTest {
protected:
    // The fire date is `in` seconds after the clock's current time. userInfo defaults to an empty
    // object.
    static LocalNotificationPtr notification(const std::string& body, double in, Value info = Value::object()) {
        auto n = std::make_shared<LocalNotification>();
        n->alertBody = body;
        n->fireDate = Date{Clock::now() + in};
        n->userInfo = std::move(info);
        return n;
    }
    // The process ends (nothing of the application stays in memory) and starts again later.
    std::shared_ptr<LaunchRecorder> restartAfter(double seconds) {
        // Resetting the application and the run loop before moving the clock means that nothing in
        // memory fires during the gap. The next launch sees only what the sandbox's store kept.
        Application::shared().reset();
        RunLoop::main().reset();
        Clock::advance(seconds);
        auto delegate = std::make_shared<LaunchRecorder>();
        Application::shared().launch(delegate);
        return delegate;
    }
    // The hostile-store test writes this file directly and checks the .damaged copy beside it.
    static std::string storePath() { return file::join(Sandbox::root(), "Library/Platform/local-notifications.json"); }
};

// After a 10-second restart, neither the 60-second nor the 3600-second notification has fired, so
// the launch carries none and both stay scheduled, with the earlier one first. Fifty more seconds
// reach its 60-second mark, so the running application receives it and one remains.
TEST_F(LocalNotificationStoreTest, ScheduledNotificationsStayScheduledAcrossARestart) {
    Application::shared().launch(std::make_shared<LaunchRecorder>());
    Application::shared().scheduleLocalNotification(notification("司机快到了", 60, {{"oid", "1001"}}));
    Application::shared().scheduleLocalNotification(notification("预约出发提醒", 3600));

    auto next = restartAfter(10);
    EXPECT_EQ(next->launchedWith, nullptr);
    const auto scheduled = Application::shared().scheduledLocalNotifications();
    ASSERT_EQ(scheduled.size(), 2u);
    EXPECT_EQ(scheduled[0]->userInfo["oid"], "1001");
    advance(50);
    EXPECT_EQ(next->received, std::vector<std::string>{"司机快到了"});
    EXPECT_EQ(Application::shared().scheduledLocalNotifications().size(), 1u);
}

// A 600-second restart passes both the 60 and 120 second notifications. The later one, 晚的, with
// its integer userInfo, opens the launch, the earlier one is listed as delivered, and only the
// 7200-second one stays scheduled.
TEST_F(LocalNotificationStoreTest, OneThatFiredWhileNotRunningOpensTheNextLaunch) {
    Application::shared().launch(std::make_shared<LaunchRecorder>());
    Application::shared().scheduleLocalNotification(notification("早的", 60));
    Application::shared().scheduleLocalNotification(notification("晚的", 120, {{"kLocalNotifierType", 2}}));
    Application::shared().scheduleLocalNotification(notification("以后的", 7200));

    auto next = restartAfter(600);
    ASSERT_NE(next->launchedWith, nullptr);
    EXPECT_EQ(next->launchedWith->alertBody, "晚的");
    EXPECT_EQ(next->launchedWith->userInfo["kLocalNotifierType"], 2);
    const auto shown = Application::shared().deliveredLocalNotifications();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]->alertBody, "早的");
    EXPECT_EQ(Application::shared().scheduledLocalNotifications().size(), 1u);

    // Taken once: the launch after that does not open it again.
    auto third = restartAfter(10);
    EXPECT_EQ(third->launchedWith, nullptr);
    EXPECT_EQ(Application::shared().scheduledLocalNotifications().size(), 1u);
}

TEST_F(LocalNotificationStoreTest, NotificationsPastTheBoundsAreRefused) {
    auto& app = Application::shared();
    app.launch(std::make_shared<LaunchRecorder>());
    // The text alone has kMaxPayloadBytes characters, so with its key and the JSON around it the
    // payload is over the bound. An array userInfo is refused as well.
    app.scheduleLocalNotification(notification("太大", 60, {{"text", std::string(Application::kMaxPayloadBytes, 'x')}}));
    app.scheduleLocalNotification(notification("不是字典", 60, Value::array({1, 2})));
    EXPECT_TRUE(app.scheduledLocalNotifications().empty());
    // Schedules three more than kMaxScheduled. Only kMaxScheduled are kept.
    for (std::size_t i = 0; i < Application::kMaxScheduled + 3; ++i)
        app.scheduleLocalNotification(notification("第" + std::to_string(i) + "个", 60 + static_cast<double>(i)));
    EXPECT_EQ(app.scheduledLocalNotifications().size(), Application::kMaxScheduled);
}

TEST_F(LocalNotificationStoreTest, AHostileStoreLosesOnlyWhatIsUnreadable) {
    const double at = Clock::now() + 60;
    struct Case {
        const char* name;
        std::string text;
        std::size_t kept;
    };
    // A valid entry that fires in 60 seconds. The wrong-types case puts it at both ends, so
    // exactly those two survive among five mistyped entries and a bare 7.
    const std::string good = R"({"alertBody": "好的", "fireDate": )" + std::to_string(at) + "}";
    const Case cases[] = {
        {"not JSON", "{{{", 0},
        {"no list", R"({"alertBody": "x"})", 0},
        {"wrong types among good ones",
         "[" + good + R"(, {"alertBody": 5}, {"fireDate": "soon"}, {"userInfo": [1]}, {"badge": 1.5}, 7, )" + good + "]", 2},
        {"too large", "[" + std::string(Application::kMaxScheduled * (Application::kMaxPayloadBytes + 2048), ' ') + "]", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Resets before each case, so the launch reads the text just written and not state left
        // over from the previous case.
        Application::shared().reset();
        file::makeDirectories(file::parent(storePath()));
        ASSERT_TRUE(file::writeAtomic(storePath(), c.text));
        testing::internal::CaptureStderr();
        Application::shared().launch(std::make_shared<LaunchRecorder>());
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(Application::shared().scheduledLocalNotifications().size(), c.kept);
        // What did not read is kept beside the store, said in one line, never written over.
        EXPECT_EQ(file::readText(storePath() + ".damaged"), c.text);
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
        EXPECT_NE(log.find("kept as local-notifications.json.damaged"), std::string::npos) << log;
        // The store never writes over an existing .damaged file. Removing it lets the next case
        // compare its own text.
        ASSERT_TRUE(file::remove(storePath() + ".damaged"));
    }
}

// While active, a fired notification goes to the delegate. After enterBackground, it goes only to
// the presenter set here.
TEST_F(LocalNotificationStoreTest, OneFiredWhileInactiveGoesToThePresenter) {
    auto& app = Application::shared();
    auto delegate = std::make_shared<LaunchRecorder>();
    app.launch(delegate);
    std::vector<std::string> presented;
    app.setNotificationPresenter([&presented](const LocalNotification& n) { presented.push_back(n.alertBody); });
    app.scheduleLocalNotification(notification("前台的", 10));
    advance(10);
    app.enterBackground();
    app.scheduleLocalNotification(notification("后台的", 10));
    advance(10);
    EXPECT_EQ(delegate->received, std::vector<std::string>{"前台的"});
    EXPECT_EQ(presented, std::vector<std::string>{"后台的"});
}

}  // namespace
