#pragma once
// The application delegate: launches the client (crash capture, analytics, the map kit, the
// chat app and the crash reporter, the side menu with its content screens in the key window,
// location, push registration, the version check) and follows the application's life cycle,
// opened URLs, chat-app responses, the push token and notifications. Holds no order logic.
// Main thread only, except where said.
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Classes/TuKaKit/Api/TKApiAccess.h"
#include "app/TKMenuViewController.h"
#include "platform/map/MapManager.h"
#include "platform/sdk/ChatApp.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

class GHRevealViewController;

class TKAppDelegate : public plat::ApplicationDelegate,
                      public plat::ChatAppResponseReceiver,
                      public plat::MapGeneralDelegate,
                      public TKApiAccessDelegate,
                      public std::enable_shared_from_this<TKAppDelegate> {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    static constexpr const char* kEverLaunchedKey = "everLaunched_v%@";
    static constexpr const char* kFirstLaunchKey = "firstLaunch_v%@";
    static constexpr const char* kTokenKey = "tokenStr";
    static constexpr double kVersionCheckDelay = 3.0;
    static constexpr double kDeviceTokenDelay = 5.0;

    explicit TKAppDelegate(Passkey) {}
    static std::shared_ptr<TKAppDelegate> create();

    // Makes the delegate and launches the application with it (the window is shown, the
    // launch's timers and requests are under way); running the loop is the caller's.
    static std::shared_ptr<TKAppDelegate> launch(const plat::LaunchOptions& options = {});
    // The delegate of the running application; null before launch.
    static std::shared_ptr<TKAppDelegate> shared();

    // Deployment values: TUKA_CHATAPP_ID and TUKA_CRASH_REPORTER_KEY when set and not empty.
    static std::string chatAppId();
    static std::string crashReporterKey();
    // The platform's text form of a push token: "<" hexadecimal groups of four bytes ">".
    static std::string deviceTokenDescription(const plat::Data& token);

    std::vector<std::shared_ptr<plat::ViewController>> buildControllers();
    std::vector<TKMenuViewController::CellInfo> buildCellsInfo();

    // Application delegate.
    bool didFinishLaunching(plat::Application& app, const plat::LaunchOptions& options) override;
    void didBecomeActive(plat::Application& app) override;
    void willResignActive(plat::Application&) override {}
    void didEnterBackground(plat::Application& app) override;
    void willEnterForeground(plat::Application& app) override;
    void willTerminate(plat::Application& app) override;
    bool openURL(plat::Application& app, const std::string& url, const std::string& sourceApplication,
                 const plat::Value& annotation) override;
    void didRegisterForRemoteNotifications(plat::Application& app, const plat::Data& deviceToken) override;
    void didFailToRegisterForRemoteNotifications(plat::Application& app, const std::string& error) override;
    void didReceiveRemoteNotification(plat::Application& app, const plat::Value& payload) override;
    void didReceiveLocalNotification(plat::Application& app, const plat::LocalNotification& notification) override;

    // Chat app.
    void onResp(const plat::ChatAppResponse& response) override;

    void collectDeviceTokenDelay();
    void keepActive();
    void lookVersionDelay();
    void lookVersion();

    // What the launch did, step by step, in order.
    const std::vector<std::string>& launchSteps() const { return launchSteps_; }
    // Whether the version check started at launch has sent its request and ended (any thread).
    bool versionCheckDone() const;

    const std::shared_ptr<plat::Window>& window() const { return window_; }
    void setWindow(std::shared_ptr<plat::Window> w) { window_ = std::move(w); }
    const std::shared_ptr<plat::MapManager>& mapManager() const { return mapManager_; }
    void setMapManager(std::shared_ptr<plat::MapManager> m) { mapManager_ = std::move(m); }
    bool firstLaunch() const { return firstLaunch_; }
    void setFirstLaunch(bool v) { firstLaunch_ = v; }
    const std::shared_ptr<GHRevealViewController>& revealController() const { return revealController_; }
    void setRevealController(std::shared_ptr<GHRevealViewController> c) { revealController_ = std::move(c); }
    const std::shared_ptr<TKMenuViewController>& menuController() const { return menuController_; }
    void setMenuController(std::shared_ptr<TKMenuViewController> c) { menuController_ = std::move(c); }
    const std::shared_ptr<TKApiAccess>& apiAccess() const { return apiAccess_; }
    void setApiAccess(std::shared_ptr<TKApiAccess> a) { apiAccess_ = std::move(a); }
    plat::BackgroundTaskId bgIdentifier() const { return bgIdentifier_; }

private:
    void decideFirstLaunch();
    // Makes the services that installServices()'s hooks reach (the audio manager) and gives the
    // current-address service its bubble presenter.
    static void registerServiceHooks();
    // What home leads to, readied while it stands idle.
    void registerWarmUps();
    void postRemoteNotification(const plat::Value& payload);
    TKApiAccess& api();
    void step(const char* name) { launchSteps_.emplace_back(name); }

    std::shared_ptr<plat::Window> window_;
    std::shared_ptr<plat::MapManager> mapManager_;
    bool firstLaunch_ = false;
    std::shared_ptr<GHRevealViewController> revealController_;
    std::shared_ptr<TKMenuViewController> menuController_;
    std::shared_ptr<TKApiAccess> apiAccess_;
    plat::BackgroundTaskId bgIdentifier_ = plat::kInvalidBackgroundTask;
    std::vector<std::string> launchSteps_;
    std::shared_ptr<std::atomic<int>> versionCheck_ = std::make_shared<std::atomic<int>>(0);
};
