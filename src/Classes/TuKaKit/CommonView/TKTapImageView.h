#pragma once
// An image view that reports a tap to its delegate (activity banners).
#include <memory>

#include "platform/ui/ImageView.h"
#include "platform/ui/TapGestureRecognizer.h"

class TKTapImageViewDelegate {
public:
    virtual ~TKTapImageViewDelegate() = default;
    // Optional: answers false when the delegate does not implement it.
    virtual bool answersTkImageViewTapAction() const { return true; }
    virtual void tkImageViewTapAction() {}
};

class TKTapImageView : public plat::ImageView {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    static std::shared_ptr<TKTapImageView> create(const plat::Rect& frame);
    TKTapImageView(Passkey, const plat::Rect& frame) : plat::ImageView(Key{}, frame) {}
    const char* className() const override { return "TKTapImageView"; }

    bool canBecomeFirstResponder() const override { return true; }
    void tapAction(plat::GestureRecognizer& recognizer);

    std::weak_ptr<TKTapImageViewDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<TKTapImageViewDelegate> d) { delegate_ = std::move(d); }

private:
    std::weak_ptr<TKTapImageViewDelegate> delegate_;
};
