#pragma once
// Property lists (XML and binary) through libplist, to and from Value. Dates are written as
// plist dates when the Value is {"$date": seconds}; data as JSON binary values.
#include <cstddef>
#include <optional>
#include <string>

#include "platform/foundation/Value.h"

namespace plat::plist {

enum class Format { Xml, Binary };

// Containers nested deeper than this are refused by the reader, and so by the writer.
inline constexpr int kMaxDepth = 256;

// True when what serialize() writes of v reads back: no more than kMaxDepth containers deep
// (counting `enclosing` levels the caller will put around v) and every text and key valid
// UTF-8. serialize() and writeFile() refuse anything else.
bool isWritable(const Value& v, int enclosing = 0);

std::optional<Value> parse(const Data& bytes);  // XML or binary, detected
Data serialize(const Value& v, Format fmt = Format::Xml);

std::optional<Value> readFile(const std::string& path);
// A stored property list, read as file::readStore() reads (*why empty: missing or unparsable;
// *why set: refused unread, too large or no regular file).
std::optional<Value> readStore(const std::string& path, std::size_t maxBytes, std::string* why);
bool writeFile(const std::string& path, const Value& v, Format fmt = Format::Xml);  // atomic

}  // namespace plat::plist
