#include "Classes/TuKaKit/TKBase/TKNavigationBar.h"

#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "Classes/Model/NodeModel/TKPreOrderModel.h"
#include "orvan-framework/Library/OVLogTool.h"
#include "platform/foundation/Device.h"
#include "platform/ui/ViewAnimation.h"

std::shared_ptr<TKNavigationBar> TKNavigationBar::create(std::shared_ptr<TKOrderViewController> root,
                                                         const plat::ViewPtr& /*superView*/) {
    auto stack = std::make_shared<TKNavigationBar>(Passkey{});
    const float top = plat::Device::current().systemVersionNumber() >= 7.0 ? 20 : 0;
    stack->navigationBarView_ = TKNavigationBarView::create({0, top, 320, 44});
    if (!root) return stack;  // a stack needs its root; without one it stays inert
    stack->pages_.push_back(root);
    root->setNavigationBarTK(stack);
    root->viewWillAppearTK(false);
    root->viewDidAppearTK(false);
    return stack;
}

TKNavigationBar::TKNavigationBar(Passkey) {}

TKNavigationBar::~TKNavigationBar() {
    for (auto& page : pages_) page->setNavigationBarTK({});
    for (auto& page : leaving_) page->setNavigationBarTK({});
    leaving_.clear();
    navigationBarView_.reset();
    pages_.clear();
}

bool TKNavigationBar::acceptsPush(const std::shared_ptr<TKOrderViewController>& expectedTop) const {
    if (!pages_.empty() && pages_.back() == expectedTop) return true;
    OVLogVerbose("push dropped: the caller is no longer the top page");
    return false;
}

void TKNavigationBar::pushViewController(const std::shared_ptr<TKOrderViewController>& page, bool /*animated*/,
                                         const std::shared_ptr<TKOrderViewController>& topViewController) {
    if (!page || !acceptsPush(topViewController)) return;
    auto self = shared_from_this();
    auto old = pages_.back();
    page->setNavigationBarTK(self);
    page->viewWillAppearTK(true);
    setViewController(page, true);
    old->viewWillDisappearTK(true);
    pages_.push_back(page);
    page->pushPreAnimateTK(true);
    navigationBarView_->pushPreAnimation();
    ++sliding_;

    // Both halves reread the stack when they run instead of holding the two pages: pushes that
    // overlap within the 0.3 s therefore both finish on the newest pair, the page pushed
    // first getting no viewDidAppearTK of its own.
    std::weak_ptr<TKNavigationBar> weak = self;
    plat::ViewAnimation::animate(
        kAnimationDuration,
        [weak] {
            auto stack = weak.lock();
            if (!stack || stack->pages_.size() < 2) return;
            auto top = stack->pages_.back(), below = stack->pages_[stack->pages_.size() - 2];
            stack->setViewController(top, false);
            stack->setViewController(below, true);
            top->pushAnimateTK(true);
            below->pushNewVCAnimateTK(true);
            stack->navigationBarView_->pushCommitAnimation();
        },
        [weak](bool) {
            auto stack = weak.lock();
            if (!stack) return;
            --stack->sliding_;
            if (stack->pages_.size() < 2) return;
            auto top = stack->pages_.back(), below = stack->pages_[stack->pages_.size() - 2];
            top->viewDidAppearTK(true);
            below->viewDidDisappearTK(true);
            top->pushPostAnimateTK(true);
            stack->navigationBarView_->postAnimation();
        });
}

void TKNavigationBar::pushViewController2(const std::shared_ptr<TKOrderViewController>& page, bool /*animated*/,
                                          const std::shared_ptr<TKOrderViewController>& topViewController) {
    if (!page || !acceptsPush(topViewController)) return;
    auto self = shared_from_this();
    auto old = pages_.back();
    page->setNavigationBarTK(self);
    setViewController(page, true);
    old->viewWillDisappearTK(true);
    old->viewDidDisappearTK(true);
    // An empty title takes the bar's place, so the next title change drops the old one.
    old->setTitle(std::nullopt);
    pages_.push_back(page);
    page->viewWillAppearTK(false);
    page->viewDidAppearTK(false);
}

void TKNavigationBar::popViewControllerAnimated(bool animated) {
    if (pages_.size() < 2) return;
    auto self = shared_from_this();
    auto top = pages_.back(), below = pages_[pages_.size() - 2];
    // The popped page leaves the stack now, not when its panel is out of sight: the page below
    // is the top page for ticks and pushes from here on, and the popped one acts on nothing.
    pages_.pop_back();
    leaving_.push_back(top);
    top->beginLeavingTK();
    top->viewWillDisappearTK(animated);
    top->popPreAnimateTK(true);
    below->viewWillDisappearTK(animated);
    below->viewWillAppearTK(animated);
    setViewController(top, false);
    setViewController(below, true);
    navigationBarView_->popPreAnimation();
    ++sliding_;

    // Both halves act on the pair of this pop: a page pushed onto the one below during the
    // 0.3 s stays on the stack, and the page below then gets its did-appear only if still on top.
    std::weak_ptr<TKNavigationBar> weak = self;
    std::weak_ptr<TKOrderViewController> weakTop = top, weakBelow = below;
    plat::ViewAnimation::animate(
        kAnimationDuration,
        [weak, weakTop, weakBelow] {
            auto stack = weak.lock();
            auto p = weakTop.lock(), b = weakBelow.lock();
            if (!stack || !p || !b) return;
            p->popAnimateTK(true);
            stack->setViewController(p, true);
            if (stack->isTopViewController(b)) stack->setViewController(b, false);
            stack->navigationBarView_->popCommitAnimation();
        },
        [weak, weakTop, weakBelow, animated](bool) {
            auto stack = weak.lock();
            if (!stack) return;
            --stack->sliding_;
            auto p = weakTop.lock(), b = weakBelow.lock();
            if (!p) return;
            p->popPostAnimateTK(true);
            // With false the popped page also drops the bar's current items, which by now are
            // the page below's; the pages pop with true.
            p->viewDidDisappearTK(animated);
            if (b && stack->isTopViewController(b)) b->viewDidAppearTK(animated);
            std::erase(stack->leaving_, p);  // the popped page is released here
            stack->navigationBarView_->postAnimation();
        });
}

void TKNavigationBar::dropPage(std::size_t index) {
    auto page = pages_[index];
    pages_.erase(pages_.begin() + static_cast<std::ptrdiff_t>(index));
    page->beginLeavingTK();
    page->viewWillDisappearTK(false);
    page->viewDidDisappearTK(false);
}

void TKNavigationBar::popToRootViewAnimated(bool animated, bool clearPreTime) {
    auto setting = TKGlobalSetting::sharedInstance();
    setting->setIsOrdering(false);
    if (clearPreTime) {
        if (auto pre = setting->preOrder()) pre->setTime(std::nullopt);
    }
    if (pages_.size() < 2) return;
    auto self = shared_from_this();
    if (animated) {
        while (pages_.size() > 2) dropPage(pages_.size() - 2);
        popViewControllerAnimated(animated);
        return;
    }
    while (pages_.size() > 1) dropPage(pages_.size() - 1);
    auto root = pages_.front();
    root->viewWillAppearTK(false);
    root->viewDidAppearTK(false);
}

void TKNavigationBar::setViewController(const std::shared_ptr<TKOrderViewController>& page, bool isHide) {
    if (!page || !page->bottomView() || !page->superView()) return;
    plat::Rect frame = page->bottomView()->frame();
    const float height = page->superView()->frame().height();
    frame.origin.y = isHide ? height : height - frame.height();
    page->setBottomViewFrame(frame);
}
