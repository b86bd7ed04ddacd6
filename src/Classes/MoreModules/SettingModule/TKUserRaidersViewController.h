#pragma once
// The passenger guide: the server's notice page, fetched in the background and shown in a web
// view with the API address as its base, so relative links reach the server. An indicator
// covers the screen until the page is shown; a failed fetch or load shows "网络连接失败" for
// 2 s. A reply that comes after the screen has gone is dropped.
#include <memory>

#include "Classes/MoreModules/TKPushedMoreBaseViewController.h"
#include "platform/net/HttpRequest.h"
#include "platform/ui/WebView.h"

class TKUserRaidersViewController : public TKPushedMoreBaseViewController, public plat::WebViewDelegate {
public:
    static constexpr std::size_t kMaxPageBytes = 2 * 1024 * 1024;
    static constexpr double kFailureToastDuration = 2.0;

    explicit TKUserRaidersViewController(Passkey p) : TKPushedMoreBaseViewController(p) {}
    ~TKUserRaidersViewController() override;
    static std::shared_ptr<TKUserRaidersViewController> create();
    const char* className() const override { return "TKUserRaidersViewController"; }

    void viewDidLoad() override;
    std::shared_ptr<plat::WebView> webView() const { return webView_; }

    void webViewDidFinishLoad(plat::WebView&) override;
    void webViewDidFailLoad(plat::WebView&, const std::string& error) override;

private:
    void pageArrived(const plat::HttpRequestPtr& request);
    void loadFailed();

    std::shared_ptr<plat::WebView> webView_;
    plat::HttpRequestPtr request_;
};
