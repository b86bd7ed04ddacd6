#pragma once
// The pay panel of the evaluation page: the fare typed in yuan on the panel's own pad (or the
// system decimal pad before 7.0), the order's coupon applied, what will be paid and the pay
// button; the server's paid texts (with a share button when the server allows it) once paid;
// "支付已关闭" when payment was closed. Amounts are in fen. The owner hears each change of the
// state through onPayStatusChange (new, old). Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Classes/FinishOrderModule/View/TKDecimalNumberPadView.h"
#include "Classes/FinishOrderModule/View/TKPayInputView.h"
#include "Classes/FinishOrderModule/View/TKPayTitleView.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"

class TKCouponModel;

class TKPayView : public plat::View, public plat::TextFieldDelegate, public NumberPadClickedDelegate {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    enum PayStatus : std::int32_t { kNotPaid = 0, kEntering = 1, kPaid = 2, kClosed = 3 };
    static constexpr const char* kPayTitle = "确认支付";
    static constexpr const char* kShareTitle = "分享给好友";
    static constexpr const char* kClosedTitle = "支付已关闭";

    // initWithFrame:
    static std::shared_ptr<TKPayView> create(const plat::Rect& frame);
    TKPayView(Passkey, const plat::Rect& frame) : plat::View(Key{}, frame) {}
    const char* className() const override { return "TKPayView"; }

    // The pay button's action (touch up inside).
    template <typename T, typename M>
    void addTarget(const std::shared_ptr<T>& target, M method) {
        payButton_->addTarget(target, method, plat::control::TouchUpInside);
    }
    std::int32_t payStatus() const { return payStatus_; }
    // Switches the parts with a 0.3 s cross-dissolve; values outside 0..3 only set the height.
    void setPayStatus(std::int32_t status);
    float heightForView() const { return viewHeight_; }
    std::function<void(std::int32_t newStatus, std::int32_t oldStatus)> onPayStatusChange;

    // The typed fare; what the passenger pays after the coupon, at least 1; the coupon's part.
    double payNumber() const;
    double totalNumber() const;
    double discountNumber() const;

    void inputTapped();
    void refreshTip();
    void reloadPaiedWithCoupon(bool showShareButton);
    void initPayButton();

    // The pad's keys: at most four digits before the point and two after it, no leading 00.
    void numberClicked(std::int32_t key) override;
    // The system decimal pad's edits, by the same rules.
    bool textFieldShouldChangeCharacters(plat::TextField& field, plat::Range range,
                                         const std::string& replacement) override;
    void textFieldDidBeginEditing(plat::TextField&) override { refreshTip(); }
    void textFieldChange() { refreshTip(); }

    std::shared_ptr<TKPayTitleView> titleView() const { return titleView_; }
    std::shared_ptr<TKPayInputView> inputView() const { return inputView_; }
    std::shared_ptr<TKDecimalNumberPadView> numberPad() const { return numberPad_; }
    std::shared_ptr<plat::Label> priceTipLabel() const { return priceTipLabel_; }
    std::shared_ptr<plat::Button> payButton() const { return payButton_; }
    std::shared_ptr<plat::Label> successLabel() const { return successLabel_; }
    std::shared_ptr<plat::Label> successTipLabel() const { return successTipLabel_; }
    std::shared_ptr<plat::Label> expiredLabel() const { return expiredLabel_; }
    std::shared_ptr<plat::Label> expiredTipLabel() const { return expiredTipLabel_; }

private:
    static std::shared_ptr<TKCouponModel> coupon();
    std::string typedText() const;
    void setTypedText(const std::string& text);
    void applyStatus();

    std::int32_t payStatus_ = kNotPaid;
    float viewHeight_ = 100;
    std::shared_ptr<TKPayTitleView> titleView_;
    std::shared_ptr<TKPayInputView> inputView_;
    std::shared_ptr<TKDecimalNumberPadView> numberPad_;
    std::shared_ptr<plat::Label> priceTipLabel_;
    std::shared_ptr<plat::Button> payButton_;
    std::shared_ptr<plat::Label> successLabel_, successTipLabel_, expiredLabel_, expiredTipLabel_;
    plat::ObserverToken textObserver_;
};
