#pragma once
// Fares are typed in yuan and paid in fen. The conversion works on the decimal digits of the
// text itself: through binary floating point "0.29" would come out as 28 fen.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A typed fare holds at most four digits before the point and two after it (9999.99).
inline constexpr std::size_t kFareWholeDigits = 4, kFareDecimals = 2;

// The fen of a yuan text of digits with at most one point and at most two digits after it
// ("12", "12.", ".5", "0.29", "9999.99"); an empty text is 0. Anything else (signs, spaces,
// letters, a third decimal, more than nine digits before the point) gives nullopt.
std::optional<std::int64_t> fenFromYuanText(std::string_view text);

// The text the fare box shows for the text an edit would leave, or nullopt when that is no
// fare: digits with at most one point, within kFareWholeDigits and kFareDecimals. A point
// first gets its "0" ("." is "0.") and leading zeros go ("05" is "5", "00" is "0").
std::optional<std::string> fareTextOf(std::string_view text);
