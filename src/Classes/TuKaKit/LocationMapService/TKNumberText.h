#pragma once
// Numbers read from the start of a text, as the status bubbles read what the waiting pages hand
// in: blanks, a sign and digits (for a float also a fraction and an exponent); whatever follows
// is ignored and a text that does not start with a number reads as 0. "nan" and "inf" are not
// numbers here. Never throws.
#include <cstdint>
#include <optional>
#include <string>

// Saturates at the limits of 32 bits.
std::int32_t intValueOfText(const std::optional<std::string>& text);
// Too large for a float: infinity of its sign.
float floatValueOfText(const std::optional<std::string>& text);
