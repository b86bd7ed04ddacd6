#include "Classes/TuKaKit/CommonView/ZCWScrollDigitView.h"

#include <cstdlib>

#include "platform/ui/GraphicsContext.h"
#include "platform/ui/TextMeasure.h"

namespace {

// The strip. A label of several lines spaces them by the font's line spacing, which is not the
// height of "8" that the window and the roll go by; here line i is drawn in its own box one
// digit high at i digit heights, as a label of one line that high draws it, so that a rolled
// digit lands exactly where a digit set directly stands.
class DigitStrip : public plat::Label {
public:
    static std::shared_ptr<DigitStrip> make(const plat::Rect& frame, float lineHeight) {
        return std::make_shared<DigitStrip>(Key{}, frame, lineHeight);
    }
    DigitStrip(Key key, const plat::Rect& frame, float lineHeight) : plat::Label(key, frame), lineHeight_(lineHeight) {}

    void draw(plat::GraphicsContext& ctx, const plat::Rect&) override {
        const std::string& t = text().value_or("");
        plat::TextStyle style;
        style.font = font();
        style.alignment = textAlignment();
        style.color = currentTextColor();
        const plat::Rect b = bounds();
        std::size_t start = 0;
        for (int i = 0; start <= t.size(); ++i) {
            std::size_t end = t.find('\n', start);
            if (end == std::string::npos) end = t.size();
            const std::string line = t.substr(start, end - start);
            start = end + 1;
            if (line.empty()) continue;
            const plat::Size size = plat::text::measure(line, style.font);
            const float top = b.y() + static_cast<float>(i) * lineHeight_ + (lineHeight_ - size.height) / 2;
            ctx.drawText(line, {b.x(), top, b.width(), size.height}, style);
        }
    }

private:
    float lineHeight_;
};

}  // namespace

std::shared_ptr<ZCWScrollDigitView> ZCWScrollDigitView::create(const plat::Rect& frame) {
    return std::make_shared<ZCWScrollDigitView>(Passkey{}, frame);
}

ZCWScrollDigitView::ZCWScrollDigitView(Passkey, const plat::Rect& frame) : plat::View(Key{}, frame) {}

void ZCWScrollDigitView::didConfigFinish() {
    if (!backgroundView_) {
        backgroundView_ = plat::View::create();
        backgroundView_->setBackgroundColor(plat::Color::clear());
    }
    const plat::Size size = bounds().size;
    backgroundView_->setFrame({0, 0, size.width, size.height});
    addSubview(backgroundView_);

    const plat::Size eight = plat::text::measure("8", digitFont_);
    oneDigitHeight_ = eight.height;
    auto window = plat::View::create(
        {(size.width - eight.width) / 2, (size.height - eight.height) / 2, eight.width, eight.height});
    window->setBackgroundColor(plat::Color::clear());
    window->setClipsToBounds(true);
    addSubview(window);
    label_ = DigitStrip::make({0, 0, eight.width, eight.height}, oneDigitHeight_);
    label_->setFont(digitFont_);
    label_->setBackgroundColor(plat::Color::clear());
    label_->setNumberOfLines(0);
    window->addSubview(label_);
    setDigitAndCommit(digit_);
}

void ZCWScrollDigitView::setStrip(const std::vector<unsigned>& digits) {
    if (!label_) return;
    std::string text;
    for (unsigned d : digits) {
        if (!text.empty()) text += '\n';
        text += std::to_string(d);
    }
    label_->setText(text);
    plat::Rect f = label_->frame();
    label_->setFrame({f.x(), 0, f.width(), static_cast<float>(digits.size()) * oneDigitHeight_});
}

void ZCWScrollDigitView::setDigitAndCommit(unsigned digit) {
    setStrip({digit});
    digit_ = digit;
}

void ZCWScrollDigitView::setDigit(unsigned digit, unsigned from) {
    if (digit == from) {
        setDigitAndCommit(digit);
        return;
    }
    std::vector<unsigned> strip{from};
    if (digit > from) {
        for (unsigned d = from + 1; d <= digit; ++d) strip.push_back(d);
    } else {
        for (unsigned d = from + 1; d <= 9; ++d) strip.push_back(d);
        for (unsigned d = 0; d <= digit; ++d) strip.push_back(d);
    }
    setStrip(strip);
    digit_ = digit;
}

void ZCWScrollDigitView::setDigitFromLast(unsigned digit) { setDigit(digit, digit_); }

void ZCWScrollDigitView::setDigitFast(unsigned digit) {
    setStrip({digit_, digit});
    digit_ = digit;
}

void ZCWScrollDigitView::setRandomScrollDigit(unsigned digit, unsigned length) {
    // Shorter strips than the old digit and the new one make no sense (and length - 2 would
    // wrap to a huge count).
    if (length < 2) length = 2;
    std::vector<unsigned> strip{digit_};
    for (unsigned i = 0; i + 2 < length; ++i) strip.push_back(static_cast<unsigned>(std::rand() % 10));
    strip.push_back(digit);
    setStrip(strip);
    digit_ = digit;
}

void ZCWScrollDigitView::commitChange() {
    if (!label_) return;
    plat::Rect f = label_->frame();
    label_->setFrame({f.x(), oneDigitHeight_ - f.height(), f.width(), f.height()});
}

void ZCWScrollDigitView::setDot() {
    if (label_) label_->setText(".");
}

void ZCWScrollDigitView::setText(const std::string& text) {
    if (label_) label_->setText(text);
}
