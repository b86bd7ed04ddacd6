#include <cmath>

#include <gtest/gtest.h>

#include <cmath>

#include "platform/ui/TextMeasure.h"

using namespace plat;

TEST(Text, ChineseTextHasStableWholePointSizes) {
    Size a = text::measure("我在万达，要去机场", Font::system(14));
    Size b = text::measure("我在万达，要去机场", Font::system(14));
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.width, std::ceil(a.width));
    EXPECT_EQ(a.height, std::ceil(a.height));
    // Nine full-width characters of a CJK font: each about one em wide.
    EXPECT_GE(a.width, 9 * 14 - 2);
    EXPECT_LE(a.width, 9 * 14 + 2);
    EXPECT_GE(a.height, 14);
    EXPECT_LE(a.height, 24);
    EXPECT_GT(text::measure("途卡", Font::boldSystem(20)).width, text::measure("途卡", Font::system(14)).width);
    EXPECT_EQ(text::measure("", Font::system(14)), (Size{0, 0}));
}

TEST(Text, WrapsToWidthByWordOrCharacter) {
    Font f = Font::system(14);
    float line = text::lineHeight(f);
    std::string cjk = "定位服务没有开启，请在设置中允许途卡打车访问";
    Size wrapped = text::measure(cjk, f, {100, 0});
    EXPECT_LE(wrapped.width, 100);
    EXPECT_EQ(text::lineCount(cjk, f, 100), static_cast<int>(std::lround(wrapped.height / line)));
    EXPECT_GE(text::lineCount(cjk, f, 100), 3);
    // A height limit leaves out the lines that do not fit.
    Size two = text::measure(cjk, f, {100, line * 2});
    EXPECT_LE(two.height, line * 2);
    EXPECT_EQ(text::lineCount("a\nb\nc", f, 0), 3);
    // Word wrapping keeps Latin words whole where the character mode splits them.
    EXPECT_LT(text::lineCount("abcdefgh abcdefgh", f, 80, LineBreakMode::WordWrap),
              text::lineCount("abcdefgh abcdefgh", f, 80, LineBreakMode::CharWrap) + 1);
    // Truncating modes measure one line cut to the width.
    Size cut = text::measure(cjk, f, {100, 0}, LineBreakMode::TruncateTail);
    EXPECT_LE(cut.width, 100);
    EXPECT_EQ(cut.height, line);
}
