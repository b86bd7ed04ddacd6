#pragma once
// The one dynamic value of the platform: decoded JSON, dictionaries in user info, user defaults,
// property lists and archives. Binary data is held as a JSON binary value.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace plat {

using Value = nlohmann::json;
using Data = std::vector<std::uint8_t>;

// Data as a Value and back. dataOf() of anything but binary is empty.
Value dataValue(Data bytes);
bool isData(const Value& v);
Data dataOf(const Value& v);

Data dataFromString(std::string_view text);
std::string stringFromData(const Data& bytes);

// "%@" of a value: integers and booleans as plain decimals, doubles in the shortest form with
// up to 16 significant digits, absent (nullptr / null) as "(null)", texts as they are, arrays
// and dictionaries in the old-style description form, data as <0a1b2c3d 4e5f>.
// Collections: "{\n    key = value;\n}" (keys sorted) and "(\n    a,\n    b\n)"; a nested
// collection starts on its parent's line after an extra indent, as the platform prints it
// ("a =     {"); texts that are not plain alphanumerics are quoted; null inside is written
// "<null>" with its quotes.
std::string describe(const Value& v);
std::string describe(const Value* v);
std::string describeDouble(double d);  // fewest digits (at most 16), never an exponent
std::string describeFloat(float f);    // the same with up to 7 significant digits
// A double in the general form of "%.16g": up to 16 significant digits, trailing zeros dropped,
// an exponent below 1e-4 and from 1e16 on ("1e+16", "1.5e-05"). The text a number read as a
// text gives; describe() keeps the plain form that requests and stored files hold.
std::string generalNumber(double d);

// Deeper nesting than this is refused where outside text is parsed: copying or printing a value
// recurses once per level, and no reply or file of ours comes near it.
inline constexpr std::size_t kMaxJsonDepth = 512;

// Parse JSON text; nullopt when it is not JSON or nests arrays and objects deeper than maxDepth.
std::optional<Value> parseJson(std::string_view text, std::size_t maxDepth = kMaxJsonDepth);

// Lengths of user texts count UTF-16 code units (a character outside the BMP counts 2).
// Invalid UTF-8 bytes count one unit each.
std::size_t utf16Length(std::string_view utf8);
// The characters whose UTF-16 units lie in [start, start + len), clamped to the text; a
// surrogate pair cut by either edge is left out.
std::string utf16Substr(std::string_view utf8, std::size_t start, std::size_t len);

}  // namespace plat
