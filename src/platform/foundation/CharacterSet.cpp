/*
 * Classifies Unicode characters with ICU general-category masks and applies the tests across UTF-8
 * text. eachCharacter decodes with U8_NEXT and stops as soon as the callback returns false.
 * Malformed bytes arrive as negative values, which every text test treats as not alphanumeric.
 */
#include "platform/foundation/CharacterSet.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>

namespace plat {

namespace {

bool inMask(char32_t c, std::uint32_t mask) {
    const auto code = static_cast<UChar32>(c);
    // Values past U+10FFFF, or negative once cast, match no category.
    return code >= 0 && code <= 0x10FFFF && (U_GET_GC_MASK(code) & mask) != 0;
}

// Calls f on each character; a malformed sequence arrives as a negative value.
template <typename F>
void eachCharacter(std::string_view text, F&& f) {
    const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    for (std::int32_t i = 0; i < length;) {
        UChar32 c;
        U8_NEXT(s, i, length, c);
        if (!f(c)) return;
    }
}

}  // namespace

// Combining marks count as letters here, and every numeric category counts as a digit.
bool isLetter(char32_t c) { return inMask(c, U_GC_L_MASK | U_GC_M_MASK); }

bool isDigit(char32_t c) { return inMask(c, U_GC_N_MASK); }

bool isAlphanumeric(char32_t c) { return isLetter(c) || isDigit(c); }

bool containsAlphanumeric(std::string_view utf8) {
    bool found = false;
    eachCharacter(utf8, [&](UChar32 c) {
        // Stops at the first alphanumeric character. Empty text gives false.
        found = c >= 0 && isAlphanumeric(static_cast<char32_t>(c));
        return !found;
    });
    return found;
}

bool isAllAlphanumeric(std::string_view utf8) {
    // Empty text gives false, and so does the first malformed or non-alphanumeric character.
    if (utf8.empty()) return false;
    bool all = true;
    eachCharacter(utf8, [&](UChar32 c) {
        all = c >= 0 && isAlphanumeric(static_cast<char32_t>(c));
        return all;
    });
    return all;
}

}  // namespace plat
