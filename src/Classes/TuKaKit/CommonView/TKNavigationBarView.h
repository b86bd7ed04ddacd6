#pragma once
// The order-flow bar: a 320 x 44 picture holding the top page's title view and its left and
// right buttons. On a page change the previous items stay as the "last" ones so that old and
// new can cross-fade and slide; postAnimation then drops the old ones. The pre operations set
// the start of a swap, the commit ones its end (run them inside an animation block).
//
// Title positions (centres, at half the bar's height): 0 left (x 40), 1 middle, 2 right
// (width - 40).
#include <memory>

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"

class TKNavigationBarView : public plat::ImageView {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    static std::shared_ptr<TKNavigationBarView> create(const plat::Rect& frame);
    TKNavigationBarView(Passkey, const plat::Rect& frame);
    const char* className() const override { return "TKNavigationBarView"; }

    void addTitleView(const plat::ViewPtr& view) { preAnimationAddTitleView(view); }
    void removeTitleView();
    void removeLastTitleView();
    // The current title becomes the last one (middle), the new one enters on the right.
    void preAnimationAddTitleView(const plat::ViewPtr& view);
    void setTitleViewMiddle();

    void addLeftBarButton(const std::shared_ptr<plat::Button>& button);
    void removeLeftBarButton();
    void removeLastLeftBarButton();
    void addRightBarButton(const std::shared_ptr<plat::Button>& button);
    void removeRightBarButton();
    void removeLastRightBarButton();

    // true: the current buttons show and the last ones are transparent; false: the reverse.
    void setButtonAlpha(bool showCurrent);
    void pushPreAnimation();
    void popPreAnimation();
    void pushCommitAnimation();
    void popCommitAnimation();
    void postAnimation();
    void setTitleView(const plat::ViewPtr& view, int titleViewPos);

    const plat::ViewPtr& titleView() const { return titleView_; }
    void setTitleView(plat::ViewPtr v) { titleView_ = std::move(v); }
    const std::shared_ptr<plat::Button>& leftButton() const { return leftButton_; }
    void setLeftButton(std::shared_ptr<plat::Button> v) { leftButton_ = std::move(v); }
    const std::shared_ptr<plat::Button>& rightButton() const { return rightButton_; }
    void setRightButton(std::shared_ptr<plat::Button> v) { rightButton_ = std::move(v); }
    const std::shared_ptr<plat::ImageView>& rightDevideLine() const { return rightDevideLine_; }
    void setRightDevideLine(std::shared_ptr<plat::ImageView> v) { rightDevideLine_ = std::move(v); }
    const plat::ViewPtr& lastTitleView() const { return lastTitleView_; }
    void setLastTitleView(plat::ViewPtr v) { lastTitleView_ = std::move(v); }
    const std::shared_ptr<plat::Button>& lastLeftButton() const { return lastLeftButton_; }
    void setLastLeftButton(std::shared_ptr<plat::Button> v) { lastLeftButton_ = std::move(v); }
    const std::shared_ptr<plat::Button>& lastRightButton() const { return lastRightButton_; }
    void setLastRightButton(std::shared_ptr<plat::Button> v) { lastRightButton_ = std::move(v); }

private:
    plat::ViewPtr titleView_;
    std::shared_ptr<plat::Button> leftButton_;
    std::shared_ptr<plat::Button> rightButton_;
    std::shared_ptr<plat::ImageView> rightDevideLine_;
    plat::ViewPtr lastTitleView_;
    std::shared_ptr<plat::Button> lastLeftButton_;
    std::shared_ptr<plat::Button> lastRightButton_;
};
