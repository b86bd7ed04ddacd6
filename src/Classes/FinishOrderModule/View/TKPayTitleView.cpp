#include "Classes/FinishOrderModule/View/TKPayTitleView.h"

#include "Classes/TuKaKit/CoreKit/TKGlobal.h"
#include "platform/ui/ImageView.h"

std::shared_ptr<TKPayTitleView> TKPayTitleView::create(const plat::Rect& frame, const std::string& title) {
    auto v = std::make_shared<TKPayTitleView>(Passkey{}, frame);
    auto line = plat::ImageView::create({0, 6, 200, 1});
    line->setImage(TKGlobal::imageNamed("pay_line"));
    v->addSubview(line);

    // Centred on a fixed 200 pt width, the line's width, not on the frame's width.
    v->titleLabel_ = plat::Label::create({(200 - 75) / 2.0f, 0, 75, 13});
    v->titleLabel_->setText(title);
    v->titleLabel_->setFont(plat::Font::system(13));
    v->titleLabel_->setTextColor(plat::Color::rgb(0x99, 0x99, 0x99));
    v->titleLabel_->setTextAlignment(plat::TextAlignment::Center);
    v->titleLabel_->setBackgroundColor(plat::Color::rgb(255, 254, 242));
    v->titleLabel_->setOpaque(true);
    v->addSubview(v->titleLabel_);
    return v;
}
