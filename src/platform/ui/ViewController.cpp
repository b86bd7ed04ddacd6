/*
 * Manages one screen's view controller. view() loads the view on first use, guarded against
 * re-entry. An appearance state machine runs Disappeared, Appearing, Appeared, Disappearing
 * through begin/end pairs, and each pair passes on to child controllers whose views lie inside
 * this view. Window hooks drive those pairs automatically unless manual_ is set, which transitions
 * and modal presentation do while they make the calls themselves. Children are held strongly and
 * parents weakly. Modal presentation always runs from the outermost controller of the parent
 * chain: presented_ is strong, presenting_ is weak, and finishing a presentation removes the
 * presenter's view from the window.
 */
#include "platform/ui/ViewController.h"

#include <algorithm>
#include <cstdio>

#include "platform/foundation/Device.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/Window.h"

namespace plat {

// Clears the view's link back to this controller.
ViewController::~ViewController() {
    if (view_) view_->controller_.reset();
}

ViewPtr ViewController::view() {
    // loading_ stops re-entry: a view() call made while loadView runs returns the still-null view_
    // instead of loading again.
    if (!view_ && !loading_) {
        loading_ = true;
        loadView();
        // When loadView leaves no view, a default one is made so view() never returns null after
        // loading.
        if (!view_) {
            auto v = View::create();
            setView(v);
        }
        loading_ = false;
        // Runs after loading_ is cleared, so viewDidLoad can call view() and get the loaded view.
        viewDidLoad();
    }
    return view_;
}

void ViewController::setView(ViewPtr view) {
    assertMainThread();
    // The old view's back link is cleared first, so a view that has been replaced no longer
    // reports this controller.
    if (view_) view_->controller_.reset();
    view_ = std::move(view);
    // weak_from_this is empty unless this controller is owned by a shared_ptr.
    if (view_) view_->controller_ = weak_from_this();
}

void ViewController::loadView() {
    // Sized to the screen and set to stretch with its superview in both directions.
    auto v = View::create({0, 0, static_cast<float>(Device::current().screenWidth()),
                           static_cast<float>(Device::current().screenHeight())});
    v->setAutoresizingMask(autoresizing::FlexibleWidth | autoresizing::FlexibleHeight);
    setView(v);
}

void ViewController::setTitle(std::string title) {
    assertMainThread();
    // A copy is kept here and the original is moved into the navigation item.
    title_ = title;
    navigationItem_.setTitle(std::move(title));
}

void ViewController::addChildViewController(const std::shared_ptr<ViewController>& child) {
    assertMainThread();
    // Null, self and an existing child are ignored.
    if (!child || child.get() == this) return;
    if (child->parent_.lock().get() == this) return;
    // Leaves any previous parent first; that parent's removal calls
    // didMoveToParentViewController(nullptr) on the child.
    child->removeFromParentViewController();
    child->willMoveToParentViewController(this);
    children_.push_back(child);
    child->parent_ = weak_from_this();
}

void ViewController::removeFromParentViewController() {
    assertMainThread();
    auto parent = parent_.lock();
    if (!parent) return;
    // Holds this controller alive, because erasing it from the parent's children may drop its last
    // owner.
    auto keep = shared_from_this();
    auto& c = parent->children_;
    c.erase(std::remove(c.begin(), c.end(), keep), c.end());
    parent_.reset();
    didMoveToParentViewController(nullptr);
}

std::shared_ptr<NavigationController> ViewController::navigationController() const {
    // Walks up the parent chain and returns the nearest NavigationController.
    for (auto p = parent_.lock(); p; p = p->parent_.lock())
        if (auto nav = std::dynamic_pointer_cast<NavigationController>(p)) return nav;
    return nullptr;
}

// ---- appearance ----

void ViewController::beginAppearanceTransition(bool appearing, bool animated) {
    if (appearing) {
        // Calls repeated in the same direction, or calls made after that state is reached, are
        // ignored.
        if (appearance_ == Appearance::Appeared || appearance_ == Appearance::Appearing) return;
        // The view is loaded before viewWillAppear so the callback can use it.
        view();
        appearance_ = Appearance::Appearing;
        appearanceAnimated_ = animated;
        viewWillAppear(animated);
    } else {
        if (appearance_ == Appearance::Disappeared || appearance_ == Appearance::Disappearing) return;
        appearance_ = Appearance::Disappearing;
        appearanceAnimated_ = animated;
        viewWillDisappear(animated);
    }
    // Children whose views are inside this view follow.
    auto children = children_;
    for (auto& c : children)
        if (c->view_ && view_ && c->view_->isDescendantOf(view_.get())) c->beginAppearanceTransition(appearing, animated);
}

// Ends only a transition in progress. The children ended are those still in a transition,
// whichever way it runs.
void ViewController::endAppearanceTransition() {
    if (appearance_ == Appearance::Appearing) {
        appearance_ = Appearance::Appeared;
        // Reports the animated flag given when the transition began.
        viewDidAppear(appearanceAnimated_);
    } else if (appearance_ == Appearance::Disappearing) {
        appearance_ = Appearance::Disappeared;
        viewDidDisappear(appearanceAnimated_);
    } else {
        return;
    }
    auto children = children_;
    for (auto& c : children)
        if (c->appearance_ == Appearance::Appearing || c->appearance_ == Appearance::Disappearing)
            c->endAppearanceTransition();
}

bool ViewController::inVisibleWindow() const {
    if (!view_) return false;
    auto w = view_->window();
    return w && !w->isHidden();
}

void ViewController::windowWillChange(bool entering) {
    // Acts only for a fully appeared, non-manual controller that is leaving its window.
    // autoTransition_ marks that windowDidChange must end the transition begun here.
    if (manual_ || entering || appearance_ != Appearance::Appeared) return;
    // Keeps this controller alive through callbacks that may release its last owner.
    auto keep = shared_from_this();
    autoTransition_ = true;
    beginAppearanceTransition(false, false);
}

void ViewController::windowDidChange(bool entering) {
    if (manual_) return;
    auto keep = shared_from_this();
    if (entering) {
        // A controller whose transition a container began is left to that container.
        if (appearance_ != Appearance::Disappeared || !inVisibleWindow()) return;
        beginAppearanceTransition(true, false);
        endAppearanceTransition();
    } else if (autoTransition_) {
        autoTransition_ = false;
        endAppearanceTransition();
    }
}

void ViewController::windowVisibilityChanged(View& root, bool visible) {
    std::vector<std::shared_ptr<ViewController>> controllers;
    // A generic lambda that passes itself in order to recurse. It collects depth-first and skips
    // manual controllers.
    auto collect = [&](auto&& self, View& v) -> void {
        if (auto vc = v.controller_.lock(); vc && !vc->manual_) controllers.push_back(vc);
        for (auto& s : v.subviews()) self(self, *s);
    };
    collect(collect, root);
    // Every controller gets its will-callback before any gets its did-callback.
    for (auto& vc : controllers) vc->beginAppearanceTransition(visible, false);
    for (auto& vc : controllers) vc->endAppearanceTransition();
}

// ---- child transitions ----

void ViewController::transitionFromViewController(const std::shared_ptr<ViewController>& from,
                                                  const std::shared_ptr<ViewController>& to, double duration,
                                                  unsigned options, std::function<void()> animations,
                                                  std::function<void(bool)> completion) {
    assertMainThread();
    // Does nothing unless both controllers are given. Both views are loaded by the calls below.
    if (!from || !to) return;
    auto holder = from->view()->superview();
    auto toView = to->view();
    bool visible = from->inVisibleWindow();
    bool animated = duration > 0;
    if (visible) {
        // manual_ keeps the window hooks from also running appearance calls while to's view is
        // inserted and from's view is removed.
        from->manual_ = to->manual_ = true;
        from->beginAppearanceTransition(false, animated);
        to->beginAppearanceTransition(true, animated);
    }
    // With a null holder, no view is inserted, but the animations block and the completion still
    // run.
    ViewAnimation::transition(holder, duration, options, [&] {
        if (holder) holder->insertSubviewAbove(toView, from->view().get());
        if (animations) animations();
    }, [from, to, visible, completion](bool finished) {
        // from's view is removed only after the transition's time has passed. Appearance then ends
        // in the reverse of the order in which it began.
        if (from->view()->superview()) from->view()->removeFromSuperview();
        if (visible) {
            to->endAppearanceTransition();
            from->endAppearanceTransition();
            from->manual_ = to->manual_ = false;
        }
        if (completion) completion(finished);
    });
}

// ---- modal presentation ----

std::shared_ptr<ViewController> ViewController::outermost() {
    // The root of the parent chain; it is used as the presenter.
    auto vc = shared_from_this();
    while (auto p = vc->parent_.lock()) vc = p;
    return vc;
}

std::shared_ptr<ViewController> ViewController::presentedViewController() const {
    // Asks the outermost controller, so any controller in a chain reports the same presented
    // controller.
    auto vc = const_cast<ViewController*>(this)->shared_from_this();
    while (auto p = vc->parent_.lock()) vc = p;
    return vc->presented_;
}

void ViewController::presentViewController(const std::shared_ptr<ViewController>& controller, bool animated,
                                           std::function<void()> completion) {
    assertMainThread();
    if (!controller) return;
    auto presenter = outermost();
    // Each outermost controller presents at most one controller at a time.
    if (presenter->presented_) {
        std::fprintf(stderr, "plat: warning: %s already presents %s; %s not presented\n", presenter->className(),
                     presenter->presented_->className(), controller->className());
        return;
    }
    // The presenter's view is not loaded here; an unloaded view counts as not being in a window.
    auto window = presenter->isViewLoaded() ? presenter->view()->window() : nullptr;
    if (!window) {
        std::fprintf(stderr, "plat: warning: %s is not in a window; %s not presented\n", presenter->className(),
                     controller->className());
        return;
    }
    // The links are set before the appearance calls so callbacks can already see them.
    presenter->presented_ = controller;
    controller->presenting_ = presenter;
    bool visible = !window->isHidden();
    auto v = controller->view();
    // The presented view always covers the whole window.
    v->setFrame(window->bounds());
    if (visible) {
        // manual_ keeps the window hooks from also running appearance calls while the views are
        // added and removed.
        presenter->manual_ = controller->manual_ = true;
        controller->beginAppearanceTransition(true, animated);
        presenter->beginAppearanceTransition(false, animated);
    }
    window->addSubview(v);
    // The presenter's view is removed only if the presenter still presents this controller, so a
    // dismissal made before this runs keeps the view. manual_ is cleared either way.
    auto finish = [presenter, controller, visible, completion](bool) {
        if (visible) {
            controller->endAppearanceTransition();
            presenter->endAppearanceTransition();
        }
        auto pv = presenter->view();
        if (presenter->presented_ == controller && pv->superview()) pv->removeFromSuperview();
        presenter->manual_ = controller->manual_ = false;
        if (completion) completion();
    };
    if (animated) {
        // CurveEaseInOut is 0, so every style except CrossDissolve passes options 0.
        unsigned options = controller->transitionStyle_ == ModalTransitionStyle::CrossDissolve
                               ? animation::TransitionCrossDissolve
                               : animation::CurveEaseInOut;
        // The empty block leaves only the "transition" record for the presented view, and finish
        // runs once the duration has passed.
        ViewAnimation::transition(v, kTransitionDuration, options, {}, finish);
    } else {
        // Without animation, finish runs before presentViewController returns.
        finish(true);
    }
}

void ViewController::dismissViewController(bool animated, std::function<void()> completion) {
    assertMainThread();
    auto self = shared_from_this();
    auto presenter = outermost();
    // A controller that presents nothing hands the call to its presenter, which dismisses this
    // controller.
    if (!presenter->presented_) {
        if (auto p = presenter->presenting_.lock()) p->dismissViewController(animated, std::move(completion));
        return;
    }
    auto controller = presenter->presented_;
    // Controllers presented on top are dismissed first, without animation and without a
    // completion.
    if (controller->presented_) controller->dismissViewController(false);  // the ones above go first
    auto v = controller->view();
    auto window = v->window();
    bool visible = window && !window->isHidden();
    if (visible) {
        presenter->manual_ = controller->manual_ = true;
        controller->beginAppearanceTransition(false, animated);
        presenter->beginAppearanceTransition(true, animated);
    }
    // The presenter's view is put back under the presented view if finishing the presentation
    // removed it.
    if (window && !presenter->view()->superview()) {
        presenter->view()->setFrame(window->bounds());
        window->insertSubviewBelow(presenter->view(), v.get());
    }
    // The ends run in the reverse of the present order: the presenter finishes appearing before
    // the controller finishes disappearing.
    auto finish = [presenter, controller, visible, completion](bool) {
        if (visible) {
            presenter->endAppearanceTransition();
            controller->endAppearanceTransition();
        }
        if (controller->view()->superview()) controller->view()->removeFromSuperview();
        // presented_ is cleared only if it still refers to this controller.
        if (presenter->presented_ == controller) presenter->presented_.reset();
        controller->presenting_.reset();
        presenter->manual_ = controller->manual_ = false;
        if (completion) completion();
    };
    if (animated) {
        unsigned options = controller->transitionStyle_ == ModalTransitionStyle::CrossDissolve
                               ? animation::TransitionCrossDissolve
                               : animation::CurveEaseInOut;
        ViewAnimation::transition(v, kTransitionDuration, options, {}, finish);
    } else {
        finish(true);
    }
}

}  // namespace plat
