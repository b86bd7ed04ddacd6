#include "../../../tools/cli/TerminalText.h"

#include <gtest/gtest.h>

namespace {

TEST(TerminalTextTest, ControlCharactersAreShownEscaped) {
    struct Case {
        std::string in;
        std::string line;       // as one line (an error message)
        std::string multiline;  // keeping line breaks (a model's description)
    } cases[] = {
        {"订单已取消 ok", "订单已取消 ok", "订单已取消 ok"},
        {"\x1b]0;owned\x07\x1b[2J", "\\x1b]0;owned\\x07\\x1b[2J", "\\x1b]0;owned\\x07\\x1b[2J"},
        {"a\rb\nc\td", "a\\rb\\nc\\td", "a\\rb\nc\td"},
        {"del\x7f nul" + std::string(1, '\0'), "del\\x7f nul\\x00", "del\\x7f nul\\x00"},
        {"csi \xc2\x9b" "31m", "csi \\u009b31m", "csi \\u009b31m"},  // C1 control in UTF-8
        {"raw \x9b" "31m", "raw \\x9b31m", "raw \\x9b31m"},          // a lone byte, not UTF-8
        {"cut \xe4\xb8", "cut \\xe4\\xb8", "cut \\xe4\\xb8"},
        {"long \xc0\xaf", "long \\xc0\\xaf", "long \\xc0\\xaf"},      // overlong form
        {"\xc2\xa0nbsp \xf0\x9f\x9a\x95", "\xc2\xa0nbsp \xf0\x9f\x9a\x95", "\xc2\xa0nbsp \xf0\x9f\x9a\x95"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(terminal_text::escaped(c.in), c.line) << c.in;
        EXPECT_EQ(terminal_text::escaped(c.in, true), c.multiline) << c.in;
    }
}

}  // namespace
