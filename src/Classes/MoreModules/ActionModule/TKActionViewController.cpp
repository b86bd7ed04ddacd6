/*
 * Runs the activity web page and its share flow. viewDidLoad builds the web view and loads
 * contentUrlString_, and every navigation then passes through tkWebViewShouldStartLoadWithRequest.
 * A "shareclick" address stores grade_ and slides up the share bar. Each target button records
 * shareToStyle_ and asks the API for the share texts of grade_. tkApiAccessLotteryShareModel
 * stores the reply and, by shareToStyle_, either prepares a microblog share or downloads the
 * chat-app picture and then shows the chat-app sheet. A reply is always routed by the target
 * pressed most recently.
 */
#include "Classes/MoreModules/ActionModule/TKActionViewController.h"

#include <algorithm>
#include <cctype>

#include "Classes/Model/RequestModel/TKLotteryShareModel.h"
#include "Classes/MoreModules/ShareToFriendModule/TKSNSHelper.h"
#include "Classes/MoreModules/ShareToFriendModule/TKSendWbViewController.h"
#include "Classes/MoreModules/ShareToFriendModule/TKShareHelper.h"
#include "Classes/MoreModules/TKBarButtonFader.h"
#include "Classes/TuKaKit/Api/TKApiSettings.h"
#include "Classes/TuKaKit/CommonView/TKCommonView.h"
#include "Classes/TuKaKit/CommonView/TKNavViewController.h"
#include "Classes/TuKaKit/CommonView/TKSoundHook.h"
#include "Classes/TuKaKit/CoreKit/TukAnalytics.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "orvan-framework/Library/OVLoger.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Value.h"
#include "platform/sdk/ChatApp.h"
#include "platform/sdk/ImageDownloader.h"
#include "platform/sdk/SocialShare.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/ViewAnimation.h"

namespace {

// These platform codes go to TKSNSHelper and to the compose screen, and readyMicroblogShare
// compares against kSinaWeibo to pick the presenter.
constexpr int kSinaWeibo = 11;
constexpr int kTencentWeibo = 12;

// Moves a view vertically and keeps its x, width and height. It runs inside animation blocks, so
// the move slides.
void setActionTop(const plat::ViewPtr& view, float top) {
    plat::Rect f = view->frame();
    f.origin.y = top;
    view->setFrame(f);
}

bool isHttpAddress(const std::string& url) {
    auto scheme = url.substr(0, url.find(':'));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
    return url.find(':') != std::string::npos && (scheme == "http" || scheme == "https");
}

}  // namespace

// Passes an empty title, no reveal block and no reveal controller.
std::shared_ptr<TKActionViewController> TKActionViewController::create() { return create({}, {}, {}); }

std::shared_ptr<TKActionViewController> TKActionViewController::create(
    std::string title, RevealBlock revealBlock, std::weak_ptr<GHRevealViewController> revealViewController) {
    auto c = std::make_shared<TKActionViewController>(Passkey{}, std::move(title), std::move(revealBlock),
                                                      std::move(revealViewController));
    // setUp runs only after the shared_ptr owns the controller, which matters because self()
    // relies on shared_from_this.
    setUp(c);
    return c;
}

TKActionViewController::~TKActionViewController() {
    // The dismiss button is handed to the navigation bar through TKBarButtonFader rather than to
    // this view, so it is taken off its superview here.
    if (dismissButton_) dismissButton_->removeFromSuperview();
}

std::shared_ptr<TKActionViewController> TKActionViewController::self() {
    // Valid only while a shared_ptr owns the controller. Every callback below captures the result
    // weakly or passes it as a weak delegate.
    return std::static_pointer_cast<TKActionViewController>(shared_from_this());
}

void TKActionViewController::viewDidLoad() {
    TKMoreBaseViewController::viewDidLoad();
    TKShareHelper::initUmengAppKey();
    // An empty or absent navTitle_ leaves the title as it is, and viewWillAppear then falls back
    // to title().
    if (navTitle_ && !navTitle_->empty()) navigationItem().setTitle(*navTitle_);

    // The page fills the view, which stays below the bar.
    setEdgesForExtendedLayout(plat::rect_edge::None);
    webView_ = TKWebView::create(view()->bounds());
    webView_->setAutoresizingMask(plat::autoresizing::FlexibleWidth | plat::autoresizing::FlexibleHeight);
    // With the tap gesture off, TKWebView::hitTest hands touches to the page, so its links and
    // buttons work.
    webView_->setEnableTapGesture(false);
    // A weak delegate keeps the web view from holding this controller alive.
    webView_->setTkDelegate(std::weak_ptr<TKWebViewDelegate>(self()));
    view()->addSubview(webView_);
    // A missing address loads an empty string, which the address check then refuses as not http or
    // https.
    webView_->loadRequest({contentUrlString_.value_or("")});

    // Made only once, so a reloaded view reuses the same API access and its pending replies.
    if (!apiAccess_) apiAccess_ = std::make_shared<TKApiAccess>(std::weak_ptr<TKApiAccessDelegate>(self()));
}

void TKActionViewController::viewWillAppear(bool animated) {
    TKMoreBaseViewController::viewWillAppear(animated);
    // The title is navTitle_ when it is set and non-empty; otherwise it is the controller's own
    // title().
    const std::string text = navTitle_ && !navTitle_->empty() ? *navTitle_ : title();
    auto label = TKCommonView::createTitleLabel(text);
    // The older systems' bar has less room: a long title goes to the plain 16.
    if (plat::Device::current().systemVersionNumber() < 6.0 && plat::utf16Length(text) >= 8)
        label->setFont(plat::Font::system(16));
    navigationItem().setTitleView(label);
    // Side-menu screens stop here and get no dismiss button.
    if (!isPrensent_) return;
    // Presented: the back button closes the page instead of going home through the menu.
    if (!dismissButton_) {
        // The button is made once and reused on every appearance. Its action holds the page only
        // weakly, so the button never keeps the page alive.
        dismissButton_ = TKBarButtonFader::makeFramedBackButton();
        std::weak_ptr<TKActionViewController> weak = self();
        dismissButton_->addAction(
            [weak](plat::Control&, const plat::Event*) {
                if (auto page = weak.lock()) page->dismissPage();
            },
            plat::control::TouchUpInside);
    }
    // Faded in on every appearance, matching the fade-out in viewWillDisappear.
    TKBarButtonFader::fadeIn(navigationController(), dismissButton_);
}

void TKActionViewController::viewWillDisappear(bool animated) {
    TKMoreBaseViewController::viewWillDisappear(animated);
    TKBarButtonFader::fadeOut(dismissButton_);
}

void TKActionViewController::dismissPage() {
    TKSoundHook::play("sfx_click");
    // Dismissing through the navigation controller closes the presented stack that holds this
    // page. Without a navigation controller nothing happens beyond the click sound.
    if (auto nav = navigationController()) nav->dismissViewController(true);
}

void TKActionViewController::setNavTitle(std::optional<std::string> v) {
    navTitle_ = std::move(v);
    // Before the view loads, only the field changes, and viewDidLoad applies it later.
    if (isViewLoaded() && navTitle_ && !navTitle_->empty()) navigationItem().setTitle(*navTitle_);
}

std::optional<bool> TKActionViewController::tkWebViewShouldStartLoadWithRequest(TKWebView&,
                                                                                const plat::UrlRequest& request,
                                                                                plat::WebViewNavigationType) {
    const std::string& url = request.mainDocument();
    // The word may appear anywhere in the address.
    if (url.find("shareclick") != std::string::npos) {
        TukAnalytics::didEvent("activity_share_btn_click");
        // The second ":"-separated piece is the grade.
        auto colon = url.find(':');
        // For "x:3:y" the colon is at 1 and the next at 3, so the grade is "3". For "shareclick:7"
        // the second find gives npos, and the huge length takes the rest, "7". With no colon at
        // all the grade is "0".
        grade_ = colon == std::string::npos ? "0" : url.substr(colon + 1, url.find(':', colon + 1) - colon - 1);
        showShareMenu();
        // Returning false keeps the web view from navigating to the share address.
        return false;
    }
    // This covers every other load, including the first one from viewDidLoad.
    if (!isHttpAddress(url)) {
        // Only the first 200 characters are logged, with secrets masked.
        OVLoger::GetInstance()->addLog("activity page refused an address that is not http or https: " +
                                           OVLoger::maskSecrets(url.substr(0, 200)),
                                       __FILE__, __func__, __LINE__, 2, true);
        return false;
    }
    // TKWebView turns true, or no answer, into letting the load go on.
    return true;
}

// The dim background and the bar are built once and reused. The bar starts just below the view, at
// y = height. For a view 460 high it slides up to 460 - 105 = 355.
void TKActionViewController::showShareMenu() {
    auto host = view();
    const plat::Rect b = host->bounds();
    if (!background_) {
        background_ = plat::View::create(b);
        background_->setBackgroundColor(plat::Color::black());
        background_->setAlpha(0.5f);
        background_->setAutoresizingMask(plat::autoresizing::FlexibleWidth | plat::autoresizing::FlexibleHeight);
        // A tap on the dimmed area closes the bar.
        background_->addGestureRecognizer(plat::TapGestureRecognizer::create(self(), &TKActionViewController::hideShareMenu));
        background_->setHidden(true);
        host->addSubview(background_);
    }
    if (!shareMenuView_) {
        shareMenuView_ = TKShareMenuView::create({0, b.height(), 320, kShareBarHeight});
        shareMenuView_->setDelegate(std::weak_ptr<ShareClickedDelegate>(self()));
        host->addSubview(shareMenuView_);
    }
    // Raised on every showing, background first, so the bar sits above it and both sit above views
    // added since.
    host->bringSubviewToFront(background_.get());
    host->bringSubviewToFront(shareMenuView_.get());
    // Reset each time so the background covers the current bounds.
    background_->setFrame(b);
    background_->setHidden(false);
    auto bar = shareMenuView_;
    const float top = b.height() - kShareBarHeight;
    plat::ViewAnimation::animate(kShareSlideDuration, [bar, top] { setActionTop(bar, top); });
}

// The background hides at once, while the bar slides back to the bottom edge and stays a subview
// for the next showing. This does nothing if the bar was never shown.
void TKActionViewController::hideShareMenu() {
    if (!shareMenuView_) return;
    if (background_) background_->setHidden(true);
    auto bar = shareMenuView_;
    const float bottom = view()->bounds().height();
    plat::ViewAnimation::animate(kShareSlideDuration, [bar, bottom] { setActionTop(bar, bottom); });
}

void TKActionViewController::weiboClicked() {
    TukAnalytics::didEvent("activity_click_sina");
    // shareToStyle_ tells tkApiAccessLotteryShareModel which target to continue with: 1 Sina, 2
    // Tencent, 3 chat app.
    shareToStyle_ = 1;
    // grade_ is the one from the latest shareclick address.
    apiAccess_->getLotteryShareContent(grade_);
}

void TKActionViewController::tencentClicked() {
    TukAnalytics::didEvent("activity_click_tencent");
    shareToStyle_ = 2;
    apiAccess_->getLotteryShareContent(grade_);
}

void TKActionViewController::wechatClicked() {
    TukAnalytics::didEvent("activity_click_weixin");
    shareToStyle_ = 3;
    apiAccess_->getLotteryShareContent(grade_);
}

void TKActionViewController::tkApiAccessLotteryShareModel(TKApiAccess&, Ptr<TKLotteryShareModel> model) {
    // A null model is stored too. The later steps read each of its fields as absent.
    lotteryShareModel_ = model;
    switch (shareToStyle_) {
    case 1:
        readySinaShare();
        break;
    case 2:
        readyTencentShare();
        break;
    case 3: {
        std::weak_ptr<TKActionViewController> weak = self();
        auto forModel = model;
        // With no model the download is asked for an empty address. The callback shares either way
        // and keeps the picture only when both it and the model exist.
        plat::ImageDownloader::shared().download(
            model ? model->weixin_pic().value_or("") : std::string(),
            [weak, forModel](const plat::ImageDownload& picture) {
                auto page = weak.lock();
                if (!page) return;
                if (picture.image && forModel) forModel->setWeixin_img(picture.image);
                page->shareToWechat();
            });
        break;
    }
    // Style 0 means no target was pressed, so a reply does nothing.
    default:
        break;
    }
}

void TKActionViewController::readySinaShare() { readyMicroblogShare(kSinaWeibo); }
void TKActionViewController::readyTencentShare() { readyMicroblogShare(kTencentWeibo); }

void TKActionViewController::readyMicroblogShare(int platform) {
    // Calls the page's own CloseDiv script before leaving the page.
    webView_->stringByEvaluatingJavaScript("CloseDiv();");
    hideShareMenu();
    std::weak_ptr<TKActionViewController> weak = self();
    // Sina Weibo signs in from this page, Tencent Weibo from its navigation controller.
    std::shared_ptr<plat::ViewController> presenter = self();
    if (platform != kSinaWeibo) presenter = navigationController();
    // The weak capture means a page closed during sign-in gets no compose screen.
    TKSNSHelper::prepareMicroblogShare(platform, presenter, view(), [weak, platform] {
        if (auto page = weak.lock()) page->sendWeibo(platform);
    });
}

void TKActionViewController::sendWeibo(int platform) {
    webView_->stringByEvaluatingJavaScript("CloseDiv();");
    auto model = lotteryShareModel_;
    auto compose = TKSendWbViewController::create();
    // With no model every text is absent.
    compose->initFromWaitWithSendMsg(model ? model->content() : std::nullopt, model ? model->pic() : std::nullopt,
                                     platform, model ? model->activityid() : std::nullopt);
    // The compose screen is wrapped in its own navigation controller and is presented only when
    // this page has one.
    if (auto nav = navigationController()) nav->presentViewController(TKNavViewController::create(compose), true);
}

void TKActionViewController::shareToWechat() {
    webView_->stringByEvaluatingJavaScript("CloseDiv();");
    hideShareMenu();
    auto setting = TKGlobalSetting::sharedInstance();
    // The flag lives in TKGlobalSetting, so the chat app is registered once across all pages, not
    // once per page.
    if (!setting->hasRegisteredChatApp()) {
        setting->setHasRegisteredChatApp(true);
        plat::ChatApp::shared().registerApp(TKApiSettings::chatAppId());
    }
    // The two buttons get indices 0 (friend) and 1 (timeline), which actionSheetClickedButton
    // relies on.
    auto sheet = plat::ActionSheet::create("分享到微信", std::weak_ptr<plat::ActionSheetDelegate>(self()), "取消",
                                           std::nullopt, {"分享给好友", "分享到朋友圈"});
    sheet->showInView(view());
}

void TKActionViewController::actionSheetClickedButton(plat::ActionSheet&, int index) {
    // Any other index does nothing.
    if (index != 0 && index != 1) return;
    auto model = lotteryShareModel_;
    // Index 0 shares to a chat session ("wxsession") and index 1 to the timeline ("wxtimeline"). A
    // picture is passed only if the download stored one.
    TKSNSHelper::wxShareTitle(model ? model->title() : std::nullopt, model ? model->content() : std::nullopt,
                              model ? model->url() : std::nullopt, model ? model->weixin_img() : nullptr,
                              navigationController(), index == 0 ? "wxsession" : "wxtimeline",
                              model ? model->activityid() : std::nullopt);
}
