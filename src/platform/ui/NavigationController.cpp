/*
 * Keeps a stack of child controllers and shows the top one's view under a bar. Each push, pop and
 * setViewControllers builds a new stack and passes it to change, which updates the children,
 * refreshes the bar, sends appearance calls and will- and did-show notices, and swaps the views,
 * finishing after a view transition when animated in a visible window. The bar is created lazily,
 * and a private root view calls layoutContent on every layout. The public mutators assert the main
 * thread.
 */
#include "platform/ui/NavigationController.h"

#include <algorithm>

#include "platform/foundation/Device.h"
#include "platform/foundation/MainThread.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/Window.h"

namespace plat {
namespace {

// The root view holds its controller weakly, so the view does not keep the controller alive while
// it forwards layout.
class NavigationView : public View {
public:
    explicit NavigationView(const Rect& frame) : View(Key{}, frame) {}
    void layoutSubviews() override {
        if (auto nav = owner.lock()) nav->layoutContent();
    }
    std::weak_ptr<NavigationController> owner;
};

}  // namespace

// A null root leaves the stack empty.
std::shared_ptr<NavigationController> NavigationController::create(const std::shared_ptr<ViewController>& root) {
    auto nav = std::make_shared<NavigationController>();
    if (root) nav->setViewControllers({root}, false);
    return nav;
}

// The root view is screen-sized, with the bar on top. shown_ can already be set when the stack
// changed before the view loaded, so its view is inserted at index 0, below the bar.
void NavigationController::loadView() {
    auto v = std::make_shared<NavigationView>(Rect{0, 0, static_cast<float>(Device::current().screenWidth()),
                                                   static_cast<float>(Device::current().screenHeight())});
    v->owner = std::static_pointer_cast<NavigationController>(shared_from_this());
    v->setAutoresizingMask(autoresizing::FlexibleWidth | autoresizing::FlexibleHeight);
    setView(v);
    v->addSubview(navigationBar());
    if (shown_) v->insertSubview(shown_->view(), 0);
    layoutContent();
}

std::shared_ptr<NavigationBar> NavigationController::navigationBar() {
    if (!bar_) bar_ = NavigationBar::create();
    return bar_;
}

// The content is laid out again only once the view exists, so a hidden bar gives its room to the
// content.
void NavigationController::setNavigationBarHidden(bool hidden, bool) {
    assertMainThread();
    barHidden_ = hidden;
    navigationBar()->setHidden(hidden);
    if (isViewLoaded()) layoutContent();
}

std::shared_ptr<ViewController> NavigationController::topViewController() const {
    return stack_.empty() ? nullptr : stack_.back();
}

std::shared_ptr<ViewController> NavigationController::visibleViewController() const {
    if (auto p = presentedViewController()) return p;
    return topViewController();
}

// The bar sits below a 20-point status bar. The content starts below the bar unless it extends
// under the top edge; with the status bar and nav bar showing, top is 64 and the height is
// b.height() − 64.
void NavigationController::layoutContent() {
    if (!isViewLoaded()) return;
    Rect b = view()->bounds();
    float statusBar = Application::shared().isStatusBarHidden() ? 0 : 20;
    auto bar = navigationBar();
    bar->setFrame({0, statusBar, b.width(), NavigationBar::kHeight});
    if (shown_ && shown_->isViewLoaded()) {
        float top = 0;
        if (!(shown_->edgesForExtendedLayout() & rect_edge::Top)) top = statusBar + (barHidden_ ? 0 : NavigationBar::kHeight);
        shown_->view()->setFrame({0, top, b.width(), b.height() - top});
    }
}

// Shows the top item with the one below it for the back button, and points the top item's onChange
// here so edits redraw the bar. Weak captures avoid a cycle from controller to item to closure.
void NavigationController::refreshBar() {
    auto bar = navigationBar();
    auto top = topViewController();
    if (!top) {
        bar->showItem(nullptr, nullptr, {});
        return;
    }
    NavigationItem* previous = stack_.size() > 1 ? &stack_[stack_.size() - 2]->navigationItem() : nullptr;
    std::weak_ptr<NavigationController> weak = std::static_pointer_cast<NavigationController>(shared_from_this());
    top->navigationItem().onChange = [weak] {
        if (auto nav = weak.lock()) nav->refreshBar();
    };
    bar->showItem(&top->navigationItem(), previous, [weak] {
        if (auto nav = weak.lock()) nav->popViewController(true);
    });
}

void NavigationController::pushViewController(const std::shared_ptr<ViewController>& vc, bool animated) {
    assertMainThread();
    // Null controllers and ones already in the stack are ignored.
    if (!vc || std::find(stack_.begin(), stack_.end(), vc) != stack_.end()) return;
    auto next = stack_;
    next.push_back(vc);
    change(std::move(next), animated, true);
}

std::shared_ptr<ViewController> NavigationController::popViewController(bool animated) {
    assertMainThread();
    // The root is never popped; an empty stack or one with a single controller returns null.
    if (stack_.size() < 2) return nullptr;
    auto popped = stack_.back();
    auto next = stack_;
    next.pop_back();
    change(std::move(next), animated, false);
    return popped;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToRootViewController(bool animated) {
    assertMainThread();
    if (stack_.size() < 2) return {};
    // Returns the popped controllers in stack order, without the root.
    std::vector<std::shared_ptr<ViewController>> popped(stack_.begin() + 1, stack_.end());
    change({stack_.front()}, animated, false);
    return popped;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToViewController(const ViewController* vc,
                                                                                      bool animated) {
    assertMainThread();
    auto it = std::find_if(stack_.begin(), stack_.end(), [&](auto& c) { return c.get() == vc; });
    // Does nothing when the controller is not in the stack or is already on top.
    if (it == stack_.end() || it + 1 == stack_.end()) return {};
    std::vector<std::shared_ptr<ViewController>> popped(it + 1, stack_.end());
    change({stack_.begin(), it + 1}, animated, false);
    return popped;
}

// Treated as a push by change; the new stack is not checked for duplicates here.
void NavigationController::setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers, bool animated) {
    assertMainThread();
    change(std::move(controllers), animated, true);
}

void NavigationController::change(std::vector<std::shared_ptr<ViewController>> newStack, bool animated, bool isPush) {
    auto self = std::static_pointer_cast<NavigationController>(shared_from_this());
    auto oldTop = shown_;
    // Controllers that leave the stack stop being children now, except the old top, which stays a
    // child until finish so its disappearance calls can complete.
    for (auto& c : stack_)
        if (std::find(newStack.begin(), newStack.end(), c) == newStack.end() && c != oldTop)
            c->removeFromParentViewController();
    for (auto& c : newStack)
        if (c->parentViewController().get() != this) addChildViewController(c);
    stack_ = std::move(newStack);
    auto newTop = topViewController();
    refreshBar();
    // When the top is unchanged only the bar is refreshed, with no appearance calls or notices, as
    // when setViewControllers only replaces lower entries.
    if (newTop == oldTop) return;

    bool visible = inVisibleWindow();
    // Animates only when asked, when in a visible window, and when there is an old top to move
    // from; the first controller always appears without animation.
    bool anim = animated && visible && oldTop;
    if (auto d = delegate_.lock(); d && newTop) d->navigationControllerWillShow(*this, *newTop, animated);
    if (onWillShow && newTop) onWillShow(*newTop, animated);
    if (visible) {
        if (oldTop) {
            oldTop->manual_ = true;
            oldTop->beginAppearanceTransition(false, anim);
        }
        if (newTop) {
            newTop->manual_ = true;
            newTop->beginAppearanceTransition(true, anim);
        }
    }
    shown_ = newTop;
    if (isViewLoaded() && newTop) {
        auto v = newTop->view();
        // The new view goes under the bar, and the old view stays until finish.
        view()->insertSubviewBelow(v, navigationBar().get());
        layoutContent();
    }
    // Computed before finish, because stack_ may change again while the transition runs.
    bool oldInStack = oldTop && std::find(stack_.begin(), stack_.end(), oldTop) != stack_.end();
    // Ends the appearance calls, removes the old view unless it is shown again, detaches the old
    // top if it left the stack, and then sends did-show. It captures self strongly so the
    // controller outlives the animation.
    auto finish = [self, oldTop, newTop, visible, oldInStack, animated](bool) {
        if (visible) {
            if (newTop) newTop->endAppearanceTransition();
            if (oldTop) oldTop->endAppearanceTransition();
        }
        // shown_ is checked again because a change made during the animation may have made oldTop
        // the top again.
        if (oldTop && oldTop != self->shown_ && oldTop->isViewLoaded() && oldTop->view()->superview().get() == self->view().get())
            oldTop->view()->removeFromSuperview();
        if (newTop) newTop->manual_ = false;
        if (oldTop) oldTop->manual_ = false;
        if (oldTop && !oldInStack) oldTop->removeFromParentViewController();
        if (newTop) {
            if (auto d = self->delegate_.lock()) d->navigationControllerDidShow(*self, *newTop, animated);
            if (self->onDidShow) self->onDidShow(*newTop, animated);
        }
    };
    (void)isPush;
    if (anim && newTop) {
        ViewAnimation::transition(newTop->view(), kTransitionDuration, animation::CurveEaseInOut, {}, finish);
    } else {
        finish(true);
    }
}

}  // namespace plat
