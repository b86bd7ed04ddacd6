/*
 * Runs the complaint page. When it appears it builds either the form (TKOptionView), which lists
 * the configured reasons, or the received view (TKShowCompView), if a complaint text is already
 * stored on the shared order settings. Submitting from the form reaches optionView(), which sends
 * the complaint through apiAccess() and keeps the text in compx_. The success callback then flips
 * the form over to the received view and writes compx_ back into the shared order and done-order
 * models, so a later visit opens on the received view. The push and pop hooks move the form
 * between off screen on the right and x 0, and disappearing removes both views.
 */
#include "Classes/FinishOrderModule/TKComplaintsViewController.h"

#include <fmt/format.h>

#include "Classes/Model/Base/TKRequestModel.h"
#include "Classes/Model/NodeModel/TKDoneOrderModel.h"
#include "Classes/Model/RequestModel/TKConfigModel.h"
#include "Classes/Model/RequestModel/TKConfigParameterModel.h"
#include "Classes/Model/RequestModel/TKOrderModel.h"
#include "Classes/Model/RequestModel/TKPassengerUserModel.h"
#include "Classes/TuKaKit/CommonView/PromptCenter.h"
#include "Classes/TuKaKit/CommonView/TKAlertView.h"
#include "Classes/TuKaKit/CommonView/TKNavigationBarView.h"
#include "Classes/TuKaKit/CoreKit/TKGlobal.h"
#include "Classes/TuKaKit/CoreKit/TukAnalytics.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "platform/foundation/Device.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/ViewAnimation.h"

namespace {

constexpr double kComplaintSlideDuration = 0.3, kComplaintFlipDuration = 1.0;

// The form and the received view start below the bar: y 64 on system 7.0 or later, otherwise 44.
float complaintBarBottom() { return plat::Device::current().systemVersionNumber() >= 7.0 ? 64 : 44; }

// An empty string counts as no complaint, so a stored "" still opens the form rather than the
// received view.
std::optional<std::string> complaintNonEmpty(const std::optional<std::string>& text) {
    return text && !text->empty() ? text : std::nullopt;
}

// Only the x origin changes, so the view keeps its size and top while it slides.
void complaintMoveLeft(const plat::ViewPtr& view, float x) {
    plat::Rect f = view->frame();
    f.origin.x = x;
    view->setFrame(f);
}

}  // namespace

// The shared reason parameters are refilled before the page gets its API access, so the sending
// path below finds a list to index.
std::shared_ptr<TKComplaintsViewController> TKComplaintsViewController::create(
    plat::ViewPtr superView, std::weak_ptr<plat::NavigationController> navigationController) {
    auto page = std::make_shared<TKComplaintsViewController>(Passkey{}, std::move(superView),
                                                             std::move(navigationController));
    TKConfigParameterModel::sharedInstance()->requestFakeData();
    page->createApiAccess();
    return page;
}

TKComplaintsViewController::TKComplaintsViewController(Passkey key, plat::ViewPtr superView,
                                                       std::weak_ptr<plat::NavigationController> navigationController)
    : TKOrderViewController(key, std::move(superView), std::move(navigationController)) {}

// Both views live on the shared super view, not inside the page, so they must be taken off it here
// or they would outlive the page.
TKComplaintsViewController::~TKComplaintsViewController() { removeFinishOrderView(); }

std::shared_ptr<TKComplaintsViewController> TKComplaintsViewController::self() {
    // This needs the object to be owned by a shared_ptr, which is why pages are built through
    // create().
    return std::static_pointer_cast<TKComplaintsViewController>(shared_from_this());
}

// ---- life cycle ----

void TKComplaintsViewController::viewWillAppearTK(bool animated) {
    TKOrderViewController::viewWillAppearTK(animated);
    setTitle(std::string(kTitle));
    setBackButton();
    setRightButton(nullptr);
    // Does nothing if the form already exists, so appearing again does not stack a second form.
    createFinishOrderView();
}

void TKComplaintsViewController::viewDidAppearTK(bool animated) {
    TKOrderViewController::viewDidAppearTK(animated);
    // Once the push has settled, the form sits at x 0.
    if (optionView_) optionView_->setFrame(frameOfOptionView(false));
}

void TKComplaintsViewController::viewWillDisappearTK(bool animated) {
    TKOrderViewController::viewWillDisappearTK(animated);
    // The form slides out, unless the entrance setting is non-zero; then the received view slides
    // out instead. Nothing animates if that view was never built.
    plat::ViewPtr leaving = optionView_;
    if (TKGlobalSetting::sharedInstance()->entrance() != 0) leaving = compv_;
    if (!leaving) return;
    plat::ViewAnimation::animate(kComplaintSlideDuration, 0, plat::animation::CurveEaseOut,
                                 [leaving] { complaintMoveLeft(leaving, 320); });
}

void TKComplaintsViewController::viewDidDisappearTK(bool keepBarItems) {
    TKOrderViewController::viewDidDisappearTK(keepBarItems);
    removeFinishOrderView();
}

// Before the push, the form is parked off screen on the right. During and after the push it sits
// at x 0, and the pop moves it back off screen.
void TKComplaintsViewController::pushPreAnimateTK(bool) {
    if (optionView_) optionView_->setFrame(frameOfOptionView(true));
}
void TKComplaintsViewController::pushAnimateTK(bool) {
    if (optionView_) optionView_->setFrame(frameOfOptionView(false));
}
void TKComplaintsViewController::pushPostAnimateTK(bool) {
    if (optionView_) optionView_->setFrame(frameOfOptionView(false));
}
void TKComplaintsViewController::popAnimateTK(bool) {
    if (optionView_) optionView_->setFrame(frameOfOptionView(true));
}

plat::Rect TKComplaintsViewController::frameOfOptionView(bool offScreen) const {
    // Without a super view, a 320 by 568 screen is assumed. For example, a 320 by 480 host on
    // system 7 gives {0, 64, 320, 416} on screen, and the same frame at x 320 off screen.
    const float width = superView() ? superView()->bounds().width() : 320;
    const float height = superView() ? superView()->bounds().height() : 568;
    const float top = complaintBarBottom();
    return {offScreen ? width : 0, top, 320, height - top};
}

plat::Rect TKComplaintsViewController::frameOfReceivedView() const {
    return {0, complaintBarBottom(), 320, static_cast<float>(plat::Device::current().screenHeight())};
}

// ---- the form ----

void TKComplaintsViewController::createFinishOrderView() {
    if (optionView_) return;
    auto host = superView();
    // The form is created off screen so that the push animation can bring it in.
    optionView_ = TKOptionView::create(frameOfOptionView(true));
    optionView_->setTag(kOptionViewTag);
    if (host) {
        auto bar = barView();
        // Going below the bar keeps the navigation bar drawn over the form.
        if (bar && bar->superview() == host) host->insertSubviewBelow(optionView_, bar.get());
        else host->addSubview(optionView_);
    }

    auto setting = TKGlobalSetting::sharedInstance();
    // With entrance other than 1, the order model's complaint text decides. With entrance 1, it is
    // the done order's text. Either text, if present, replaces the form with the sliding received
    // view.
    if (setting->entrance() != 1) {
        auto order = setting->orderModel();
        if (auto earlier = complaintNonEmpty(order ? order->comptxt() : std::nullopt)) {
            compx_ = *earlier;
            gotoShowCompView(std::string("1"));
            return;
        }
    } else {
        compx_.clear();
        auto done = setting->doneOrder();
        if (auto earlier = complaintNonEmpty(done ? done->compTxt() : std::nullopt)) compx_ = *earlier;
        if (!compx_.empty()) {
            gotoShowCompView(std::string("1"));
            return;
        }
    }

    auto config = setting->configModel();
    // No configuration means no reasons: the form still shows, with an empty list.
    const std::vector<std::shared_ptr<TKIDDescriptionModel>> reasons =
        config ? config->complaintTipArr() : std::vector<std::shared_ptr<TKIDDescriptionModel>>{};
    optionView_->setDelegate(std::static_pointer_cast<TKOptionViewDelegate>(self()));
    optionView_->setVtype(2);
    optionView_->setModel(reasons);
    optionView_->setImageList(
        std::vector<plat::ImagePtr>(reasons.size(), TKGlobal::imageNamed("finish_icon_unnormal")));
    optionView_->setButtonText(kSendText);
    optionView_->setTipText(kTipText);
}

void TKComplaintsViewController::removeFinishOrderView() {
    if (optionView_) {
        // The delegate is cleared first, so a removed form cannot call back into this page.
        optionView_->setDelegate({});
        optionView_->removeFromSuperview();
        optionView_.reset();
    }
    if (compv_) {
        compv_->removeFromSuperview();
        compv_.reset();
    }
}

// ---- sending ----

int TKComplaintsViewController::complaintTypeForIndex(std::int32_t selectedIndex) {
    // Out-of-range positions and null entries fall back to the entry count. With 3 entries, index
    // -1 gives 20 + 3 = 23. Index 1 whose finishID is 5 gives 25.
    auto complains = TKConfigParameterModel::sharedInstance()->complainsListModel();
    const std::size_t count = complains ? complains->list().size() : 0;
    int id = static_cast<int>(count);
    if (selectedIndex >= 0 && static_cast<std::size_t>(selectedIndex) < count) {
        const auto& entry = complains->list()[static_cast<std::size_t>(selectedIndex)];
        if (entry) id = entry->finishID();
    }
    return kTypeBase + id;
}

void TKComplaintsViewController::optionView(TKOptionView&, std::int32_t selectedIndex, const std::string& content) {
    if (auto host = superView()) plat::ProgressHUD::showOn(host, true);
    const int type = complaintTypeForIndex(selectedIndex);
    auto setting = TKGlobalSetting::sharedInstance();
    auto user = setting->passengerUserModel();
    if (!apiAccess()) createApiAccess();
    // Without a passenger model, the token is sent as nullopt.
    apiAccess()->complaintByToken(user ? user->token() : std::nullopt, setting->getOrderOid(), type, content);
    TukAnalytics::didEvent(fmt::format("co_{}", type));
    TukAnalytics::didEvent("com_compalints_confirm");
    // The text is kept at send time. The success callback later shows it and stores it on the
    // order models.
    compx_ = content;
}

void TKComplaintsViewController::tkApiAccessComplaintModel(TKApiAccess&, Ptr<TKRequestModel> model) {
    // The local reference keeps the page alive until this callback returns.
    auto keep = self();
    if (auto host = superView()) plat::ProgressHUD::hideAllFor(host, true);
    if (!model || !model->isValid()) {
        // A server message is shown in an alert when it is a valid string. Otherwise a generic
        // failure prompt appears and the form stays.
        if (model && TKGlobal::isValidString(model->errorMsg()))
            TKAlertView::showWithTitle(std::string(), model->errorMsg(), {}, std::nullopt, std::nullopt);
        else
            PromptCenter::sharedInstance()->addType(1, std::string(kFailedText));
        return;
    }
    // Passing nullopt takes the flip path, not the slide.
    gotoShowCompView(std::nullopt);
    auto setting = TKGlobalSetting::sharedInstance();
    if (setting->entrance() == 1)
        if (auto done = setting->doneOrder()) done->setCompTxt(compx_);
    // An order model is created if missing, so the complaint text is always stored somewhere for
    // the next visit.
    if (!setting->orderModel()) setting->setOrderModel(std::make_shared<TKOrderModel>());
    setting->orderModel()->setComptxt(compx_);
}

void TKComplaintsViewController::tkApiAccessFailWithErrorWithType(TKApiAccess&,
                                                                  const std::optional<plat::HttpError>&, int) {
    if (auto host = superView()) plat::ProgressHUD::hideAllFor(host, true);
    PromptCenter::sharedInstance()->addType(1, std::string(kNetFailedText));
}

// ---- the received view ----

void TKComplaintsViewController::gotoShowCompView(const std::optional<std::string>& flag) {
    auto host = superView();
    // Any earlier received view is dropped before a new one is built from the current compx_.
    if (compv_) compv_->removeFromSuperview();
    compv_ = TKShowCompView::create(frameOfReceivedView(), compx_);
    compv_->setTag(kReceivedViewTag);
    // With no host, the view is built but never shown.
    if (!host) return;
    // Slide path: the view starts at x 320 and animates to x 0 over 0.3 s.
    if (flag == "1") {
        complaintMoveLeft(compv_, 320);
        host->addSubview(compv_);
        auto view = compv_;
        plat::ViewAnimation::animate(kComplaintSlideDuration, 0, plat::animation::CurveEaseIn,
                                     [view] { complaintMoveLeft(view, 0); });
        return;
    }
    // The view is inserted just below the form, so that swapping their positions inside the flip
    // brings it on top.
    if (optionView_ && optionView_->superview() == host) host->insertSubviewBelow(compv_, optionView_.get());
    else host->addSubview(compv_);
    plat::ViewAnimation::beginAnimations("exchange_comp");
    plat::ViewAnimation::setAnimationCurve(plat::AnimationCurve::EaseInOut);
    plat::ViewAnimation::setAnimationDuration(kComplaintFlipDuration);
    plat::ViewAnimation::setAnimationTransition(plat::AnimationTransition::FlipFromLeft, host, true);
    const auto& views = host->subviews();
    std::optional<std::size_t> formAt, receivedAt;
    // Both positions are looked up in the host's subviews. The exchange happens only when both the
    // tagged form and the received view are found; otherwise the flip runs without reordering.
    for (std::size_t i = 0; i < views.size(); ++i) {
        if (views[i]->tag() == kOptionViewTag && views[i] == optionView_) formAt = i;
        if (views[i] == compv_) receivedAt = i;
    }
    if (formAt && receivedAt) host->exchangeSubviews(*formAt, *receivedAt);
    plat::ViewAnimation::commitAnimations();
}
