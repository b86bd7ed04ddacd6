/*
 * Builds the no-result view in a fixed 320-point layout: a 65-point search icon centred across the
 * width (127.5 + 65 / 2 = 160), with a centred grey label in the 30 points below it.
 */
#include "Classes/MoreModules/View/TKPoiSearchEmptyView.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

std::shared_ptr<TKPoiSearchEmptyView> TKPoiSearchEmptyView::create(const plat::Rect& frame) {
    auto v = std::make_shared<TKPoiSearchEmptyView>(Passkey{}, frame);
    auto icon = plat::ImageView::create({127.5f, 0, 65, 65});
    icon->setImage(plat::Image::named("search_icon"));
    v->addSubview(icon);
    auto label = plat::Label::create({0, 65, 320, 30});
    label->setBackgroundColor(plat::Color::clear());
    label->setTextAlignment(plat::TextAlignment::Center);
    label->setTextColor(plat::Color::rgb(0xB3, 0xB3, 0xB3));
    label->setText("搜索无结果");
    v->addSubview(label);
    return v;
}
