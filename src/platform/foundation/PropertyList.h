#pragma once
// Property lists (XML and binary) through libplist, to and from Value. Dates are written as
// plist dates when the Value is {"$date": seconds}; data as JSON binary values.
#include <optional>
#include <string>

#include "platform/foundation/Value.h"

namespace plat::plist {

enum class Format { Xml, Binary };

std::optional<Value> parse(const Data& bytes);  // XML or binary, detected
Data serialize(const Value& v, Format fmt = Format::Xml);

std::optional<Value> readFile(const std::string& path);
bool writeFile(const std::string& path, const Value& v, Format fmt = Format::Xml);  // atomic

}  // namespace plat::plist
