// A one-line label that shrinks its text to its width down to a minimum font size, and cuts
// what still does not fit by its line-break mode; a label of several lines drawn as measured.
#include "platform/ui/Label.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/render/Renderer.h"
#include "platform/ui/TextMeasure.h"
#include "support/DrawnLines.h"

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

// Every mode against numberOfLines 0, 1 and 2 in frames that hold all, two and less than one of
// the text's lines: the text wraps by the mode (word wrap for the truncating ones), shows as many
// lines as numberOfLines and the height allow, and only the last line shown is cut, at the
// mode's end. What is drawn is what textRect measures.
TEST(Label, SeveralLinesWrapAsTheFrameAndTheLineCountAllowAndCutOnlyTheLast) {
    using tuka::test::DrawnLine;
    const Font font = Font::system(14);
    const float lh = text::lineHeight(font), width = 120;
    // Full-height characters without punctuation: an ellipsis is the only low ink.
    std::string text;
    for (int i = 0; i < 5; ++i) text += "国图回田目固";
    const int needed = text::lineCount(text, font, width);
    ASSERT_EQ(needed, 4);
    struct Mode {
        LineBreakMode mode;
        DrawnLine::Cut cut;
    };
    const Mode modes[] = {{LineBreakMode::TruncateHead, DrawnLine::Cut::Head},
                          {LineBreakMode::TruncateMiddle, DrawnLine::Cut::Middle},
                          {LineBreakMode::TruncateTail, DrawnLine::Cut::Tail},
                          {LineBreakMode::WordWrap, DrawnLine::Cut::None},
                          {LineBreakMode::CharWrap, DrawnLine::Cut::None},
                          {LineBreakMode::Clip, DrawnLine::Cut::None}};
    const float heights[] = {200, 2 * lh + lh / 2, lh / 2};
    for (const Mode& m : modes)
        for (int n : {0, 1, 2})
            for (float height : heights) {
                SCOPED_TRACE(testing::Message() << "mode " << static_cast<int>(m.mode) << ", " << n << " lines, "
                                                << height << " pt high");
                // On a larger white view: a frame lower than a line does not clip its line.
                auto host = View::create({0, 0, width + 20, 240});
                host->setBackgroundColor(Color::white());
                auto label = Label::create({10, 20, width, height});
                host->addSubview(label);
                label->setFont(font);
                label->setNumberOfLines(n);
                label->setLineBreakMode(m.mode);
                label->setText(text);
                const int fit = std::max(1, static_cast<int>(height / lh));
                const int lines = n == 1 ? 1 : std::min({needed, n > 0 ? n : needed, fit});
                const auto drawn = tuka::test::drawnLines(render::renderView(*host, 2), host->bounds(), 2);
                ASSERT_EQ(static_cast<int>(drawn.size()), lines);
                for (int i = 0; i + 1 < lines; ++i) EXPECT_EQ(drawn[i].cut, DrawnLine::Cut::None) << "line " << i;
                EXPECT_EQ(drawn.back().cut, lines < needed ? m.cut : DrawnLine::Cut::None);
                // Measured as drawn: every line inside textRect, and no room in it for one more.
                const Rect r = label->textRect().offset(10, 20);
                EXPECT_GE(drawn.front().top, static_cast<int>(r.y() * 2));
                EXPECT_LE(drawn.back().bottom, static_cast<int>(std::ceil(r.maxY() * 2)));
                EXPECT_NEAR(r.height(), lines * lh, 2);
                if (n != 1) {
                    const text::Block b = text::block(text, font, {width, height}, m.mode, n);
                    EXPECT_EQ(b.lines, lines);
                    EXPECT_EQ(b.size.height, r.height());
                    // Unbounded by a frame, the label needs the lines numberOfLines allows.
                    EXPECT_NEAR(label->sizeThatFits({width, 0}).height, (n ? std::min(n, needed) : needed) * lh, 2);
                }
            }
}

// Lines left out after a line break still end the last line shown with an ellipsis.
TEST(Label, TheLastLineShownSaysThatLaterParagraphsAreLeftOut) {
    using tuka::test::DrawnLine;
    auto label = Label::create({0, 0, 200, 200});
    label->setBackgroundColor(Color::white());
    label->setFont(Font::system(14));
    label->setNumberOfLines(2);
    label->setText("国图回\n田目固\n国图回");
    const auto drawn = tuka::test::drawnLines(render::renderView(*label, 2), label->bounds(), 2);
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].cut, DrawnLine::Cut::None);
    EXPECT_EQ(drawn[1].cut, DrawnLine::Cut::Tail);
    // All of it shown: nothing cut.
    label->setNumberOfLines(0);
    const auto all = tuka::test::drawnLines(render::renderView(*label, 2), label->bounds(), 2);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[2].cut, DrawnLine::Cut::None);
}
