#pragma once
// The stack of order-flow pages over the shared map, and its bar. It slides the pages' bottom
// panels in 0.3 s, calls their *TK hooks in fixed orders and swaps the bar's items with a
// fade and slide. Index 0 is the root (the home page); the stack never empties: pops stop at
// the root.
//
// A push takes effect only when the caller names the page on top at that moment: pages push
// their successors from timers, replies and alerts, and a late push is dropped. A page whose
// pop has begun (or that a jump to the root drops) is off the stack at once, whatever its panel
// still shows: it is never the top page again, takes no tick and no push, and its pop's end
// takes off that page alone. Main thread only.
#include <memory>
#include <vector>

#include "Classes/TuKaKit/CommonView/TKNavigationBarView.h"
#include "Classes/TuKaKit/TKBase/TKOrderViewController.h"
#include "Classes/TuKaKit/TKBase/TKOrderViewControllerDelegate.h"

class TKNavigationBar : public std::enable_shared_from_this<TKNavigationBar> {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    static constexpr double kAnimationDuration = 0.3;

    // initWithViewController:superView: the super view is not kept (the home container adds
    // the bar view to its own view). The root gets its appearance hooks here.
    static std::shared_ptr<TKNavigationBar> create(std::shared_ptr<TKOrderViewController> root,
                                                   const plat::ViewPtr& superView = nullptr);
    explicit TKNavigationBar(Passkey);
    ~TKNavigationBar();
    TKNavigationBar(const TKNavigationBar&) = delete;
    TKNavigationBar& operator=(const TKNavigationBar&) = delete;

    // No animation; the covered page's title becomes an empty label. animated is not read.
    void pushViewController2(const std::shared_ptr<TKOrderViewController>& page, bool animated,
                             const std::shared_ptr<TKOrderViewController>& topViewController);
    // Slides in 0.3 s. animated is not read.
    void pushViewController(const std::shared_ptr<TKOrderViewController>& page, bool animated,
                            const std::shared_ptr<TKOrderViewController>& topViewController);
    // Always slides in 0.3 s; animated is only handed to the hooks. The page below is the top
    // page at once.
    void popViewControllerAnimated(bool animated);
    // Clears the ordering flag (and with clearPreTime the reservation's time) even when only
    // the root is on the stack.
    void popToRootViewAnimated(bool animated, bool clearPreTime);
    void popToRootViewAnimated(bool animated) { popToRootViewAnimated(animated, true); }
    // Hidden: just below the super view's bottom edge; shown: on it.
    void setViewController(const std::shared_ptr<TKOrderViewController>& page, bool isHide);

    bool isRootViewController() const { return pages_.size() == 1; }
    // A push or pop is still sliding: its pages' did-appear and did-disappear hooks are to come.
    bool isSliding() const { return sliding_ > 0; }
    bool isTopViewController(const std::shared_ptr<TKOrderViewController>& page) const {
        return !pages_.empty() && pages_.back() == page;
    }
    std::shared_ptr<TKOrderViewController> preOrderViewController() const {
        return pages_.size() < 2 ? nullptr : pages_[pages_.size() - 2];
    }
    std::shared_ptr<TKOrderViewController> rootViewController() const {
        return pages_.empty() ? nullptr : pages_.front();
    }
    std::shared_ptr<TKOrderViewController> topOrderViewController() const {
        return pages_.empty() ? nullptr : pages_.back();
    }
    const std::vector<std::shared_ptr<TKOrderViewController>>& pages() const { return pages_; }

    std::weak_ptr<TKOrderViewControllerDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<TKOrderViewControllerDelegate> d) { delegate_ = std::move(d); }
    const std::shared_ptr<TKNavigationBarView>& navigationBarView() const { return navigationBarView_; }
    void setNavigationBarView(std::shared_ptr<TKNavigationBarView> v) { navigationBarView_ = std::move(v); }

    // Pages whose pop is still sliding out (no longer on the stack).
    const std::vector<std::shared_ptr<TKOrderViewController>>& leavingPages() const { return leaving_; }

private:
    bool acceptsPush(const std::shared_ptr<TKOrderViewController>& expectedTop) const;
    // Takes the page off at once: it begins to leave and gets both disappear hooks with false.
    void dropPage(std::size_t index);

    std::vector<std::shared_ptr<TKOrderViewController>> pages_;
    std::vector<std::shared_ptr<TKOrderViewController>> leaving_;
    std::weak_ptr<TKOrderViewControllerDelegate> delegate_;
    std::shared_ptr<TKNavigationBarView> navigationBarView_;
    int sliding_ = 0;
};
