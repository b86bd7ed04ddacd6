/*
 * Keeps a sidebar controller and a content controller in two full-size holder views, with the
 * content holder on top and shadowed, and slides the content holder sideways to reveal the
 * sidebar. install records the requested child at once and either embeds it directly or starts a
 * transition; startSwitch chains itself so only one switch per holder runs and the last request
 * wins. Dragging, toggling and the tap on the open content all end in setContentOffset and an
 * update of sidebarShowing_. The tap recogniser is attached to the content only while the sidebar
 * is shown.
 */
#include "app/GHRevealViewController.h"

#include <cmath>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/WeakCall.h"
#include "platform/ui/ViewAnimation.h"

std::shared_ptr<GHRevealViewController> GHRevealViewController::create() {
    auto c = std::make_shared<GHRevealViewController>(Passkey{});
    std::weak_ptr<GHRevealViewController> weak = c;
    // The tap captures the controller weakly, so a controller that owns its own recogniser forms
    // no cycle; cancelling touches keeps the tap from also reaching the content underneath.
    c->tapRecog_ = plat::TapGestureRecognizer::create(
        plat::weakCall(weak, [](auto& self, plat::GestureRecognizer&) { self.hideSidebar(); }));
    c->tapRecog_->setCancelsTouchesInView(true);
    // Calling view() forces loadView, so both holders exist before any child is installed.
    c->view();
    return c;
}

void GHRevealViewController::loadView() {
    ViewController::loadView();
    auto v = view();
    using namespace plat::autoresizing;
    v->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    sidebarView_ = plat::View::create(v->bounds());
    sidebarView_->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    // The holders get no background colour, so each shows only its child.
    sidebarView_->setBackgroundColor(std::nullopt);
    contentView_ = plat::View::create(v->bounds());
    contentView_->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    contentView_->setBackgroundColor(std::nullopt);
    auto& layer = contentView_->layer();
    layer.setMasksToBounds(false);
    layer.setShadowColor(plat::Color::black());
    layer.setShadowOffset({0, 0});
    layer.setShadowOpacity(1.0f);
    layer.setShadowRadius(2.5f);
    layer.setShadowPath(contentView_->bounds());
    // The content holder is added second so it lies above the sidebar and covers it until it is
    // offset.
    v->addSubview(sidebarView_);
    v->addSubview(contentView_);
}

void GHRevealViewController::setSidebarViewController(const std::shared_ptr<plat::ViewController>& controller) {
    install(false, controller);
}

void GHRevealViewController::setContentViewController(const std::shared_ptr<plat::ViewController>& controller) {
    install(true, controller);
}

void GHRevealViewController::install(bool isContent, const std::shared_ptr<plat::ViewController>& controller) {
    auto& slot = isContent ? content_ : sidebar_;
    // Null and the controller already requested for this slot are ignored.
    if (!controller || controller == slot) return;
    // The slot follows at once so that a second call with the same controller does nothing.
    slot = controller;
    Shown& shown = isContent ? contentShown_ : sidebarShown_;
    // The first child of a holder is embedded at once, without a transition, in the order add
    // child, add view, did move.
    if (!shown.child) {
        const plat::ViewPtr& holder = isContent ? contentView_ : sidebarView_;
        controller->view()->setFrame(holder->bounds());
        shown.child = controller;
        addChildViewController(controller);
        holder->addSubview(controller->view());
        controller->didMoveToParentViewController(this);
        return;
    }
    // A switch under way takes up the latest request when it ends: two switches at once would
    // each remove the other's view.
    if (!shown.switching) startSwitch(isContent);
}

void GHRevealViewController::startSwitch(bool isContent) {
    Shown& shown = isContent ? contentShown_ : sidebarShown_;
    const auto old = shown.child;
    const auto controller = isContent ? content_ : sidebar_;
    const plat::ViewPtr& holder = isContent ? contentView_ : sidebarView_;
    controller->view()->setFrame(holder->bounds());
    // willMove(nil) on the old child and addChild on the new one precede the transition; the
    // completion below finishes with removeFromParent and didMove.
    old->willMoveToParentViewController(nullptr);
    addChildViewController(controller);
    // Touches wait until the old screen has gone, so none lands on a half-switched content.
    view()->setUserInteractionEnabled(false);
    shown.switching = true;
    std::weak_ptr<GHRevealViewController> weak = std::static_pointer_cast<GHRevealViewController>(shared_from_this());
    // The child bookkeeping is updated only in this completion, never before the transition ends.
    transitionFromViewController(old, controller, 0, 0, {}, [weak, old, controller, isContent](bool) {
        auto self = weak.lock();
        // If the controller is gone, the holder state and the disabled interaction stay as they
        // are.
        if (!self) return;
        old->removeFromParentViewController();
        controller->didMoveToParentViewController(self.get());
        Shown& done = isContent ? self->contentShown_ : self->sidebarShown_;
        done.child = controller;
        done.switching = false;
        // Example: A shown, B requested (switch starts), then C requested; install sees switching
        // and only records C. When A→B ends, content_ is C, so B→C starts, and interaction returns
        // only after that switch ends.
        if ((isContent ? self->content_ : self->sidebar_) != controller) {
            self->startSwitch(isContent);  // another was asked for meanwhile
        } else {
            self->view()->setUserInteractionEnabled(true);
        }
    });
}

void GHRevealViewController::setContentOffset(float d) {
    plat::Rect b = contentView_->bounds();
    // The holder's x becomes its bounds origin plus d, so d is the slide from the left edge: 0
    // closed, 273 open.
    contentView_->setFrame({{b.x() + d, b.y()}, b.size});
}

void GHRevealViewController::dragContentView(plat::GestureRecognizer& gesture) {
    auto* pan = dynamic_cast<plat::PanGestureRecognizer*>(&gesture);
    if (!pan) return;
    // t is the total horizontal drag since the gesture began, measured in the root view.
    float t = pan->translationInView(view().get()).x;
    if (gesture.state() == plat::GestureRecognizer::State::Changed) {
        // While open, the content follows 273 + t for t between −273 and 0; beyond those limits it
        // clamps and may flip sidebarShowing_, after which later updates use the other branch, so
        // once past −273 the content stays at 0 until t turns positive.
        if (sidebarShowing_) {
            if (t > 0) {
                setContentOffset(kSidebarWidth);
                sidebarShowing_ = true;
            } else if (t < -kSidebarWidth) {
                setContentOffset(0);
                sidebarShowing_ = false;
            } else {
                setContentOffset(kSidebarWidth + t);
            }
        } else {
            // While closed, the content follows t between 0 and 273, clamped at both ends.
            if (t < 0) {
                setContentOffset(0);
                sidebarShowing_ = false;
            } else if (t > kSidebarWidth) {
                setContentOffset(kSidebarWidth);
                sidebarShowing_ = true;
            } else {
                setContentOffset(t);
            }
        }
    } else if (gesture.state() == plat::GestureRecognizer::State::Ended) {
        float v = pan->velocityInView(view().get()).x;
        // A flick faster than 1000 pt/s decides by its direction; a slower release opens only past
        // half the sidebar width. Example: release at t = 150 with speed 300 opens (150 > 136.5);
        // a flick left at −1200 closes whatever t is.
        bool show = std::fabs(v) > kFlickVelocity ? v > 0 : t > kHalfWidth;
        toggleSidebar(show, kDefaultDuration);
    }
}

void GHRevealViewController::toggleSidebar(bool show, double duration) {
    // Only this overload posts kShowChanged; the completion overload, and so toggleSidebar320,
    // does not notify.
    toggleSidebar(show, duration, {});
    plat::NotificationCenter::defaultCenter().post(kShowChanged, show);
}

void GHRevealViewController::toggleSidebar(bool show, double duration, std::function<void(bool)> completion) {
    std::weak_ptr<GHRevealViewController> weak = std::static_pointer_cast<GHRevealViewController>(shared_from_this());
    auto change = [weak, show] {
        auto self = weak.lock();
        if (!self) return;
        if (show) {
            self->setContentOffset(kSidebarWidth);
            // The tap closer is attached only while open and removed before closing, so taps on
            // the closed content reach it normally.
            self->contentView_->addGestureRecognizer(self->tapRecog_);
        } else {
            self->contentView_->removeGestureRecognizer(self->tapRecog_.get());
            self->setContentOffset(0);
        }
        self->sidebarShowing_ = show;
    };
    // A zero or negative duration applies the change at once and calls the completion
    // synchronously with true.
    if (duration > 0) {
        plat::ViewAnimation::animate(duration, 0, 0, change, std::move(completion));
    } else {
        change();
        if (completion) completion(true);
    }
}

void GHRevealViewController::toggleSidebar320(bool show, double duration, std::function<void(bool)> completion) {
    plat::Rect b = contentView_->bounds();
    // The content first jumps to x 320, so the move that follows starts from there rather than
    // from its current place.
    contentView_->setFrame({{kOffscreenX, b.y()}, b.size});
    toggleSidebar(show, duration, std::move(completion));
}

// Goes through the posting overload, so closing by tap also sends kShowChanged.
void GHRevealViewController::hideSidebar() { toggleSidebar(false, kDefaultDuration); }
