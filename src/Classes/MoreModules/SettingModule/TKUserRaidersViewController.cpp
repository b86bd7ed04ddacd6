/*
 * Shows the passenger guide. It replaces the base table with a web view, shows the indicator and
 * fetches the notice URL's page asynchronously, capped at kMaxPageBytes. A status-200 answer is
 * loaded as HTML with rootURL as its base, and the indicator goes away once the web view finishes.
 * A failed request, any other status or a failed web load all lead to loadFailed, which shows a
 * text toast. The destructor cancels a pending request and detaches the web view's delegate.
 */
#include "Classes/MoreModules/SettingModule/TKUserRaidersViewController.h"

#include "Classes/TuKaKit/Api/TKApiAccess.h"
#include "Classes/TuKaKit/CommonView/TKCommonView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHUD.h"

std::shared_ptr<TKUserRaidersViewController> TKUserRaidersViewController::create() {
    return std::make_shared<TKUserRaidersViewController>(Passkey{});
}

TKUserRaidersViewController::~TKUserRaidersViewController() {
    // Cancels the request so a pending answer does not arrive for a controller that is gone.
    if (request_) request_->cancel();
    // Clears the delegate so the web view cannot call back into the destroyed controller.
    if (webView_) webView_->setDelegate({});
}

void TKUserRaidersViewController::viewDidLoad() {
    TKPushedMoreBaseViewController::viewDidLoad();
    // Below the bar, not under it.
    setEdgesForExtendedLayout(plat::rect_edge::None);
    navigationItem().setTitleView(TKCommonView::createTitleLabel(std::string("乘客指南")));
    removeTableView();
    const auto bounds = view()->bounds();
    webView_ = plat::WebView::create({0, 0, bounds.width(), bounds.height()});
    webView_->setAutoresizingMask(plat::autoresizing::FlexibleHeight);
    auto self = std::static_pointer_cast<TKUserRaidersViewController>(shared_from_this());
    webView_->setDelegate(std::weak_ptr<plat::WebViewDelegate>(self));
    view()->addSubview(webView_);

    createProgressHUD("");
    // The platform has no blocking fetch: the page comes on the run loop.
    request_ = plat::HttpRequest::create(TKApiAccess().getNoticeUrl());
    // Responses larger than kMaxPageBytes are not accepted.
    request_->setMaxResponseBytes(kMaxPageBytes);
    std::weak_ptr<TKUserRaidersViewController> weak = self;
    // Captures the screen weakly, so a pending request does not keep it alive.
    request_->setCompletionBlock([weak](const plat::HttpRequestPtr& r) {
        if (auto s = weak.lock()) s->pageArrived(r);
    });
    request_->setFailedBlock([weak](const plat::HttpRequestPtr&) {
        if (auto s = weak.lock()) s->loadFailed();
    });
    request_->startAsynchronous();
}

void TKUserRaidersViewController::pageArrived(const plat::HttpRequestPtr& request) {
    // request_ is dropped first, so the destructor does not cancel a request that has already
    // finished.
    request_.reset();
    if (request->responseStatusCode() != 200) return loadFailed();
    // rootURL serves as the base against which the page's relative links resolve.
    webView_->loadData(request->responseData(), "text/html", "UTF8", TKApiAccess::rootURL());
}

// The indicator stays until the page has been drawn, not just until it has been downloaded.
void TKUserRaidersViewController::webViewDidFinishLoad(plat::WebView&) { removeProgressHUD(); }

void TKUserRaidersViewController::webViewDidFailLoad(plat::WebView&, const std::string&) { loadFailed(); }

void TKUserRaidersViewController::loadFailed() {
    request_.reset();
    removeProgressHUD();
    auto nav = navigationController();
    // The toast is placed on the navigation controller's view when there is one, and on this
    // screen's own view otherwise. It hides after kFailureToastDuration.
    auto toast = plat::ProgressHUD::showOn(nav ? nav->view() : view(), true);
    toast->setMode(plat::ProgressHUDMode::Text);
    toast->setLabelText("网络连接失败");
    toast->hide(true, kFailureToastDuration);
}
