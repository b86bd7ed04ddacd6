#pragma once
// A whole number shown like the wheels of a mechanical counter: numberSize digit windows
// (ZCWScrollDigitView), index 0 the units digit at the right. Set the properties, call
// didConfigFinish once, then setNumber rolls every changed digit in one animation.
#include <memory>
#include <optional>
#include <vector>

#include "Classes/TuKaKit/CommonView/ZCWScrollDigitView.h"
#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/View.h"

class ZCWScrollNumView : public plat::View {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    // How the changed digits roll.
    enum AnimationType : int {
        kReplace = 0,      // no roll: the digit is replaced in place
        kFromZero = 1,     // up from 0
        kFromLast = 2,     // up from the digit shown, wrapping through 9
        kRandom = 3,       // through randomLength - 2 random digits, also when unchanged
        kFast = 4,         // one step from the digit shown
    };

    static std::shared_ptr<ZCWScrollNumView> create(const plat::Rect& frame = {});
    ZCWScrollNumView(Passkey, const plat::Rect& frame);
    const char* className() const override { return "ZCWScrollNumView"; }

    // Types of 5 and above prepare nothing (the number still changes).
    void setNumber(unsigned number, int animationType, double animationTime);
    static unsigned digitFromNum(unsigned number, unsigned index);
    unsigned digitIndex(unsigned index) const { return digitFromNum(numberValue_, index); }
    void didConfigFinish();

    unsigned numberSize() const { return numberSize_; }
    void setNumberSize(unsigned n) { numberSize_ = n; }
    unsigned numberValue() const { return numberValue_; }
    std::shared_ptr<plat::View> backgroundView() const { return backgroundView_; }
    void setBackgroundView(std::shared_ptr<plat::View> v) { backgroundView_ = std::move(v); }
    // A template: every digit window gets its own copy.
    std::shared_ptr<plat::View> digitBackgroundView() const { return digitBackgroundView_; }
    void setDigitBackgroundView(std::shared_ptr<plat::View> v) { digitBackgroundView_ = std::move(v); }
    const plat::Font& digitFont() const { return digitFont_; }
    void setDigitFont(const plat::Font& f) { digitFont_ = f; }
    const std::vector<std::shared_ptr<ZCWScrollDigitView>>& numberViews() const { return numberViews_; }
    float splitSpaceWidth() const { return splitSpaceWidth_; }
    void setSplitSpaceWidth(float w) { splitSpaceWidth_ = w; }
    float topAndBottomPadding() const { return topAndBottomPadding_; }
    void setTopAndBottomPadding(float p) { topAndBottomPadding_ = p; }
    std::optional<plat::Color> digitColor() const { return digitColor_; }
    void setDigitColor(std::optional<plat::Color> c) { digitColor_ = c; }
    unsigned randomLength() const { return randomLength_; }
    void setRandomLength(unsigned n) { randomLength_ = n; }

private:
    unsigned numberSize_ = 1;
    unsigned numberValue_ = 0;
    float splitSpaceWidth_ = 2.0f;
    float topAndBottomPadding_ = 2.0f;
    plat::Font digitFont_ = plat::Font::system(14);
    std::optional<plat::Color> digitColor_;
    unsigned randomLength_ = 10;
    std::shared_ptr<plat::View> backgroundView_;
    std::shared_ptr<plat::View> digitBackgroundView_;
    std::vector<std::shared_ptr<ZCWScrollDigitView>> numberViews_;
};
