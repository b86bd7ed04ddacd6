#pragma once
// The three-button share bar (chat app, Sina Weibo, Tencent Weibo) that pages slide up from the
// bottom of their screen. It only tells its delegate which button was pressed. Callers give a
// frame 320 x 105. Main thread only.
#include <memory>

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"

class ShareClickedDelegate {
public:
    virtual ~ShareClickedDelegate() = default;
    virtual void weiboClicked() {}
    virtual void tencentClicked() {}
    virtual void wechatClicked() {}
};

class TKShareMenuView : public plat::View {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    static constexpr float kButtonSide = 60;
    static constexpr float kButtonY = 25;

    static std::shared_ptr<TKShareMenuView> create(const plat::Rect& frame);
    TKShareMenuView(Passkey, const plat::Rect& frame) : plat::View(Key{}, frame) {}
    const char* className() const override { return "TKShareMenuView"; }

    std::weak_ptr<ShareClickedDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<ShareClickedDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<plat::Button> weiboBtn() const { return weiboBtn_; }
    std::shared_ptr<plat::Button> tecentBtn() const { return tecentBtn_; }
    std::shared_ptr<plat::Button> wechatBtn() const { return wechatBtn_; }
    std::shared_ptr<plat::ImageView> backgroundView() const { return background_; }

    void wechatClicked(plat::Control& sender);
    void weiboClicked(plat::Control& sender);
    void tencentClicked(plat::Control& sender);

private:
    std::shared_ptr<plat::Button> addButton(float x, const char* image,
                                            void (TKShareMenuView::*action)(plat::Control&));

    std::weak_ptr<ShareClickedDelegate> delegate_;
    std::shared_ptr<plat::ImageView> background_;
    std::shared_ptr<plat::Button> weiboBtn_, tecentBtn_, wechatBtn_;
};
