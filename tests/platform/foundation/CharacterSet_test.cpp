#include "platform/foundation/CharacterSet.h"

#include <gtest/gtest.h>

#include <string>

// Whole texts: the picker's key filter asks "any", an input rule may ask "all".
TEST(CharacterSet, TextsWithAndWithoutLettersOrDigits) {
    const struct {
        std::string text;
        bool any, all;
    } cases[] = {
        {"", false, false},
        {"北京南站", true, true},
        {"T3", true, true},
        {"é", true, true},             // e + combining acute accent
        {"\xd9\xa3", true, true},      // Arabic-Indic digit three
        {"Ⅻ", true, true},             // a number that is not a decimal digit
        {" \t\n", false, false},
        {"，。！★", false, false},     // full-width punctuation and a symbol
        {"😀", false, false},          // an emoji is a symbol
        {"国贸 1号", true, false},
        {"\xff\xfe", false, false},    // not UTF-8
        {"\xe5\x8c", false, false},    // a character cut short
        {"a\xe5\x8c", true, false},
        {std::string("\0a", 2), true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(plat::containsAlphanumeric(c.text), c.any);
        EXPECT_EQ(plat::isAllAlphanumeric(c.text), c.all);
    }
}

TEST(CharacterSet, SingleCharacters) {
    EXPECT_TRUE(plat::isLetter(U'中'));
    EXPECT_FALSE(plat::isDigit(U'中'));
    EXPECT_TRUE(plat::isDigit(U'7'));
    EXPECT_FALSE(plat::isLetter(U'7'));
    EXPECT_FALSE(plat::isAlphanumeric(U'_'));
    EXPECT_FALSE(plat::isAlphanumeric(static_cast<char32_t>(0x110000)));  // beyond Unicode
    EXPECT_FALSE(plat::isAlphanumeric(static_cast<char32_t>(0xD800)));    // a lone surrogate
}
