/*
 * Builds a guide page as three centred labels, each as wide as the frame: a bold 25-pt orange
 * title and two grey 14-pt detail lines.
 */
#include "Classes/TuKaKit/CommonView/TKGuideBaseView.h"

namespace {

// Makes one centred line of text with no background colour.
std::shared_ptr<plat::Label> line(const plat::Rect& frame, const std::string& text, const plat::Font& font,
                                  plat::Color color) {
    auto l = plat::Label::create(frame);
    l->setFont(font);
    l->setTextColor(color);
    l->setTextAlignment(plat::TextAlignment::Center);
    l->setBackgroundColor(std::nullopt);
    l->setText(text);
    return l;
}

}  // namespace

std::shared_ptr<TKGuideBaseView> TKGuideBaseView::create(const plat::Rect& frame, const std::string& title,
                                                         const std::string& detail1, const std::string& detail2) {
    auto v = std::make_shared<TKGuideBaseView>(Passkey{}, frame);
    float w = frame.width();
    plat::Color gray = plat::Color::rgb(102, 102, 102);
    v->title_ = line({0, 30, w, 25}, title, plat::Font::boldSystem(25), plat::Color::rgb(255, 127, 1));
    // Each line hangs below the one before it: the title spans y 30 to 55, so detail1 takes 65 to
    // 79 and detail2 takes 86 to 100.
    v->detail1_ = line({0, v->title_->frame().maxY() + 10, w, 14}, detail1, plat::Font::system(14), gray);
    v->detail2_ = line({0, v->detail1_->frame().maxY() + 7, w, 14}, detail2, plat::Font::system(14), gray);
    v->addSubview(v->title_);
    v->addSubview(v->detail1_);
    v->addSubview(v->detail2_);
    return v;
}
