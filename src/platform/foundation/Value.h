#pragma once
// The one dynamic value of the platform: decoded JSON, dictionaries in user info, user defaults,
// property lists and archives. Binary data is held as a JSON binary value.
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
// and dictionaries in the old-style description form, data as <0a1b 2c3d>.
std::string describe(const Value& v);
std::string describe(const Value* v);
std::string describeDouble(double d);  // "%.16g"-like shortest form
std::string describeFloat(float f);    // up to 7 significant digits

// Parse JSON text; nullopt when it is not JSON.
std::optional<Value> parseJson(std::string_view text);

}  // namespace plat
