#pragma once
// Fares are typed in yuan and paid in fen. The conversion works on the decimal digits of the
// text itself: through binary floating point "0.29" would come out as 28 fen.
#include <cstdint>
#include <optional>
#include <string_view>

// The fen of a yuan text of digits with at most one point and at most two digits after it
// ("12", "12.", ".5", "0.29", "9999.99"); an empty text is 0. Anything else (signs, spaces,
// letters, a third decimal, more than nine digits before the point) gives nullopt.
std::optional<std::int64_t> fenFromYuanText(std::string_view text);
