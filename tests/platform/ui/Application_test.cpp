/*
 * Drives Application through a delegate that logs every callback and through observers on the four
 * activity notifications. Covers the launch, background and foreground order, the defaults save
 * still pending at termination, background-task expiry, local notifications that fire, survive a
 * new process and replace invalid UTF-8, URL schemes, push registration, remote notifications,
 * keyboard frames and the platform alert.
 */
#include <gtest/gtest.h>

#include <future>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/File.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "support/UiDriver.h"

using namespace plat;
using tuka::test::UiDriver;
using tuka::test::UiTest;

namespace {
// The delegate logs each callback as text for the tests to compare. At launch it registers for
// three notification types, which is why registration is later pending and the enabled types read
// back as 7.
class Delegate : public ApplicationDelegate {
public:
    bool didFinishLaunching(Application& app, const LaunchOptions& o) override {
        log.push_back("launch");
        if (o.localNotification) log.push_back("launch with " + o.localNotification->alertBody);
        app.registerForRemoteNotificationTypes(remote_notification::Badge | remote_notification::Sound |
                                               remote_notification::Alert);
        return true;
    }
    void didBecomeActive(Application&) override { log.push_back("active"); }
    void willResignActive(Application&) override { log.push_back("resign"); }
    void didEnterBackground(Application&) override { log.push_back("background"); }
    void willEnterForeground(Application&) override { log.push_back("foreground"); }
    void didRegisterForRemoteNotifications(Application&, const Data& token) override {
        log.push_back("token " + std::to_string(token.size()));
    }
    void didFailToRegisterForRemoteNotifications(Application&, const std::string& e) override {
        log.push_back("no token: " + e);
    }
    void didReceiveLocalNotification(Application& app, const LocalNotification& n) override {
        // The entry records whether the application was active when the notification arrived.
        log.push_back(std::string("local ") + (app.state() == ApplicationState::Active ? "active " : "inactive ") +
                      n.alertBody);
    }
    void didReceiveRemoteNotification(Application& app, const Value& payload) override {
        // The state is logged as its integer value. The tests expect 1 for a notification the user
        // opened and 0 for the other one.
        log.push_back("remote " + std::to_string(static_cast<int>(app.state())) + " " + payload.value("url", ""));
    }
    std::vector<std::string> log;
};

// Builds a reminder due the given number of seconds from now, carrying an order id and a type
// value of 30 in its userInfo.
LocalNotificationPtr reminder(const std::string& body, double inSeconds, const std::string& oid) {
    auto n = std::make_shared<LocalNotification>();
    n->fireDate = Date::now().addingSeconds(inSeconds);
    n->alertBody = body;
    n->userInfo = {{"oid", oid}, {"kLocalNotifierType", 30}};
    return n;
}
}  // namespace

class ApplicationTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        delegate = std::make_shared<Delegate>();
        // Each observer drops the first 16 characters of the notification name, leaving the part
        // compared, such as "DidBecomeActive". The tokens are kept so the observers stay
        // registered.
        for (const char* name : {ApplicationDidBecomeActiveNotification, ApplicationWillResignActiveNotification,
                                 ApplicationDidEnterBackgroundNotification, ApplicationWillEnterForegroundNotification})
            tokens.push_back(NotificationCenter::defaultCenter().addObserver(
                name, [this](const Notification& n) { posted.push_back(n.name.substr(16)); }));
    }
    std::shared_ptr<Delegate> delegate;
    std::vector<ObserverToken> tokens;
    std::vector<std::string> posted;
};

TEST_F(ApplicationTest, LifeCycleStatesAndNotifications) {
    auto& app = Application::shared();
    app.launch(delegate);
    EXPECT_EQ(app.state(), ApplicationState::Active);
    app.enterBackground();
    EXPECT_EQ(app.state(), ApplicationState::Background);
    app.enterForeground();
    EXPECT_EQ(delegate->log, (std::vector<std::string>{"launch", "active", "resign", "background", "foreground", "active"}));
    EXPECT_EQ(posted, (std::vector<std::string>{"DidBecomeActive", "WillResignActive", "DidEnterBackground",
                                                "WillEnterForeground", "DidBecomeActive"}));
}

// The defaults' save still waiting for the writer when the application ends is on disk
// before terminate() returns: the writer is let go only as the end is announced.
TEST_F(ApplicationTest, TerminationWritesTheDefaultsSaveStillPending) {
    auto& d = UserDefaults::standard();
    std::promise<void> entered;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // The seam signals once the save reaches the writer and then blocks until released. The
    // release comes only from the will-terminate observer, so the file can hold the token only if
    // terminate waits for the pending write.
    UserDefaults::setWriterSeam([&entered, released](const Value&) {
        entered.set_value();
        released.wait();
    });
    d.setString("token", "t-at-the-end");
    d.synchronize();
    // Waiting here makes sure the save is in the writer before terminate runs.
    entered.get_future().wait();
    tokens.push_back(NotificationCenter::defaultCenter().addObserver(
        ApplicationWillTerminateNotification, [&release](const Notification&) { release.set_value(); }));
    Application::shared().terminate();
    const auto onDisk =
        plist::readFile(file::join(Sandbox::preferences(), Bundle::main().identifier() + ".plist"));
    ASSERT_TRUE(onDisk);
    EXPECT_EQ(onDisk->value("token", ""), "t-at-the-end");
}

TEST_F(ApplicationTest, BackgroundTasksExpireOnTheClock) {
    auto& app = Application::shared();
    app.launch(delegate);
    BackgroundTaskId held = kInvalidBackgroundTask;
    // The expiration handler ends its own task. The first task id handed out is 1.
    held = app.beginBackgroundTask([&] {
        app.endBackgroundTask(held);
        held = kInvalidBackgroundTask;
    });
    EXPECT_EQ(held, 1u);
    app.enterBackground();
    // The task expires kBackgroundTaskTime seconds after entering the background. One second
    // earlier it is still held, with 1 s remaining.
    UiDriver::advance(Application::kBackgroundTaskTime - 1);
    EXPECT_EQ(held, 1u);
    EXPECT_NEAR(app.backgroundTimeRemaining(), 1, 1e-6);
    UiDriver::advance(1);
    EXPECT_EQ(held, kInvalidBackgroundTask);
    EXPECT_TRUE(app.backgroundTasks().empty());
    // Ending the invalid id changes nothing.
    app.endBackgroundTask(kInvalidBackgroundTask);  // harmless
}

TEST_F(ApplicationTest, LocalNotificationsFireOnTheClock) {
    auto& app = Application::shared();
    app.launch(delegate);
    // The reminders fall due at 1800, 3600 and 600 seconds. Cancelling oid 7 removes the 600 s
    // one.
    app.scheduleLocalNotification(reminder("半小时", 1800, "42"));
    app.scheduleLocalNotification(reminder("一小时", 3600, "42"));
    app.scheduleLocalNotification(reminder("other", 600, "7"));
    ASSERT_EQ(app.scheduledLocalNotifications().size(), 3u);
    // Cancel by an equal copy, as read back from the list.
    for (auto& n : app.scheduledLocalNotifications())
        if (n->userInfo.value("oid", "") == "7") app.cancelLocalNotification(*n);
    EXPECT_EQ(app.scheduledLocalNotifications().size(), 2u);
    // At 1799 s nothing has fired. At 1800 s the first reminder goes to the active app and leaves
    // the scheduled list.
    UiDriver::advance(1799);
    EXPECT_EQ(delegate->log.back(), "active");
    UiDriver::advance(1);
    EXPECT_EQ(delegate->log.back(), "local active 半小时");
    EXPECT_EQ(app.scheduledLocalNotifications().size(), 1u);
    // In the background a due notification is shown until the user opens it.
    app.enterBackground();
    // At 3600 s the app is in the background, so the reminder is only delivered, not passed to the
    // delegate. Opening it brings the app to the foreground and hands the reminder over while
    // still inactive, before "active".
    UiDriver::advance(1800);
    ASSERT_EQ(app.deliveredLocalNotifications().size(), 1u);
    EXPECT_EQ(delegate->log.back(), "background");
    app.openLocalNotification(app.deliveredLocalNotifications()[0]);
    EXPECT_EQ(app.state(), ApplicationState::Active);
    EXPECT_EQ(delegate->log, (std::vector<std::string>{"launch", "active", "local active 半小时", "resign", "background",
                                                        "foreground", "local inactive 一小时", "active"}));
    app.presentLocalNotificationNow(reminder("now", 0, "1"));
    EXPECT_EQ(delegate->log.back(), "local active now");
}

TEST_F(ApplicationTest, ScheduledNotificationsOutlastTheProcess) {
    auto& app = Application::shared();
    app.scheduleLocalNotification(reminder("later", 100, "9"));
    // reset acts as a new process, so the list comes back from the stored file.
    app.reset();  // as a new process over the same sandbox
    auto list = app.scheduledLocalNotifications();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->alertBody, "later");
    EXPECT_EQ(list[0]->userInfo.value("oid", ""), "9");
    app.launch(delegate);
    // No time has passed since scheduling, so 100 s more reaches the reminder's fire date.
    UiDriver::advance(100);
    EXPECT_EQ(delegate->log.back(), "local active later");
    app.cancelAllLocalNotifications();
    EXPECT_TRUE(app.scheduledLocalNotifications().empty());

    // Outside text that is not UTF-8 (a server's order number) is stored with replacements.
    auto odd = reminder("odd", 100, std::string("4\xff" "2\xc3"));
    odd->alertBody = std::string("\xe4\xb8");
    app.scheduleLocalNotification(odd);
    app.reset();
    list = app.scheduledLocalNotifications();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->userInfo.value("oid", ""), "4\uFFFD" "2\uFFFD");
    EXPECT_EQ(list[0]->alertBody, "\uFFFD");
    EXPECT_EQ(list[0]->userInfo.value("kLocalNotifierType", 0), 30);
}

TEST_F(ApplicationTest, UrlsPushAndKeyboard) {
    auto& app = Application::shared();
    app.launch(delegate);
    // telprompt and itms-apps open without setup, but weixin only after setCanOpenScheme.
    // openedURLs lists each openURL call, the refused one included, but not canOpenURL checks.
    EXPECT_TRUE(app.openURL("telprompt://4000000000"));
    EXPECT_TRUE(app.canOpenURL("itms-apps://itunes.example/app/id1"));
    EXPECT_FALSE(app.openURL("weixin://pay"));
    app.setCanOpenScheme("weixin", true);
    EXPECT_TRUE(app.canOpenURL("weixin://pay"));
    EXPECT_EQ(app.openedURLs(), (std::vector<std::string>{"telprompt://4000000000", "weixin://pay"}));

    EXPECT_TRUE(app.isRemoteRegistrationPending());
    EXPECT_EQ(app.enabledRemoteNotificationTypes(), 7u);
    // The delegate logs the token by its size, 32 bytes.
    app.answerRemoteRegistration(Data(32, 0xab));
    EXPECT_EQ(delegate->log.back(), "token 32");
    app.failRemoteRegistration("no push here");
    EXPECT_EQ(delegate->log.back(), "no token: no push here");
    app.enterBackground();
    // With the opened flag the notification arrives while inactive, logged as 1, and another entry
    // follows it, so it is second to last.
    app.receiveRemoteNotification({{"type", 3}, {"url", "http://a"}}, true);
    EXPECT_EQ(delegate->log[delegate->log.size() - 2], "remote 1 http://a");  // inactive while opened
    app.receiveRemoteNotification({{"url", "http://b"}});
    EXPECT_EQ(delegate->log.back(), "remote 0 http://b");

    std::vector<std::pair<std::string, Rect>> kb;
    auto t1 = NotificationCenter::defaultCenter().addObserver(KeyboardWillShowNotification, [&](const Notification& n) {
        kb.push_back({"willShow", Application::keyboardFrameEnd(n)});
    });
    auto t2 = NotificationCenter::defaultCenter().addObserver(KeyboardDidHideNotification, [&](const Notification& n) {
        kb.push_back({"didHide", Application::keyboardFrameEnd(n)});
    });
    UiDriver::showKeyboard();
    UiDriver::hideKeyboard();
    ASSERT_EQ(kb.size(), 2u);
    // The keyboard ends 216 points tall at y 352, so its bottom is 352 + 216 = 568. When hidden,
    // its end frame starts at y 568.
    EXPECT_EQ(kb[0].second, (Rect{0, 352, 320, 216}));
    EXPECT_EQ(kb[1].first, "didHide");
    EXPECT_EQ(kb[1].second.y(), 568);
}

namespace {
// The listener logs each button index and the alert's tag, in the order the alert calls it.
class AlertListener : public AlertViewDelegate {
public:
    void alertViewClickedButton(AlertView& a, int i) override { log.push_back("clicked " + std::to_string(i) + " tag " + std::to_string(a.tag())); }
    void alertViewWillDismiss(AlertView&, int i) override { log.push_back("will " + std::to_string(i)); }
    void alertViewDidDismiss(AlertView&, int i) override { log.push_back("did " + std::to_string(i)); }
    std::vector<std::string> log;
};
}  // namespace

TEST_F(ApplicationTest, PlatformAlertIsAnsweredByTheTest) {
    auto listener = std::make_shared<AlertListener>();
    // The cancel title "查看" takes index 0, and the other title "知道了" takes index 1.
    auto alert = AlertView::create("途卡打车", "您预约的订单将在半小时后出发~", listener, "查看", {"知道了"});
    alert->setTag(12);
    alert->show();
    // After the alert is shown, dropping this pointer leaves it on screen.
    alert.reset();  // a shown alert keeps itself
    ASSERT_NE(UiDriver::alert(), nullptr);
    EXPECT_EQ(UiDriver::alert()->buttonTitle(0), "查看");
    EXPECT_EQ(UiDriver::alert()->firstOtherButtonIndex(), 1);
    // Answering by title gives clicked, will-dismiss and did-dismiss, all with index 1. Once
    // dismissed, no alert is left to answer.
    EXPECT_TRUE(UiDriver::answerAlert("知道了"));
    EXPECT_EQ(listener->log, (std::vector<std::string>{"clicked 1 tag 12", "will 1", "did 1"}));
    EXPECT_EQ(UiDriver::alert(), nullptr);
    EXPECT_FALSE(UiDriver::answerAlert(0));
}
