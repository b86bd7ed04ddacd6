#pragma once
// Base of every page of the order flow. A page is not a view controller: it draws into one
// shared super view (the home container's) above the shared map, through its bottom panel, an
// optional middle view and its items in the page stack's bar. The page stack drives it with
// the *TK hooks in fixed orders; on each appearance it declares its order type and map state
// to the map and the shared state. Each page owns its server client and its progress HUD, and
// handles failed requests the same way: one transport-failure toast per appearance, a toast
// for an error reply (errno 104 stays silent). Main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Classes/TuKaKit/Api/TKApiAccess.h"
#include "Classes/TuKaKit/Api/TKApiAccessDelegate.h"
#include "Classes/TuKaKit/DataCenter/TKOrderType.h"
#include "Classes/TuKaKit/TKBase/TKMiddleViewBase.h"
#include "Classes/TuKaKit/TKBase/TKOrderBottomViewBase.h"
#include "Classes/TuKaKit/TKBase/TKOrderViewControllerDelegate.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHUD.h"

class TKNavigationBar;
class TKNavigationBarView;
class TKRequestModel;

class TKOrderViewController : public TKApiAccessDelegate,
                              public plat::ProgressHUDDelegate,
                              public std::enable_shared_from_this<TKOrderViewController> {
protected:
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    static constexpr const char* kNetFailureText = "网络出问题咯，请检查网络~";
    static constexpr const char* kNoReplyText = "联网失败";
    static constexpr int kSilentErrorCode = 104;

    // initWithSuperView:navigationController:
    static std::shared_ptr<TKOrderViewController> create(plat::ViewPtr superView,
                                                         std::weak_ptr<plat::NavigationController> navigationController);
    TKOrderViewController(Passkey, plat::ViewPtr superView,
                          std::weak_ptr<plat::NavigationController> navigationController);
    ~TKOrderViewController() override;
    TKOrderViewController(const TKOrderViewController&) = delete;
    TKOrderViewController& operator=(const TKOrderViewController&) = delete;

    // ---- hooks the page stack calls ----
    virtual void viewWillAppearTK(bool animated);
    virtual void viewWillDisappearTK(bool /*animated*/) {}
    virtual void pushPreAnimateTK(bool) {}
    virtual void pushAnimateTK(bool) {}
    virtual void pushNewVCAnimateTK(bool) {}
    virtual void pushPostAnimateTK(bool) {}
    virtual void popPreAnimateTK(bool) {}
    virtual void popAnimateTK(bool) {}
    virtual void popPostAnimateTK(bool) {}
    // Centres the title and clears both error flags.
    virtual void viewDidAppearTK(bool animated);
    // Drops the panel, the middle view, the HUD and the previous page's bar items; with
    // keepBarItems false also the bar's current items.
    virtual void viewDidDisappearTK(bool keepBarItems);

    void removeBottomView();
    // Does nothing without a panel. The page stack places panels through it, so a page may
    // keep its panel offset.
    virtual void setBottomViewFrame(const plat::Rect& frame);
    virtual void removeAllSubViews() {}
    // The origin that puts a panel of that size on the super view's bottom edge.
    plat::Point pointOfBottomView(plat::Size size) const;

    // ---- the bar ----
    // The previous title stays as the bar's last title for the swap.
    void setTitle(const std::optional<std::string>& text);
    // Bold 20, orange; text width kept within 30..100, plus 20 (nil counts as 30).
    static std::shared_ptr<plat::Label> createOrderTitle(const std::optional<std::string>& text);
    static std::shared_ptr<plat::Label> createForButtonOrderTitle(const std::optional<std::string>& text,
                                                                  const plat::Rect& frame);
    void setTitleImage(plat::ImagePtr image, const plat::Rect& frame);
    void setLeftButton(const std::shared_ptr<plat::Button>& button);
    std::shared_ptr<plat::Button> setLeftButtonImage(plat::ImagePtr image, float buttonWidth,
                                                     plat::EdgeInsets imageEdgeInsets);
    void setRightButton(const std::shared_ptr<plat::Button>& button);
    std::shared_ptr<plat::Button> setRightButtonTitle(const std::optional<std::string>& text, float buttonWidth);
    void setBackButton();
    void setBackToMyOrderButton();
    // Snapshot for the history screen, the delegate's switch, then back to the root at once.
    virtual void backToMyOrderButtonClicked(plat::Control& sender);
    std::shared_ptr<plat::Button> setRightButtonWithTitle(const std::optional<std::string>& text);
    virtual void backButtonClicked(plat::Control& sender);

    // ---- what the page stands for ----
    virtual bool mapIsHidden() const { return false; }
    virtual bool shouldChangeOrderTypeCommonState() const { return true; }
    virtual TKOrderType getOrderType() const { return TKOrderType::None; }
    virtual TKMapState getCommonState() const { return TKMapState::Idle; }
    virtual void stopTimer() {}
    // The home page's one-second tick calls polling on the top page when it answers true.
    virtual bool shouldUsePollingTimer() const { return false; }
    virtual void polling() {}

    // The page stack calls it once the page's pop begins or a jump to the root drops it: from
    // then on the page is off the stack and acts on nothing: its own timers and delayed calls
    // stop and no reply reaches it (a client made later reports to nobody).
    void beginLeavingTK();
    bool hasBegunToLeave() const { return hasBegunToLeave_; }
    // This page is the page stack's top page (a page that has begun to leave never is).
    bool isTopPage() const;

    // ---- server client, HUD and failures ----
    // Without a delegate on a page that has begun to leave.
    void createApiAccess();
    // Cancels the client's requests under way, then removeApiAccess: nothing of them comes back.
    void dropServerRequests();
    // Late replies of the old client go nowhere.
    void removeApiAccess();
    // Over the navigation controller's view, or over the alert box's window while one shows.
    void createProgressHUD(const std::string& labelText);
    void removeProgressHUD();
    // true for a valid reply; otherwise a failure toast unless this appearance already showed
    // one or the reply is errno 104 with a message.
    bool commonProcessModel(const std::shared_ptr<TKRequestModel>& model);
    void tkApiAccessFailWithErrorWithType(TKApiAccess& access, const std::optional<plat::HttpError>& error,
                                          int type) override;
    void hudWasHidden(plat::ProgressHUD&) override {}
    // Shows the reply's message (or "联网失败") whatever the flags: a toast or an alert box.
    void showErrorModel(const std::shared_ptr<TKRequestModel>& model, bool isDialog);

    // The page stack's delegate (the home container), if any.
    std::shared_ptr<TKOrderViewControllerDelegate> stackDelegate() const;
    std::shared_ptr<TKNavigationBarView> barView() const;

    // ---- fields ----
    bool hasShowDataError() const { return hasShowDataError_; }
    void setHasShowDataError(bool v) { hasShowDataError_ = v; }
    bool hasShowNetError() const { return hasShowNetError_; }
    void setHasShowNetError(bool v) { hasShowNetError_ = v; }
    const plat::ViewPtr& superView() const { return superView_; }
    void setSuperView(plat::ViewPtr v) { superView_ = std::move(v); }
    std::shared_ptr<plat::NavigationController> navigationController() const { return navigationController_.lock(); }
    void setNavigationController(std::weak_ptr<plat::NavigationController> v) { navigationController_ = std::move(v); }
    const std::shared_ptr<TKMiddleViewBase>& middleView() const { return middleView_; }
    void setMiddleView(std::shared_ptr<TKMiddleViewBase> v) { middleView_ = std::move(v); }
    const std::shared_ptr<TKOrderBottomViewBase>& bottomView() const { return bottomView_; }
    void setBottomView(std::shared_ptr<TKOrderBottomViewBase> v) { bottomView_ = std::move(v); }
    // The stack owns its pages, so the page's link back is weak.
    std::shared_ptr<TKNavigationBar> navigationBarTK() const { return navigationBarTK_.lock(); }
    void setNavigationBarTK(std::weak_ptr<TKNavigationBar> v) { navigationBarTK_ = std::move(v); }
    std::weak_ptr<TKOrderViewControllerDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<TKOrderViewControllerDelegate> v) { delegate_ = std::move(v); }
    const std::shared_ptr<TKApiAccess>& apiAccess() const { return apiAccess_; }
    void setApiAccess(std::shared_ptr<TKApiAccess> v) { apiAccess_ = std::move(v); }
    const plat::ProgressHUDPtr& progressHUD() const { return progressHUD_; }
    void setProgressHUD(plat::ProgressHUDPtr v) { progressHUD_ = std::move(v); }

private:
    bool hasBegunToLeave_ = false;
    bool hasShowDataError_ = false;
    bool hasShowNetError_ = false;
    plat::ViewPtr superView_;
    std::weak_ptr<plat::NavigationController> navigationController_;
    std::shared_ptr<TKMiddleViewBase> middleView_;
    std::shared_ptr<TKOrderBottomViewBase> bottomView_;
    std::weak_ptr<TKNavigationBar> navigationBarTK_;
    std::weak_ptr<TKOrderViewControllerDelegate> delegate_;
    std::shared_ptr<TKApiAccess> apiAccess_;
    plat::ProgressHUDPtr progressHUD_;
};
