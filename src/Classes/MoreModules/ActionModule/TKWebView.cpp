/*
 * Wraps the platform web view as its own delegate and forwards each load event to a weakly held
 * TKWebViewDelegate. When there is no delegate, or the delegate gives no answer, loading goes on.
 * With the tap gesture on, the view takes every touch and reports taps through tkTapAction.
 */
#include "Classes/MoreModules/ActionModule/TKWebView.h"

std::shared_ptr<TKWebView> TKWebView::create(const plat::Rect& frame) {
    auto w = std::make_shared<TKWebView>(Key{}, frame);
    setUp(w);
    w->setClipsToBounds(true);
    // Set as its own weak delegate, so the load callbacks below receive the events.
    w->setDelegate(std::weak_ptr<plat::WebViewDelegate>(w));
    return w;
}

void TKWebView::setEnableTapGesture(bool enable) {
    enableTapGesture_ = enable;
    // The recognizer is made once. Turning the gesture off keeps it attached, and hitTest then
    // routes touches to the page.
    if (!enable || tap_) return;
    tap_ = plat::TapGestureRecognizer::create(std::static_pointer_cast<TKWebView>(shared_from_this()), &TKWebView::tapped);
    addGestureRecognizer(tap_);
}

void TKWebView::tapped() {
    if (auto d = tkDelegate_.lock()) d->tkTapAction();
}

std::shared_ptr<plat::View> TKWebView::hitTest(plat::Point point, const plat::Event* event) {
    // When on, any point inside a visible view returns the web view itself, so the page's content
    // never receives the touch.
    if (enableTapGesture_) return pointInside(point, event) && !isHidden() ? shared_from_this() : nullptr;
    return plat::WebView::hitTest(point, event);
}

bool TKWebView::webViewShouldStartLoad(plat::WebView&, const plat::UrlRequest& request,
                                       plat::WebViewNavigationType type) {
    auto d = tkDelegate_.lock();
    if (!d) return true;
    // A delegate that gives no answer lets the load go on, the same as having no delegate at all.
    return d->tkWebViewShouldStartLoadWithRequest(*this, request, type).value_or(true);
}

void TKWebView::webViewDidStartLoad(plat::WebView&) {
    if (auto d = tkDelegate_.lock()) d->tkWebViewDidStartLoad(*this);
}

void TKWebView::webViewDidFinishLoad(plat::WebView&) {
    if (auto d = tkDelegate_.lock()) d->tkWebViewDidFinishLoad(*this);
}

void TKWebView::webViewDidFailLoad(plat::WebView&, const std::string& error) {
    if (auto d = tkDelegate_.lock()) d->tkWebViewDidFailLoadWithError(*this, error);
}
