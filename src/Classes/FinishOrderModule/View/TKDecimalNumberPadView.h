#pragma once
// The pay panel's own keyboard: digits, the decimal point and delete. Each key tells the
// delegate its code on touch-up-inside.
#include <cstdint>
#include <memory>

#include "platform/ui/Button.h"
#include "platform/ui/View.h"

class NumberPadClickedDelegate {
public:
    virtual ~NumberPadClickedDelegate() = default;
    // 0 to 9 the digits, kPointKey the point, kDeleteKey delete.
    virtual void numberClicked(std::int32_t key) = 0;
};

class TKDecimalNumberPadView : public plat::View {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    static constexpr std::int32_t kPointKey = 10;
    static constexpr std::int32_t kDeleteKey = -1;
    static constexpr float kWidth = 320, kHeight = 215.5f;

    // initWithFrame: (the frame's size is the pad's own).
    static std::shared_ptr<TKDecimalNumberPadView> create(const plat::Rect& frame = {0, 0, kWidth, kHeight});
    TKDecimalNumberPadView(Passkey, const plat::Rect& frame) : plat::View(Key{}, frame) {}
    const char* className() const override { return "TKDecimalNumberPadView"; }

    void buttonClicked(plat::Control& sender);
    // The key of that code; its tag is the code.
    std::shared_ptr<plat::Button> keyForCode(std::int32_t code) const;

    std::weak_ptr<NumberPadClickedDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<NumberPadClickedDelegate> d) { delegate_ = std::move(d); }

private:
    std::weak_ptr<NumberPadClickedDelegate> delegate_;
};
