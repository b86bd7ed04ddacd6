#pragma once
// The application: its life-cycle state and notifications, its windows, background tasks,
// opened URLs, local notifications (on the clock), push registration, badge, status bar and
// keyboard. Where no real service exists the application records what was asked and lets a
// test (or the simulator) answer: a push token, a user opening a notification, a keyboard.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Value.h"
#include "platform/ui/Geometry.h"

namespace plat {

class Window;
class Application;

enum class ApplicationState { Active = 0, Inactive = 1, Background = 2 };

using BackgroundTaskId = unsigned long;
inline constexpr BackgroundTaskId kInvalidBackgroundTask = 0;

namespace remote_notification {
enum Types : unsigned { None = 0, Badge = 1, Sound = 2, Alert = 4 };
}

struct LocalNotification {
    std::optional<Date> fireDate;  // none: fires at once
    std::string alertBody;
    std::string alertAction;       // the action button's title; empty: the platform's
    bool hasAction = true;
    std::string soundName;         // empty: none; "default": the platform's sound
    Value userInfo;                // null or a dictionary
    int applicationIconBadgeNumber = 0;

    bool operator==(const LocalNotification&) const = default;
};
using LocalNotificationPtr = std::shared_ptr<LocalNotification>;

struct LaunchOptions {
    LocalNotificationPtr localNotification;
    std::optional<Value> remoteNotification;
    std::optional<std::string> url;
};

// Every method has a default body; the application delegate overrides what it handles.
class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;
    virtual bool didFinishLaunching(Application&, const LaunchOptions&) { return true; }
    virtual void didBecomeActive(Application&) {}
    virtual void willResignActive(Application&) {}
    virtual void didEnterBackground(Application&) {}
    virtual void willEnterForeground(Application&) {}
    virtual void willTerminate(Application&) {}
    virtual bool openURL(Application&, const std::string& /*url*/, const std::string& /*sourceApplication*/,
                         const Value& /*annotation*/) {
        return false;
    }
    virtual void didRegisterForRemoteNotifications(Application&, const Data& /*deviceToken*/) {}
    virtual void didFailToRegisterForRemoteNotifications(Application&, const std::string& /*error*/) {}
    virtual void didReceiveRemoteNotification(Application&, const Value& /*payload*/) {}
    virtual void didReceiveLocalNotification(Application&, const LocalNotification&) {}
};

// Notification names.
inline constexpr const char* ApplicationDidFinishLaunchingNotification = "plat.ApplicationDidFinishLaunching";
inline constexpr const char* ApplicationDidBecomeActiveNotification = "plat.ApplicationDidBecomeActive";
inline constexpr const char* ApplicationWillResignActiveNotification = "plat.ApplicationWillResignActive";
inline constexpr const char* ApplicationDidEnterBackgroundNotification = "plat.ApplicationDidEnterBackground";
inline constexpr const char* ApplicationWillEnterForegroundNotification = "plat.ApplicationWillEnterForeground";
inline constexpr const char* ApplicationWillTerminateNotification = "plat.ApplicationWillTerminate";
inline constexpr const char* KeyboardWillShowNotification = "plat.KeyboardWillShow";
inline constexpr const char* KeyboardDidShowNotification = "plat.KeyboardDidShow";
inline constexpr const char* KeyboardWillHideNotification = "plat.KeyboardWillHide";
inline constexpr const char* KeyboardDidHideNotification = "plat.KeyboardDidHide";
// Keys of the keyboard notifications' user info: frames as [x, y, width, height].
inline constexpr const char* KeyboardFrameBeginKey = "frameBegin";
inline constexpr const char* KeyboardFrameEndKey = "frameEnd";
inline constexpr const char* KeyboardAnimationDurationKey = "animationDuration";
inline constexpr const char* KeyboardAnimationCurveKey = "animationCurve";

class Application {
public:
    static Application& shared();
    // Seconds a background task may run after the application entered the background.
    static constexpr double kBackgroundTaskTime = 600;

    // Life cycle. launch() calls didFinishLaunching and makes the application active;
    // main() also runs the run loop until it stops.
    bool launch(std::shared_ptr<ApplicationDelegate> delegate, const LaunchOptions& options = {});
    int main(std::shared_ptr<ApplicationDelegate> delegate, const LaunchOptions& options = {});
    std::shared_ptr<ApplicationDelegate> delegate() const { return delegate_; }
    ApplicationState state() const { return state_; }
    void resignActive();     // active -> inactive
    void becomeActive();     // inactive -> active
    void enterBackground();  // (resign, then) background
    void enterForeground();  // background -> inactive -> active
    void terminate();

    // Windows: the visible ones, back to front (by level, then by when they were shown).
    std::vector<std::shared_ptr<Window>> windows() const;
    std::shared_ptr<Window> keyWindow() const { return key_.lock(); }

    // Background tasks. Ids start at 1; ending an unknown or invalid id does nothing.
    BackgroundTaskId beginBackgroundTask(std::function<void()> expirationHandler);
    void endBackgroundTask(BackgroundTaskId id);
    std::vector<BackgroundTaskId> backgroundTasks() const;
    double backgroundTimeRemaining() const;  // large while active
    void expireBackgroundTasks();            // runs the handlers now (tests)

    // URLs. openURL records every request and answers whether it could be opened; with an
    // opener (the desktop window's) the opener takes it and answers.
    bool openURL(const std::string& url);
    void setURLOpener(std::function<bool(const std::string& url)> opener) { opener_ = std::move(opener); }
    bool canOpenURL(const std::string& url) const;
    const std::vector<std::string>& openedURLs() const { return opened_; }
    void setCanOpenScheme(const std::string& scheme, bool can);  // http, https, tel, telprompt,
                                                                 // sms, mailto, itms(-apps) open
    // A URL handed to the application by another one.
    bool handleOpenURL(const std::string& url, const std::string& sourceApplication = {},
                       const Value& annotation = nullptr);

    // Local notifications fire on the clock: while active the delegate gets them; otherwise
    // they are shown (deliveredLocalNotifications, and through the presenter, else one line on
    // stderr) until the user opens one. Scheduled ones are kept in the sandbox: a launch with
    // the same sandbox arms them again, and the last one that fired while the process was not
    // running becomes the launch's notification, as if the user had opened it. A notification
    // over the bounds (kMaxScheduled, kMaxPayloadBytes) is refused with a line on stderr.
    static constexpr std::size_t kMaxScheduled = 64;
    static constexpr std::size_t kMaxPayloadBytes = 16 * 1024;
    void scheduleLocalNotification(const LocalNotificationPtr& notification);
    void presentLocalNotificationNow(const LocalNotificationPtr& notification);
    // Cancels the scheduled notification that is this one or equal to it.
    void cancelLocalNotification(const LocalNotification& notification);
    void cancelAllLocalNotifications();
    std::vector<LocalNotificationPtr> scheduledLocalNotifications() const;
    void setScheduledLocalNotifications(const std::vector<LocalNotificationPtr>& list);
    std::vector<LocalNotificationPtr> deliveredLocalNotifications() const { return delivered_; }
    // The user opens a shown notification: the application comes to the foreground and the
    // delegate gets it while inactive.
    void openLocalNotification(const LocalNotificationPtr& notification);
    void setNotificationPresenter(std::function<void(const LocalNotification&)> presenter) {
        presenter_ = std::move(presenter);
    }

    // Push. Registration waits for a test (or the simulator) to answer.
    void registerForRemoteNotificationTypes(unsigned types);
    unsigned enabledRemoteNotificationTypes() const { return remoteTypes_; }
    bool isRemoteRegistrationPending() const { return registrationPending_; }
    void answerRemoteRegistration(const Data& deviceToken);
    void failRemoteRegistration(const std::string& error);
    // A push arrives; opened means the user opened it from outside (the application comes
    // to the foreground first and gets it while inactive).
    void receiveRemoteNotification(const Value& payload, bool opened = false);

    int applicationIconBadgeNumber() const { return badge_; }
    void setApplicationIconBadgeNumber(int n) { badge_ = n; }

    bool isStatusBarHidden() const { return statusBarHidden_; }
    void setStatusBarHidden(bool hidden, bool animated = false);
    int statusBarStyle() const { return statusBarStyle_; }
    void setStatusBarStyle(int style) { statusBarStyle_ = style; }
    // The style the status bar is drawn in (1: light text): the key window's root controller
    // decides when there is one, as each screen knows what lies under the bar; else the style
    // set above.
    int shownStatusBarStyle() const;
    Rect statusBarFrame() const;
    bool isNetworkActivityIndicatorVisible() const { return networkIndicator_; }
    void setNetworkActivityIndicatorVisible(bool v) { networkIndicator_ = v; }
    bool isIdleTimerDisabled() const { return idleTimerDisabled_; }
    void setIdleTimerDisabled(bool d) { idleTimerDisabled_ = d; }

    // Keyboard: posts will-show and did-show (or will-hide and did-hide) with the frames.
    void showKeyboard(std::optional<Rect> endFrame = std::nullopt, double duration = 0.25);
    void hideKeyboard(double duration = 0.25);
    bool isKeyboardShown() const { return keyboardShown_; }
    Rect keyboardFrame() const { return keyboardFrame_; }
    static Rect keyboardFrameEnd(const Notification& notification);

    // Back to a fresh application (tests).
    void reset();

    // Called by windows.
    void windowVisibilityChanged(const std::shared_ptr<Window>& window);
    void windowGone(const Window* window);
    void setKeyWindow(const std::shared_ptr<Window>& window);

private:
    Application() = default;
    void post(const char* name, const Value& userInfo = nullptr);
    void deliverLocal(const LocalNotificationPtr& n);
    void armLocal(const LocalNotificationPtr& n);
    void saveScheduled();
    void loadScheduled() const;
    void chooseKeyWindow();

    std::shared_ptr<ApplicationDelegate> delegate_;
    ApplicationState state_ = ApplicationState::Inactive;
    std::vector<std::weak_ptr<Window>> shown_;
    std::weak_ptr<Window> key_;
    std::map<BackgroundTaskId, std::function<void()>> tasks_;
    BackgroundTaskId nextTask_ = 1;
    double backgroundSince_ = -1;
    std::vector<std::string> opened_;
    std::map<std::string, bool> schemes_;
    std::function<bool(const std::string&)> opener_;
    mutable std::vector<LocalNotificationPtr> scheduled_;
    mutable bool scheduledLoaded_ = false;
    mutable bool scheduledBlocked_ = false;  // the store stayed unread: never written over
    mutable std::vector<LocalNotificationPtr> missed_;  // fired while the process was not running
    std::function<void(const LocalNotification&)> presenter_;
    std::vector<LocalNotificationPtr> delivered_;
    unsigned remoteTypes_ = 0;
    bool registrationPending_ = false;
    int badge_ = 0, statusBarStyle_ = 0;
    bool statusBarHidden_ = false, networkIndicator_ = false, idleTimerDisabled_ = false;
    bool keyboardShown_ = false;
    Rect keyboardFrame_;
};

}  // namespace plat
