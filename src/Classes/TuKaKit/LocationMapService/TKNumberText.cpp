/*
 * Reads a number from the start of a text by scanning it with index helpers, so both readers skip
 * blanks the same way and neither throws. The int reader adds up its digits itself. The float
 * reader only checks how long the valid prefix is, then hands just that prefix to strtod.
 */
#include "Classes/TuKaKit/LocationMapService/TKNumberText.h"

#include <cctype>
#include <cstdlib>
#include <limits>

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::size_t skipBlanks(const std::string& s, std::size_t i) {
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    return i;
}

}  // namespace

std::int32_t intValueOfText(const std::optional<std::string>& text) {
    if (!text) return 0;
    const std::string& s = *text;
    std::size_t i = skipBlanks(s, 0);
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    // The negative limit is 2147483648, one more than the positive one, so "-2147483648" reads
    // exactly as the 32-bit minimum. The 64-bit sum cannot overflow before it is clamped.
    const std::int64_t limit = negative ? -static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::min())
                                        : std::numeric_limits<std::int32_t>::max();
    std::int64_t value = 0;
    for (; i < s.size() && isDigit(s[i]); ++i) {
        value = value * 10 + (s[i] - '0');
        if (value > limit) value = limit;  // stays bounded however many digits follow
    }
    // Negating cannot overflow: "-99999999999" clamps value at 2147483648 and returns -2147483648.
    return static_cast<std::int32_t>(negative ? -value : value);
}

float floatValueOfText(const std::optional<std::string>& text) {
    if (!text) return 0;
    const std::string& s = *text;
    const std::size_t begin = skipBlanks(s, 0);
    std::size_t i = begin;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t digits = 0;
    for (; i < s.size() && isDigit(s[i]); ++i) ++digits;
    if (i < s.size() && s[i] == '.')
        for (++i; i < s.size() && isDigit(s[i]); ++i) ++digits;
    // "+", "." or "-." alone has no digits and reads as 0 before any exponent is looked at.
    if (digits == 0) return 0;
    // An exponent counts only with its digits.
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
        if (j < s.size() && isDigit(s[j])) {
            while (j < s.size() && isDigit(s[j])) ++j;
            // With no exponent digits, i stays on the 'e', so "1e" or "1e+" reads as 1.
            i = j;
        }
    }
    // Only the checked prefix reaches strtod, so it never sees "nan", "inf" or hexadecimal.
    const std::string number = s.substr(begin, i - begin);
    return static_cast<float>(std::strtod(number.c_str(), nullptr));
}
