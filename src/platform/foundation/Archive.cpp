/*
 * Implements Coder, which wraps a dictionary Value, stores keys in it and reads them back with
 * lenient type conversion. Also implements the archive functions, which wrap that dictionary in a
 * root object holding "$class" and "$keys" and save it as a binary property list. Reading checks
 * the size first, then parses within a cost bound. It accepts only a root whose class string
 * matches and whose keys form an object; anything else gives nullopt.
 */
#include "platform/foundation/Archive.h"

#include <cmath>
#include <limits>

#include "platform/foundation/File.h"
#include "platform/foundation/PropertyList.h"

namespace plat {

namespace {

// The pointer points into dict, so it is valid only until dict changes; null means the key is
// absent.
const Value* find(const Value& dict, const std::string& key) {
    auto it = dict.find(key);
    return it == dict.end() ? nullptr : &*it;
}

}  // namespace

void Coder::encode(const std::string& key, const Value& v) {
    // A Coder built from a non-object Value becomes an empty object on its first encode, dropping
    // whatever it held.
    if (!dict_.is_object()) dict_ = Value::object();
    // A nil object is not archived: the key stays absent.
    if (v.is_null())
        dict_.erase(key);
    else
        dict_[key] = v;
}

void Coder::encodeObject(const std::string& key, const Coder& nested) {
    // A nested Coder whose dict is not an object is stored as an empty object, so decodeObject
    // later finds an object there.
    encode(key, nested.dict().is_object() ? nested.dict() : Value::object());
}

bool Coder::contains(const std::string& key) const { return find(dict_, key) != nullptr; }

std::optional<std::string> Coder::decodeString(const std::string& key) const {
    const Value* v = find(dict_, key);
    if (!v || !v->is_string()) return std::nullopt;
    return v->get<std::string>();
}

long long Coder::decodeInt(const std::string& key, long long def) const {
    const Value* v = find(dict_, key);
    if (!v) return def;
    // Booleans count as numbers: true decodes as 1.
    if (v->is_boolean()) return v->get<bool>() ? 1 : 0;
    if (v->is_number_unsigned()) {
        auto u = v->get<std::uint64_t>();
        // An unsigned value above the long long maximum, such as 2^63, gives the default instead
        // of wrapping to a negative.
        return u > static_cast<std::uint64_t>(std::numeric_limits<long long>::max())
                   ? def
                   : static_cast<long long>(u);
    }
    if (v->is_number_integer()) return v->get<long long>();
    if (v->is_number_float()) {
        double d = v->get<double>();
        // Outside the range the conversion is undefined; such a value is not an integer here.
        if (!std::isfinite(d) || d >= 9.2233720368547758e18 || d < -9.2233720368547758e18)
            return def;
        // The conversion truncates toward zero: 2.9 gives 2 and -2.9 gives -2.
        return static_cast<long long>(d);
    }
    return def;
}

double Coder::decodeDouble(const std::string& key, double def) const {
    const Value* v = find(dict_, key);
    if (!v) return def;
    if (v->is_boolean()) return v->get<bool>() ? 1 : 0;
    if (v->is_number()) return v->get<double>();
    return def;
}

bool Coder::decodeBool(const std::string& key, bool def) const {
    const Value* v = find(dict_, key);
    if (!v) return def;
    if (v->is_boolean()) return v->get<bool>();
    // Any nonzero number is true, so 0.5 decodes as true.
    if (v->is_number()) return v->get<double>() != 0;
    return def;
}

std::optional<Value> Coder::decodeValue(const std::string& key) const {
    const Value* v = find(dict_, key);
    if (!v) return std::nullopt;
    return *v;
}

std::optional<Coder> Coder::decodeObject(const std::string& key) const {
    const Value* v = find(dict_, key);
    if (!v || !v->is_object()) return std::nullopt;
    return Coder(*v);
}

namespace archive {

namespace {

Value rootOf(const std::string& className, const Coder& c) {
    Value root = Value::object();
    root["$class"] = className;
    // A non-object dictionary is written as empty keys, since decode accepts only an object under
    // "$keys".
    root["$keys"] = c.dict().is_object() ? c.dict() : Value::object();
    return root;
}

// These are the same limits decode applies, so writeFile refuses what could not be read back.
constexpr plist::Bounds kBounds{kMaxFileBytes, kMaxDecodedBytes};

}  // namespace

Data encode(const std::string& className, const Coder& c) {
    return plist::serialize(rootOf(className, c), plist::Format::Binary);
}

std::optional<Coder> decode(const std::string& className, const Data& bytes) {
    // Oversized input is refused before parsing.
    if (bytes.size() > kMaxFileBytes) return std::nullopt;
    auto root = plist::parse(bytes, kMaxDecodedBytes);
    if (!root || !root->is_object()) return std::nullopt;
    const Value* cls = find(*root, "$class");
    const Value* keys = find(*root, "$keys");
    if (!cls || !cls->is_string() || cls->get_ref<const std::string&>() != className)
        return std::nullopt;
    if (!keys || !keys->is_object()) return std::nullopt;
    return Coder(*keys);
}

bool writeFile(const std::string& path, const std::string& className, const Coder& c) {
    return plist::writeFile(path, rootOf(className, c), plist::Format::Binary, kBounds);
}

std::optional<Coder> readFile(const std::string& path, const std::string& className) {
    // A larger file is refused unread: decode would refuse it anyway.
    auto bytes = file::readRegular(path, kMaxFileBytes, nullptr);
    if (!bytes) return std::nullopt;
    return decode(className, *bytes);
}

}  // namespace archive

}  // namespace plat
