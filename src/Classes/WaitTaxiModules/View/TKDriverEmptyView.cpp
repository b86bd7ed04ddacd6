/*
 * Builds the no-comments view in one pass at creation. A red star is centered across the width
 * with its middle at y 40. Two centered 14-point lines follow, 20 points apart, starting 10 points
 * below the star. For example, the star spans y 9.5 to 70.5, so the lines sit at 80.5 and 100.5.
 */
#include "Classes/WaitTaxiModules/View/TKDriverEmptyView.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

std::shared_ptr<TKDriverEmptyView> TKDriverEmptyView::create(const plat::Rect& frame) {
    auto view = std::make_shared<TKDriverEmptyView>(Key{}, frame);
    const float width = frame.size.width;
    auto star = plat::ImageView::create({(width - 58) / 2, 40 - 61 / 2.0f, 58, 61});
    star->setImage(plat::Image::named("alt_redstar"));
    view->addSubview(star);
    float y = star->frame().maxY() + 10;
    for (const char* line : {"给师傅一点鼓励和建议", "让他更好地服务大家吧"}) {
        auto label = plat::Label::create({0, y, width, 20});
        label->setFont(plat::Font::system(14));
        label->setTextColor(plat::Color::rgb(0x61, 0x61, 0x61));
        label->setBackgroundColor(plat::Color::clear());
        label->setTextAlignment(plat::TextAlignment::Center);
        label->setText(std::string(line));
        view->addSubview(label);
        y += 20;
    }
    return view;
}

TKDriverEmptyView::TKDriverEmptyView(Key key, const plat::Rect& frame) : plat::View(key, frame) {}
