#pragma once
// Keyed archives: an object is written as a property list of its named keys. Reading a
// truncated or foreign file gives nothing.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/Value.h"

namespace plat {

class Coder {
public:
    Coder() : dict_(Value::object()) {}
    explicit Coder(Value dict) : dict_(std::move(dict)) {}

    void encode(const std::string& key, const Value& v);
    void encodeObject(const std::string& key, const Coder& nested);  // nested archive
    bool contains(const std::string& key) const;
    // Decoders answer the default when the key is missing or of another kind.
    std::optional<std::string> decodeString(const std::string& key) const;
    long long decodeInt(const std::string& key, long long def = 0) const;
    double decodeDouble(const std::string& key, double def = 0) const;
    bool decodeBool(const std::string& key, bool def = false) const;
    std::optional<Value> decodeValue(const std::string& key) const;
    std::optional<Coder> decodeObject(const std::string& key) const;

    const Value& dict() const { return dict_; }

private:
    Value dict_;
};

namespace archive {
// What an archive file may hold: an order or a few, far below this.
inline constexpr std::size_t kMaxFileBytes = 1u << 20;
// What its values may cost (plist::costOf()): more than a file of that size holds of distinct values.
inline constexpr std::uint64_t kMaxDecodedBytes = 32u << 20;
// className is stored with the keys and checked on reading.
Data encode(const std::string& className, const Coder& c);
std::optional<Coder> decode(const std::string& className, const Data& bytes);
// Not written (false, file::lastWriteError() saying why) when decode() would refuse it; the
// file stays as it was.
bool writeFile(const std::string& path, const std::string& className, const Coder& c);
std::optional<Coder> readFile(const std::string& path, const std::string& className);
}  // namespace archive

}  // namespace plat
