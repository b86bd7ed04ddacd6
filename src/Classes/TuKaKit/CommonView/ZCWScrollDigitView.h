#pragma once
// One digit window of a rolling number: a strip of digits, one per line, scrolls vertically
// inside a clipping window one digit high. The strip operations set the strip with its first
// line showing; commitChange moves it up so that its last line shows (inside an animation,
// that is the roll).
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

class ZCWScrollDigitView : public plat::View {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    static std::shared_ptr<ZCWScrollDigitView> create(const plat::Rect& frame = {});
    ZCWScrollDigitView(Passkey, const plat::Rect& frame);
    const char* className() const override { return "ZCWScrollDigitView"; }

    void setDigitAndCommit(unsigned digit);
    // From f up to d, wrapping through 9; d equal to f: d alone.
    void setDigit(unsigned digit, unsigned from);
    void setDigitFromLast(unsigned digit);
    void setDigitFast(unsigned digit);
    // The current digit, length - 2 random digits, then the new one. A length below 2 counts as 2.
    void setRandomScrollDigit(unsigned digit, unsigned length);
    void commitChange();
    // Builds the clipping window and the strip; call once the font and background are set.
    void didConfigFinish();
    void setDot();
    void setText(const std::string& text);

    std::shared_ptr<plat::View> backgroundView() const { return backgroundView_; }
    void setBackgroundView(std::shared_ptr<plat::View> v) { backgroundView_ = std::move(v); }
    std::shared_ptr<plat::Label> label() const { return label_; }
    unsigned digit() const { return digit_; }
    const plat::Font& digitFont() const { return digitFont_; }
    void setDigitFont(const plat::Font& f) { digitFont_ = f; }
    float oneDigitHeight() const { return oneDigitHeight_; }

private:
    void setStrip(const std::vector<unsigned>& digits);

    float oneDigitHeight_ = 0;
    unsigned digit_ = 0;
    plat::Font digitFont_ = plat::Font::system(14);
    std::shared_ptr<plat::Label> label_;
    std::shared_ptr<plat::View> backgroundView_;
};
