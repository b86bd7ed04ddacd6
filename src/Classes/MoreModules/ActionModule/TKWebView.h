#pragma once
// The activity page's web view: its own web-view delegate, it passes the load events on to a
// delegate of its own, and may take every tap on itself instead of the page's.
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/WebView.h"

class TKWebView;

class TKWebViewDelegate {
public:
    virtual ~TKWebViewDelegate() = default;
    virtual void tkTapAction() {}
    // Empty: no answer (the load goes on).
    virtual std::optional<bool> tkWebViewShouldStartLoadWithRequest(TKWebView&, const plat::UrlRequest&,
                                                                    plat::WebViewNavigationType) {
        return std::nullopt;
    }
    virtual void tkWebViewDidStartLoad(TKWebView&) {}
    virtual void tkWebViewDidFinishLoad(TKWebView&) {}
    virtual void tkWebViewDidFailLoadWithError(TKWebView&, const std::string& /*error*/) {}
};

class TKWebView : public plat::WebView, public plat::WebViewDelegate {
public:
    static std::shared_ptr<TKWebView> create(const plat::Rect& frame);
    TKWebView(Key, const plat::Rect& frame) : plat::WebView(Key{}, frame) {}
    const char* className() const override { return "TKWebView"; }

    bool enableTapGesture() const { return enableTapGesture_; }
    void setEnableTapGesture(bool enable);
    std::weak_ptr<TKWebViewDelegate> tkDelegate() const { return tkDelegate_; }
    void setTkDelegate(std::weak_ptr<TKWebViewDelegate> d) { tkDelegate_ = std::move(d); }

    std::shared_ptr<plat::View> hitTest(plat::Point point, const plat::Event* event) override;

    bool webViewShouldStartLoad(plat::WebView&, const plat::UrlRequest& request,
                                plat::WebViewNavigationType type) override;
    void webViewDidStartLoad(plat::WebView&) override;
    void webViewDidFinishLoad(plat::WebView&) override;
    void webViewDidFailLoad(plat::WebView&, const std::string& error) override;

private:
    void tapped();

    bool enableTapGesture_ = false;
    std::shared_ptr<plat::TapGestureRecognizer> tap_;
    std::weak_ptr<TKWebViewDelegate> tkDelegate_;
};
