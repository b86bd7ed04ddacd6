/*
 * Builds the pad's twelve keys in a four-row, three-column grid, draws the divider lines between
 * them, and forwards each touched key's code to the delegate. A key's tag is its code, so
 * buttonClicked and keyForCode both read the code back from the tag. The delegate is held weakly,
 * and a touch made while it is gone is dropped.
 */
#include "Classes/FinishOrderModule/View/TKDecimalNumberPadView.h"

#include <string>

#include "Classes/TuKaKit/CoreKit/TKGlobal.h"

namespace {

// The 0.5-point gaps between columns leave room for the vertical lines. Column 1 starts at 105,
// just past column 0's width of 104.5, and ends at 215; column 2 starts at 215.5.
constexpr float kColumnX[] = {0, 105, 215.5f};
constexpr float kColumnWidth[] = {104.5f, 110, 104.5f};
// Row n starts at n × 54 and its keys are 53.5 tall, leaving a 0.5 strip for a line. The last row
// ends at 3 × 54 + 53.5 = 215.5, which is kHeight.
constexpr float kRowStep = 54, kKeyHeight = 53.5f;

// Tags of views that are not keys stay clear of the key codes.
constexpr int kLineTag = 900;

plat::Color padLineColor() { return plat::Color::rgb(0xD0, 0xD0, 0xD0); }

}  // namespace

std::shared_ptr<TKDecimalNumberPadView> TKDecimalNumberPadView::create(const plat::Rect& frame) {
    auto pad = std::make_shared<TKDecimalNumberPadView>(Passkey{}, frame);
    pad->setBackgroundColor(plat::Color::white());
    auto addKey = [&](std::int32_t code, int row, int column) {
        auto key = plat::Button::create(plat::ButtonType::Custom,
                                        {kColumnX[column], row * kRowStep, kColumnWidth[column], kKeyHeight});
        key->setTag(code);
        key->setExclusiveTouch(true);
        // Codes 0 to 9 get a text title; the point (10) and delete (-1) keys get images instead.
        if (code >= 0 && code <= 9) {
            key->setTitle(std::to_string(code));
            key->titleLabel()->setFont(plat::Font::named("Helvetica-Light", 28));
            key->setTitleColor(plat::Color::black(), plat::control::Normal);
            key->setTitleColor(plat::Color::rgb(0xC8, 0xC8, 0xC8), plat::control::Highlighted);
        } else {
            const bool point = code == kPointKey;
            key->setImage(TKGlobal::imageNamed(point ? "point" : "delete"), plat::control::Normal);
            key->setImage(TKGlobal::imageNamed(point ? "point_press" : "delete_press"), plat::control::Highlighted);
        }
        key->addTarget(pad, &TKDecimalNumberPadView::buttonClicked, plat::control::TouchUpInside);
        pad->addSubview(key);
    };
    // Digits fill three rows: digit 5 gives row (4 / 3) = 1 and column (4 % 3) = 1, the centre
    // key.
    for (int digit = 1; digit <= 9; ++digit) addKey(digit, (digit - 1) / 3, (digit - 1) % 3);
    addKey(kPointKey, 3, 0);
    addKey(0, 3, 1);
    addKey(kDeleteKey, 3, 2);

    auto addLine = [&](const plat::Rect& r) {
        auto line = plat::View::create(r);
        line->setTag(kLineTag);
        line->setBackgroundColor(padLineColor());
        line->setUserInteractionEnabled(false);
        pad->addSubview(line);
    };
    for (int row = 1; row <= 3; ++row) addLine({0, row * kRowStep - 0.5f, kWidth, 0.5f});
    addLine({kColumnWidth[0], 0, 0.5f, kHeight});
    addLine({kColumnX[2] - 0.5f, 0, 0.5f, kHeight});
    return pad;
}

void TKDecimalNumberPadView::buttonClicked(plat::Control& sender) {
    if (auto d = delegate_.lock()) d->numberClicked(sender.tag());
}

// Lines are plain views, so the cast skips them. The first button whose tag matches is returned;
// an unknown code gives nullptr.
std::shared_ptr<plat::Button> TKDecimalNumberPadView::keyForCode(std::int32_t code) const {
    for (auto& v : subviews())
        if (auto key = std::dynamic_pointer_cast<plat::Button>(v); key && key->tag() == code) return key;
    return nullptr;
}
