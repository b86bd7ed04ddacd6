/*
 * Builds the order-flow bar's shared pieces: a 1 x 41 divider picture with its top-left at the
 * given point, a 130 x 44 centred orange title in bold 20-pt type with a faint white shadow, and a
 * drop shadow on any view's layer.
 */
#include "Classes/TuKaKit/CommonView/TKCommonView.h"

#include "Classes/TuKaKit/CoreKit/TKGlobal.h"

std::shared_ptr<plat::ImageView> TKCommonView::createDevideLine(plat::Point origin) {
    auto line = plat::ImageView::create({origin.x, origin.y, 1, 41});
    line->setImage(TKGlobal::imageNamed("mainmenu_navbar_devide_line"));
    return line;
}

std::shared_ptr<plat::Label> TKCommonView::createTitleLabel(const std::optional<std::string>& text) {
    auto label = plat::Label::create({0, 0, 130, 44});
    label->setBackgroundColor(plat::Color::clear());
    label->setFont(plat::Font::boldSystem(20));
    label->setShadowColor(plat::Color::white().withAlpha(0.3f));
    label->setShadowOffset({1, 1});
    label->setTextAlignment(plat::TextAlignment::Center);
    label->setTextColor(plat::Color::rgb(0xFF, 0x7F, 0x01));
    label->setText(text);
    return label;
}

void TKCommonView::setShadowForNavigaterBarView(plat::View& view) {
    plat::Layer& layer = view.layer();
    layer.setOpaque(false);
    layer.setShadowColor(plat::Color::black());
    layer.setShadowOffset({0, 1});
    // 79 / 255 gives an opacity of about 0.31; the shadow path takes the view's bounds at the time
    // of the call, so call this once the view has its final size.
    layer.setShadowOpacity(79 / 255.0f);
    layer.setShadowPath(view.bounds());
}
