/*
 * Builds the complaint-received page once at creation: a mail icon, a received notice, the
 * complaint text in red and an apology below it. All four are centred on x = 160 by fixed frames,
 * and the apology follows the complaint text's measured height.
 */
#include "Classes/FinishOrderModule/View/TKShowCompView.h"

#include <algorithm>

#include "Classes/TuKaKit/CoreKit/TKGlobal.h"
#include "platform/ui/TextMeasure.h"

std::shared_ptr<TKShowCompView> TKShowCompView::create(const plat::Rect& frame,
                                                       const std::optional<std::string>& comptxt) {
    auto view = std::make_shared<TKShowCompView>(Key{}, frame);
    // Stored before initStyle, which reads it.
    view->compTxt_ = comptxt;
    view->initStyle();
    return view;
}

void TKShowCompView::initStyle() {
    setBackgroundColor(plat::Color::rgb(240, 240, 240));

    auto mail = plat::ImageView::create({142, 80, 35, 24});
    mail->setImage(TKGlobal::imageNamed("icon_mail"));
    addSubview(mail);

    auto received = plat::Label::create({100, mail->frame().y() + 35, 120, 20});
    received->setText(std::string(kReceivedText));
    received->setTextColor(plat::Color::gray());
    received->setTextAlignment(plat::TextAlignment::Center);
    received->setBackgroundColor(plat::Color::clear());
    addSubview(received);

    compLabel_ = plat::Label::create({10, received->frame().y() + 30, 300, kTextMinHeight});
    compLabel_->setTextColor(plat::Color::rgb(227, 115, 120));
    compLabel_->setTextAlignment(plat::TextAlignment::Center);
    compLabel_->setNumberOfLines(0);
    compLabel_->setLineBreakMode(plat::LineBreakMode::TruncateTail);
    compLabel_->setBackgroundColor(plat::Color::clear());
    float height = 0;
    // A missing or empty complaint sets no text and keeps the minimum height.
    if (compTxt_ && !compTxt_->empty()) {
        compLabel_->setText(compTxt_);
        height = plat::text::measure(*compTxt_, compLabel_->font(), {300, kTextMaxHeight}).height;
    }
    plat::Rect f = compLabel_->frame();
    // Measured within 300 pt wide and the maximum height, then held between the two limits, so a
    // long complaint is cut at the tail.
    f.size.height = std::clamp(height, kTextMinHeight, kTextMaxHeight);
    compLabel_->setFrame(f);
    addSubview(compLabel_);

    // Placed 10 pt under the complaint label's final bottom, so it moves with that height.
    apologyLabel_ = plat::Label::create({50, compLabel_->frame().maxY() + 10, 220, 40});
    apologyLabel_->setText(std::string(kApologyText));
    apologyLabel_->setTextColor(plat::Color::gray());
    apologyLabel_->setTextAlignment(plat::TextAlignment::Center);
    apologyLabel_->setNumberOfLines(0);
    apologyLabel_->setLineBreakMode(plat::LineBreakMode::CharWrap);
    apologyLabel_->setBackgroundColor(plat::Color::clear());
    addSubview(apologyLabel_);
}
