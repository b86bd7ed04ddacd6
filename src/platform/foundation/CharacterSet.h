#pragma once
// Character classes of Unicode text, as the platform's character sets define them (through
// ICU): a letter is any letter or combining mark (Chinese characters included), a digit any
// decimal or other number. Text is UTF-8; a malformed sequence counts as neither.
#include <string_view>

namespace plat {

bool isLetter(char32_t c);
bool isDigit(char32_t c);
// A letter or a digit: the platform's alphanumeric set.
bool isAlphanumeric(char32_t c);
// Whether the text holds at least one alphanumeric character.
bool containsAlphanumeric(std::string_view utf8);
// Whether every character of a non-empty text is alphanumeric.
bool isAllAlphanumeric(std::string_view utf8);

}  // namespace plat
