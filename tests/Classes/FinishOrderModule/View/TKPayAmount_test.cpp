/*
 * Checks that fenFromYuanText turns a yuan amount written as text into exact whole fen, or refuses
 * it whole. Empty text and a lone point read as 0, and up to two decimals and nine integer digits
 * are taken. A sign, a space, an exponent, a comma, a third decimal, a second point, ten integer
 * digits or full-width digits give no value.
 */
#include "Classes/FinishOrderModule/View/TKPayAmount.h"

#include <gtest/gtest.h>

namespace {

TEST(TKPayAmountTest, YuanTextsBecomeExactFen) {
    struct Case {
        const char* text;
        std::optional<std::int64_t> fen;
    } cases[] = {
        {"", 0},           {"0", 0},          {"0.", 0},           {".", 0},           {"0.00", 0},
        {"0.29", 29},      {"0.57", 57},      {"1.13", 113},       {"4.35", 435},      {"19.99", 1999},
        {"0.07", 7},       {"0.1", 10},       {".5", 50},          {"5.", 500},        {"23.5", 2350},
        {"1234", 123400},  {"9999.99", 999999}, {"123456789.99", 12345678999},
        // Not an amount: refused whole, never read as a prefix.
        {"1.234", std::nullopt}, {"-1", std::nullopt}, {"+1", std::nullopt}, {" 1", std::nullopt},
        {"1 ", std::nullopt},    {"1e3", std::nullopt}, {"1,5", std::nullopt}, {"1.2.3", std::nullopt},
        {"abc", std::nullopt},   {"1234567890", std::nullopt}, {"１２", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(fenFromYuanText(c.text), c.fen) << '"' << c.text << '"';
}

}  // namespace
