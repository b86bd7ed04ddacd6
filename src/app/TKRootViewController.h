#pragma once
// The home container: the first content screen of the side menu and the home of the order
// flow. On its first appearance it shows the first-launch guide or, once per installation, the
// what's-new page, puts the one shared map under a 44-pt bar, and builds the page stack with
// the home page as its root. It takes the pages' cross-screen requests (as the stack's
// delegate), keeps the server configuration fresh, reports activations, and owns the
// process-wide reactions to network errors, invalid tokens and opened remote notifications.
// Main thread only, except the network-error notification, which arrives on a worker thread.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Classes/MoreModules/LoginModule/TKLoginViewControllerDelegate.h"
#include "Classes/TuKaKit/Api/TKApiAccess.h"
#include "Classes/TuKaKit/Api/TKApiAccessDelegate.h"
#include "Classes/TuKaKit/CommonView/TKAlertViewDelegate.h"
#include "Classes/TuKaKit/TKBase/TKOrderViewControllerDelegate.h"
#include "app/TKRootViewControllerDelegate.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Value.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ViewController.h"

class DLLaunchViewController;
class GHRevealViewController;
class TKMainMenuViewController;
class TKNavigationBar;
class TKOrderViewController;

class TKRootViewController : public plat::ViewController,
                             public TKOrderViewControllerDelegate,
                             public TKApiAccessDelegate,
                             public TKAlertViewDelegate,
                             public TKLoginViewControllerDelegate {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    using RevealBlock = std::function<void()>;

    // Alert-box tags of the prompts.
    static constexpr int kTagAppComment = 4;
    static constexpr int kTagCommonAddress = 5;
    static constexpr int kTagServerError = 6;
    // The configuration is fetched this long after the last request for it, and only when the
    // one in force is older than TKGlobalSetting's 1800 s.
    static constexpr double kConfigDelay = 10.0;
    static constexpr double kActiveDelay = 10.0;
    static constexpr double kPromptDelay = 2.0;
    static constexpr double kHandOffDelay = 1.5;
    static constexpr const char* kShowUpdateKey = "show_update";
    static constexpr const char* kDefaultActivityTitle = "途卡活动";

    TKRootViewController(Passkey, RevealBlock revealBlock, std::weak_ptr<GHRevealViewController> reveal);
    ~TKRootViewController() override;
    // initWithTitle:withRevealBlock:revealViewController:
    static std::shared_ptr<TKRootViewController> create(std::string title, RevealBlock revealBlock,
                                                        std::weak_ptr<GHRevealViewController> revealViewController);
    const char* className() const override { return "TKRootViewController"; }
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    // Where the application delegate's first-launch flag is read and cleared. Unset: never a
    // first launch.
    void setFirstLaunchFlag(std::function<bool()> isFirstLaunch, std::function<void()> clearFirstLaunch);
    // The guide or the what's-new page, then (once) the map, the home page and the page stack.
    void addMapLoadLaunchIfNeed();
    // "tkmmvc": the first-launch guide was closed.
    void dismissvc();

    // ---- side menu and screens ----
    // Slides the screenshot a side-menu screen left in the shared state away to the right.
    void popCurrentScreen();
    void createMaskImageView();
    void removeMaskImageView();
    // The touch shield while the side menu is open; its drags move the menu.
    void addMaskView();
    void removeMaskView();
    void revealViewControllerShowChanged(bool showing);
    // Drags of the page stack's bar: to the side-menu container only when logged in, at the
    // root page and not while it records.
    void dragContentView(plat::GestureRecognizer& gesture);
    void revealSidebar();
    // Presents the login screen (enter type 2) in its own navigation controller.
    void presentLoginViewController();
    void orderViewControllerSwitchToMyOrder();

    // ---- configuration and activation ----
    void getConfigMaybe();
    void initData();
    void sendActiveDataMaybe();
    void getCurrentCity(const plat::Value& cityName);

    // ---- prompts, errors, tokens, notifications ----
    void showAppComment();
    void showSetupCommonAddress();
    // The network-error notification, from any thread: handed to the main thread.
    static void errorTip(std::weak_ptr<TKRootViewController> weak, const plat::Notification& notification);
    void errorTipOnMainThread(int status, const plat::Value& userInfo);
    // The alert text for an HTTP status (0 for a time-out); none for a status that shows nothing.
    static std::optional<std::string> serverErrorMessage(int status);
    void invalidTokenNotification();
    void loginToactivityView(const plat::Value& payload);
    void romoteNotifierInfo(const plat::Value& payload);

    // ---- TKOrderViewControllerDelegate ----
    bool orderViewControllerRevealSidebar(TKOrderViewController&) override;
    bool orderViewControllerSwitchToMyOrder(TKOrderViewController&) override;
    bool orderViewControllerWithOid(TKOrderViewController&, const std::string& oid) override;
    bool orderViewControllerGetConfigData(TKOrderViewController&) override;
    bool orderViewControllerShowAppComment(TKOrderViewController&) override;
    bool orderViewControllerSetupCommonAddress(TKOrderViewController&) override;
    bool orderViewControllerWaitResponse(TKOrderViewController&, TKOrderType orderType) override;
    bool orderViewControllerPreWaitResponse(TKOrderViewController&) override;
    bool orderViewControllerShowMsg(TKOrderViewController&, const std::string& msg) override;

    // ---- TKApiAccessDelegate ----
    void tkApiAccessActiveModel(TKApiAccess&, Ptr<TKRequestModel> model) override;
    std::optional<bool> tkApiAccessGetConfigModel(TKApiAccess&, Ptr<TKConfigModel> model) override;
    void tkApiAccessSaveConfigData(TKApiAccess&, const plat::Value& data) override;

    // ---- TKAlertViewDelegate, TKLoginViewControllerDelegate ----
    std::optional<bool> alertView(TKAlertView& alertView, int clickedIndex) override;
    void loginViewControllerSuccessed(TKLoginViewController&, int) override {}
    void loginViewControllerDismiss() override;

    // ---- fields ----
    bool shouldProcessOffline() const { return shouldProcessOffline_; }
    void setShouldProcessOffline(bool v) { shouldProcessOffline_ = v; }
    std::weak_ptr<TKRootViewControllerDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<TKRootViewControllerDelegate> d) { delegate_ = std::move(d); }
    const RevealBlock& revealBlock() const { return revealBlock_; }
    std::shared_ptr<GHRevealViewController> revealViewController() const { return revealViewController_.lock(); }
    bool hasAddMap() const { return hasAddMap_; }
    bool hasShowServerError() const { return hasShowServerError_; }
    const std::shared_ptr<TKNavigationBar>& navigationBarTK() const { return navigationBarTK_; }
    const std::shared_ptr<TKMainMenuViewController>& orderViewController() const { return orderViewController_; }
    const std::shared_ptr<TKApiAccess>& apiAccess() const { return apiAccess_; }
    const plat::ViewPtr& maskView22() const { return maskView22_; }
    const std::shared_ptr<plat::ImageView>& maskImageView() const { return maskImageView_; }
    std::shared_ptr<DLLaunchViewController> lavc() const { return lavc_.lock(); }
    const plat::Value& activityInfo() const { return activityInfo_; }

private:
    std::shared_ptr<TKRootViewController> self();
    void observe(const std::string& name, std::function<void(TKRootViewController&, const plat::Notification&)> fn);
    // Later on the main loop, owned by this screen (so that it can be cancelled by key).
    void later(double delay, std::function<void(TKRootViewController&)> fn, const std::string& key = {});
    void presentInNavigation(const std::shared_ptr<plat::ViewController>& controller);

    RevealBlock revealBlock_;
    std::weak_ptr<GHRevealViewController> revealViewController_;
    std::weak_ptr<TKRootViewControllerDelegate> delegate_;
    std::function<bool()> isFirstLaunch_;
    std::function<void()> clearFirstLaunch_;
    bool shouldProcessOffline_ = true;
    bool hasAddMap_ = false;
    bool hasShowServerError_ = false;
    std::shared_ptr<TKNavigationBar> navigationBarTK_;
    std::shared_ptr<TKMainMenuViewController> orderViewController_;
    std::shared_ptr<TKApiAccess> apiAccess_;
    plat::ViewPtr maskView22_;
    std::shared_ptr<plat::ImageView> maskImageView_;
    std::weak_ptr<DLLaunchViewController> lavc_;
    plat::Value activityInfo_;
    std::vector<plat::ObserverToken> observers_;
};
