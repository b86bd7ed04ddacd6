#include "Classes/FinishOrderModule/View/TKPayInputView.h"

#include "Classes/TuKaKit/CoreKit/TKGlobal.h"
#include "Classes/TuKaKit/CoreKit/TukAnalytics.h"
#include "platform/ui/ViewAnimation.h"

std::shared_ptr<TKPayInputView> TKPayInputView::create(const plat::Rect& frame) {
    auto v = std::make_shared<TKPayInputView>(Passkey{}, frame);
    if (auto image = TKGlobal::imageNamed("pay_input"))
        v->setImage(image->resizable({10, 20, 10, 20}, plat::ImageResizingMode::Stretch));
    v->setUserInteractionEnabled(true);

    v->placeHolder_ = plat::Label::create({0, 0, frame.width(), frame.height()});
    v->placeHolder_->setTextAlignment(plat::TextAlignment::Center);
    v->placeHolder_->setTextColor(plat::Color::rgb(0x99, 0x99, 0x99));
    v->placeHolder_->setFont(plat::Font::system(25));
    v->placeHolder_->setText(kIdleText);
    v->addSubview(v->placeHolder_);

    v->priceTextField_ = plat::TextField::create({60, (frame.height() - 40) / 2, 115, 40});
    v->priceTextField_->setFont(plat::Font::system(30));
    v->priceTextField_->setTextColor(plat::Color::rgb(0x33, 0x33, 0x33));
    v->priceTextField_->setTextAlignment(plat::TextAlignment::Left);
    v->priceTextField_->setKeyboardType(plat::KeyboardType::DecimalPad);
    v->priceTextField_->setHidden(true);
    v->addSubview(v->priceTextField_);
    return v;
}

void TKPayInputView::reset() {
    auto label = placeHolder_;
    auto field = priceTextField_;
    plat::ViewAnimation::transition(std::static_pointer_cast<plat::View>(shared_from_this()), 0.3,
                                    plat::animation::TransitionCrossDissolve, [label, field] {
        label->setText(kIdleText);
        label->setFont(plat::Font::system(25));
        field->setHidden(true);
    });
    priceTextField_->resignFirstResponder();
}

void TKPayInputView::active() {
    TukAnalytics::didEvent("pay_input_click");
    auto label = placeHolder_;
    auto field = priceTextField_;
    plat::ViewAnimation::transition(std::static_pointer_cast<plat::View>(shared_from_this()), 0.3,
                                    plat::animation::TransitionCrossDissolve, [label, field] {
        label->setText(kActiveText);
        label->setFont(plat::Font::system(21));
        field->setHidden(false);
    });
    priceTextField_->becomeFirstResponder();
}
