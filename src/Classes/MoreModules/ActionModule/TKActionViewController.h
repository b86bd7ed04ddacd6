/*
 * Declares the controller as the delegate of its web view, its API access, its share bar and its
 * action sheet, so every callback of the share flow lands on this one object. The private methods
 * carry the flow from the share bar's targets to each platform.
 */
#pragma once
// The activity web page: presented modally (create()) or as a side-menu content screen. A link
// that asks to share ("shareclick", a grade after the colon) slides the share bar up; a target
// fetches the share texts for the grade and goes on to the microblog compose screen or the
// chat-app share. Only http and https pages load.
#include <memory>
#include <optional>
#include <string>

#include "Classes/MoreModules/ShareToFriendModule/TKShareMenuView.h"
#include "Classes/MoreModules/TKMoreBaseViewController.h"
#include "Classes/MoreModules/ActionModule/TKWebView.h"
#include "Classes/TuKaKit/Api/TKApiAccess.h"
#include "Classes/TuKaKit/Api/TKApiAccessDelegate.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/ProgressHUD.h"

// Only a pointer is held here, so a forward declaration is enough.
class TKLotteryShareModel;

class TKActionViewController : public TKMoreBaseViewController,
                               public TKWebViewDelegate,
                               public TKApiAccessDelegate,
                               public ShareClickedDelegate,
                               public plat::ActionSheetDelegate {
public:
    // Both the bar's height and the distance it slides.
    static constexpr float kShareBarHeight = 105;
    // Used for both showing and hiding, in seconds.
    static constexpr double kShareSlideDuration = 0.3;

    // Needs a Passkey, so the object is made through create(), which also calls setUp.
    TKActionViewController(Passkey p, std::string title, RevealBlock revealBlock,
                           std::weak_ptr<GHRevealViewController> revealViewController)
        : TKMoreBaseViewController(p, std::move(title), std::move(revealBlock), std::move(revealViewController)) {}
    // Presented modally.
    static std::shared_ptr<TKActionViewController> create();
    // As a side-menu content screen.
    static std::shared_ptr<TKActionViewController> create(std::string title, RevealBlock revealBlock,
                                                          std::weak_ptr<GHRevealViewController> revealViewController);
    ~TKActionViewController() override;
    const char* className() const override { return "TKActionViewController"; }
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    const std::optional<std::string>& contentUrlString() const { return contentUrlString_; }
    void setContentUrlString(std::optional<std::string> v) { contentUrlString_ = std::move(v); }
    const std::optional<std::string>& navTitle() const { return navTitle_; }
    // Also updates the bar's title at once if the view is already loaded.
    void setNavTitle(std::optional<std::string> v);
    bool isPrensent() const { return isPrensent_; }
    // Must be set before the page appears, because viewWillAppear reads it to decide on the
    // dismiss button.
    void setIsPrensent(bool v) { isPrensent_ = v; }

    std::shared_ptr<TKWebView> webView() const { return webView_; }
    std::shared_ptr<TKLotteryShareModel> lotteryShareModel() const { return lotteryShareModel_; }
    const std::string& grade() const { return grade_; }
    // 0 before any target is pressed; then 1 Sina, 2 Tencent, 3 chat app.
    int shareToStyle() const { return shareToStyle_; }
    std::shared_ptr<plat::View> background() const { return background_; }
    std::shared_ptr<TKShareMenuView> shareMenuView() const { return shareMenuView_; }

    // The share bar.
    void showShareMenu();
    void hideShareMenu();
    void weiboClicked() override;
    void tencentClicked() override;
    void wechatClicked() override;

    std::optional<bool> tkWebViewShouldStartLoadWithRequest(TKWebView& webView, const plat::UrlRequest& request,
                                                            plat::WebViewNavigationType type) override;
    void tkApiAccessLotteryShareModel(TKApiAccess& api, Ptr<TKLotteryShareModel> model) override;
    // A failed request shows nothing and leaves the bar as it was.
    void tkApiAccessFailWithErrorWithType(TKApiAccess&, const std::optional<plat::HttpError>&, int) override {}
    void actionSheetClickedButton(plat::ActionSheet& sheet, int index) override;

protected:
    // Returned as this screen's default title.
    std::string defaultTitle() const override { return "途卡活动"; }

private:
    std::shared_ptr<TKActionViewController> self();
    void readySinaShare();
    void readyTencentShare();
    void readyMicroblogShare(int platform);
    void sendWeibo(int platform);
    void shareToWechat();
    void dismissPage();

    // contentUrlString_ is read once, in viewDidLoad, so it must be set before the view loads.
    std::optional<std::string> contentUrlString_, navTitle_;
    bool isPrensent_ = false;
    std::shared_ptr<TKWebView> webView_;
    std::shared_ptr<TKApiAccess> apiAccess_;
    std::shared_ptr<TKLotteryShareModel> lotteryShareModel_;
    // Empty until the first shareclick address arrives.
    std::string grade_;
    std::shared_ptr<plat::View> background_;
    std::shared_ptr<TKShareMenuView> shareMenuView_;
    int shareToStyle_ = 0;
    // Made only in presented mode, on first appearance.
    std::shared_ptr<plat::Button> dismissButton_;
};
