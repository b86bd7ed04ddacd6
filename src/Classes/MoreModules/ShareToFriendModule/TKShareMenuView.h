#pragma once
// The three-button share bar (chat app, Sina Weibo, Tencent Weibo): a small stand-in until the
// bar is built. It only reports which button was pressed.
#include <memory>

#include "platform/ui/Button.h"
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
    static std::shared_ptr<TKShareMenuView> create(const plat::Rect& frame) {
        auto v = std::make_shared<TKShareMenuView>(Passkey{}, frame);
        v->setBackgroundColor(plat::Color::white());
        const float w = frame.width() / 3;
        int column = 0;
        for (auto* button : {&v->wechatBtn_, &v->weiboBtn_, &v->tecentBtn_}) {
            *button = plat::Button::create(plat::ButtonType::Custom, {w * column++, 0, w, frame.height()});
            v->addSubview(*button);
        }
        v->wechatBtn_->setTitle("微信");
        v->weiboBtn_->setTitle("新浪微博");
        v->tecentBtn_->setTitle("腾讯微博");
        for (auto& b : {v->wechatBtn_, v->weiboBtn_, v->tecentBtn_}) b->setTitleColor(plat::Color::rgb(0x61, 0x61, 0x61));
        v->wechatBtn_->addTarget(v, &TKShareMenuView::wechat, plat::control::TouchUpInside);
        v->weiboBtn_->addTarget(v, &TKShareMenuView::weibo, plat::control::TouchUpInside);
        v->tecentBtn_->addTarget(v, &TKShareMenuView::tencent, plat::control::TouchUpInside);
        return v;
    }
    TKShareMenuView(Passkey, const plat::Rect& frame) : plat::View(Key{}, frame) {}
    const char* className() const override { return "TKShareMenuView"; }

    std::weak_ptr<ShareClickedDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<ShareClickedDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<plat::Button> weiboBtn() const { return weiboBtn_; }
    std::shared_ptr<plat::Button> tecentBtn() const { return tecentBtn_; }
    std::shared_ptr<plat::Button> wechatBtn() const { return wechatBtn_; }

private:
    void weibo() {
        if (auto d = delegate_.lock()) d->weiboClicked();
    }
    void tencent() {
        if (auto d = delegate_.lock()) d->tencentClicked();
    }
    void wechat() {
        if (auto d = delegate_.lock()) d->wechatClicked();
    }

    std::weak_ptr<ShareClickedDelegate> delegate_;
    std::shared_ptr<plat::Button> weiboBtn_, tecentBtn_, wechatBtn_;
};
