// A one-line label that shrinks its text to its width down to a minimum font size, and cuts
// what still does not fit by its line-break mode.
#include "platform/ui/Label.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/ui/TextMeasure.h"

using namespace plat;

namespace {

std::shared_ptr<Label> titleLabel(const std::string& text, float width = 51) {
    auto label = Label::create({0, 0, width, 25});
    label->setFont(Font::system(14));
    label->setAdjustsFontSizeToFitWidth(true);
    label->setMinimumFontSize(8);
    label->setLineBreakMode(LineBreakMode::TruncateMiddle);
    label->setText(text);
    return label;
}

}  // namespace

TEST(Label, ShrinksToFitDownToTheMinimumThenCutsInTheMiddle) {
    // A text that fits keeps its font.
    EXPECT_EQ(titleLabel("5元")->fittedFont().size, 14);

    // One that does not takes the largest size that fits, above the minimum.
    auto wider = titleLabel("100000元");
    ASSERT_GT(text::measure("100000元", Font::system(14)).width, 51);
    const Font shrunk = wider->fittedFont();
    EXPECT_LT(shrunk.size, 14);
    EXPECT_GT(shrunk.size, 8);
    EXPECT_LE(text::measure("100000元", shrunk).width, 51);
    EXPECT_LE(wider->textRect().width(), 51);

    // Too long even at the minimum: the minimum, cut to the width.
    const std::string longest = "1234567890123456元";
    auto longLabel = titleLabel(longest);
    EXPECT_EQ(longLabel->fittedFont().size, 8);
    EXPECT_GT(text::measure(longest, Font::system(8)).width, 51);
    EXPECT_LE(text::measure(longest, longLabel->fittedFont(), {51, 0}, LineBreakMode::TruncateMiddle).width, 51);
    EXPECT_LE(longLabel->textRect().width(), 51);

    // The font itself and the label's measured size stay as set.
    EXPECT_EQ(longLabel->font().size, 14);
    EXPECT_EQ(longLabel->sizeThatFits({0, 0}), text::measure(longest, Font::system(14)));
}

TEST(Label, KeepsItsFontWhenNotAskedToShrink) {
    const std::string text = "1234567890123456元";
    auto fixed = titleLabel(text);
    fixed->setAdjustsFontSizeToFitWidth(false);
    EXPECT_EQ(fixed->fittedFont().size, 14);

    auto noMinimum = titleLabel(text);
    noMinimum->setMinimumFontSize(0);
    EXPECT_EQ(noMinimum->fittedFont().size, 14);

    auto twoLines = titleLabel(text);
    twoLines->setNumberOfLines(2);
    EXPECT_EQ(twoLines->fittedFont().size, 14);

    // No width to fit into yet: nothing to shrink for.
    auto unsized = titleLabel(text, 0);
    EXPECT_EQ(unsized->fittedFont().size, 14);

    // A minimum above the font's size never grows it.
    auto big = titleLabel(text);
    big->setMinimumFontSize(20);
    EXPECT_EQ(big->fittedFont().size, 14);
}
