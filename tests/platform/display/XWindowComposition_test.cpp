// An input method's changes to the text it composes in place, applied to what it composed so
// far; positions from the other program that lie past the end are taken as the end.
#include <string>

#include <gtest/gtest.h>

#include "platform/display/XWindow.h"

namespace {

TEST(XWindowComposition, ChangesReplaceTheirRangeWithinTheText) {
    struct Case {
        std::u32string before;
        int first, length;
        std::u32string text, after;
    } cases[] = {
        {U"", 0, 0, U"b", U"b"},                   // the first letter
        {U"bj", 2, 0, U"i", U"bji"},               // typed on
        {U"beijing", 0, 7, U"北京", U"北京"},       // a candidate chosen
        {U"北京x", 2, 1, U"", U"北京"},             // a letter taken back
        {U"ab", 1, 99, U"c", U"ac"},               // a range running past the end
        {U"ab", 7, 1, U"c", U"abc"},               // a start past the end
        {U"ab", -3, -1, U"c", U"cab"},             // negative numbers
    };
    for (const auto& c : cases) {
        std::u32string composing = c.before;
        plat::display::changeComposition(composing, c.first, c.length, c.text);
        EXPECT_EQ(composing, c.after) << c.first << " " << c.length;
    }
}

}  // namespace
