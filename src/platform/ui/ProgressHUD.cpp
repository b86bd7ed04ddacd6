/*
 * Shows a dimming overlay on a host view with a dark rounded box holding a spinner, a label, or
 * both. Static helpers create one sized to the host, find the overlays among the host's subviews
 * and hide them. show and hide change alpha, optionally animated, and generation_ lets only the
 * most recent show or hide finish: a completion from an older hide does nothing. done hides the
 * view, optionally removes it from its host and tells the delegate.
 */
#include "platform/ui/ProgressHUD.h"

#include <algorithm>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/TextMeasure.h"
#include "platform/ui/ViewAnimation.h"

namespace plat {
namespace {
// kMargin surrounds the box contents; kPadding separates the spinner from the label.
constexpr float kMargin = 20, kPadding = 4;
const Font kLabelFont = Font::boldSystem(16);
}  // namespace

std::shared_ptr<ProgressHUD> ProgressHUD::withView(const ViewPtr& host) {
    auto hud = std::make_shared<ProgressHUD>(Key{}, host ? host->bounds() : Rect{});
    // Flexible width and height keep the overlay covering the host as it resizes.
    hud->setAutoresizingMask(autoresizing::FlexibleWidth | autoresizing::FlexibleHeight);
    return hud;
}

std::shared_ptr<ProgressHUD> ProgressHUD::showOn(const ViewPtr& host, bool animated) {
    auto hud = withView(host);
    // An overlay made by showOn leaves the host when hidden.
    hud->setRemoveFromSuperViewOnHide(true);
    if (host) host->addSubview(hud);
    hud->show(animated);
    return hud;
}

std::vector<std::shared_ptr<ProgressHUD>> ProgressHUD::allForView(const ViewPtr& host) {
    std::vector<std::shared_ptr<ProgressHUD>> out;
    if (!host) return out;
    for (auto& v : host->subviews())
        if (auto h = std::dynamic_pointer_cast<ProgressHUD>(v)) out.push_back(h);
    return out;
}

std::shared_ptr<ProgressHUD> ProgressHUD::forView(const ViewPtr& host) {
    auto all = allForView(host);
    return all.empty() ? nullptr : all.back();
}

bool ProgressHUD::hideFor(const ViewPtr& host, bool animated) {
    auto all = allForView(host);
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        // Overlays already hidden are passed over; the last showing one is hidden and true is
        // returned.
        if (!(*it)->isShowing()) continue;
        (*it)->setRemoveFromSuperViewOnHide(true);
        (*it)->hide(animated);
        return true;
    }
    return false;
}

int ProgressHUD::hideAllFor(const ViewPtr& host, bool animated) {
    auto all = allForView(host);
    for (auto& hud : all) {
        hud->setRemoveFromSuperViewOnHide(true);
        hud->hide(animated);
    }
    // The count includes every overlay found, also those that were already hidden.
    return static_cast<int>(all.size());
}

ProgressHUD::ProgressHUD(Key, const Rect& frame) : View(Key{}, frame) {
    // The overlay starts invisible until show.
    setAlpha(0);
    spinner_ = ActivityIndicator::create(ActivityIndicatorStyle::WhiteLarge);
    // The spinner starts animating here; layoutSubviews adds it to the overlay.
    spinner_->startAnimating();
}

// Drops any delayed hide still scheduled for this overlay.
ProgressHUD::~ProgressHUD() { RunLoop::main().cancelAll(this); }

void ProgressHUD::setLabelText(std::string text) {
    labelText_ = std::move(text);
    setNeedsLayout();
    setNeedsDisplay();
}

void ProgressHUD::setMode(ProgressHUDMode m) {
    mode_ = m;
    setNeedsLayout();
    setNeedsDisplay();
}

void ProgressHUD::show(bool animated) {
    // A pending delayed hide is cancelled, and the new generation makes an unfinished hide
    // animation's completion do nothing.
    RunLoop::main().cancelAll(this);
    ++generation_;
    showing_ = true;
    setHidden(false);
    if (animated)  // it blocks the screen from the first moment of the fade
        ViewAnimation::animate(kAnimationDuration, 0, animation::AllowUserInteraction, [this] { setAlpha(1); });
    else
        setAlpha(1);
}

void ProgressHUD::hide(bool animated) {
    RunLoop::main().cancelAll(this);
    // Hiding an overlay that is not showing has no effect, apart from cancelling a delayed hide.
    if (!showing_) return;
    showing_ = false;
    // The completion below compares this generation, so a show or hide started meanwhile stops it
    // from calling done.
    unsigned long generation = ++generation_;
    if (!animated) {
        setAlpha(0);
        done();
        return;
    }
    // The completion holds the overlay weakly, so it does nothing if the overlay is gone.
    std::weak_ptr<View> weak = weak_from_this();
    ViewAnimation::animate(
        kAnimationDuration, [this] { setAlpha(0); },
        [weak, generation](bool) {
            auto self = std::static_pointer_cast<ProgressHUD>(weak.lock());
            if (self && self->generation_ == generation) self->done();
        });
}

void ProgressHUD::hide(bool animated, double afterDelay) {
    RunLoop::main().cancelAll(this);
    std::weak_ptr<View> weak = weak_from_this();
    // The delayed hide is tagged with this overlay, so a later show, hide or destruction cancels
    // it.
    RunLoop::main().performAfter(
        afterDelay,
        [weak, animated] {
            if (auto self = std::static_pointer_cast<ProgressHUD>(weak.lock())) self->hide(animated);
        },
        this, "hide");
}

void ProgressHUD::done() {
    // Holds a strong reference, since removeFromSuperview may drop the last owner before the
    // delegate is told.
    auto keep = weak_from_this().lock();
    setHidden(true);
    if (removeOnHide_) removeFromSuperview();
    if (auto d = delegate_.lock()) d->hudWasHidden(*this);
}

Rect ProgressHUD::boxRect() const {
    Rect b = bounds();
    Size label = labelText_.empty() ? Size{} : text::measure(labelText_, kLabelFont);
    // The label is narrowed to the bounds less four margins.
    label.width = std::min(label.width, b.width() - 4 * kMargin);
    bool spinner = mode_ == ProgressHUDMode::Indeterminate;
    float w = std::max(label.width, spinner ? 37.0f : 0.0f) + 2 * kMargin;
    float h = (spinner ? 37.0f : 0) + (spinner && label.height > 0 ? kPadding : 0) + label.height + 2 * kMargin;
    // With a spinner the box is at least as wide as tall: a 100 by 19 label gives width 140 and
    // height 37 + 4 + 19 + 40 = 100, so 140 by 100; a spinner alone gives a 77 by 77 square.
    if (spinner) w = std::max(w, h);
    return {b.x() + (b.width() - w) / 2, b.y() + (b.height() - h) / 2, w, h};
}

void ProgressHUD::layoutSubviews() {
    if (spinner_->superview().get() != this) addSubview(spinner_);
    Rect box = boxRect();
    spinner_->setHidden(mode_ != ProgressHUDMode::Indeterminate);
    // The 37-point spinner is centred horizontally (18.5 is half of 37) one margin below the top
    // of the box.
    spinner_->setFrame({box.midX() - 18.5f, box.y() + kMargin, 37, 37});
}

void ProgressHUD::draw(GraphicsContext& ctx, const Rect&) {
    Rect box = boxRect();
    ctx.fillRoundedRect(box, 10, Color::black().withAlpha(0.8f));
    if (labelText_.empty()) return;
    TextStyle style;
    style.font = kLabelFont;
    style.color = Color::white();
    style.alignment = TextAlignment::Center;
    float lh = text::lineHeight(kLabelFont);
    // In Indeterminate mode the label sits below the spinner; otherwise it is centred vertically
    // in the box.
    float y = mode_ == ProgressHUDMode::Indeterminate ? box.y() + kMargin + 37 + kPadding : box.midY() - lh / 2;
    ctx.drawText(labelText_, {box.x() + kMargin, y, box.width() - 2 * kMargin, lh}, style);
}

}  // namespace plat
