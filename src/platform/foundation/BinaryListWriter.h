#pragma once
// Binary property lists written straight from values, with no tree of the library's nodes in
// between: each value's bytes are made once, children before their container, so that a list
// of megabytes costs about what copying it does. Keys are written once however many
// dictionaries name them. What it writes, plist::parse() reads back equal, and so does libplist.
//
//     BinaryListWriter w(objects);            // no fewer objects than will be written
//     auto name = w.text("name");
//     auto v = w.value(someValue);            // nullopt: not writable (too deep, not UTF-8)
//     Data bytes = w.finish(w.dictionary({{*name, *v}}));
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/foundation/Value.h"

namespace plat::plist {

class BinaryListWriter {
public:
    using Ref = std::uint64_t;

    // How many objects value() writes of v at most (what the writer is made for).
    static std::uint64_t objectsIn(const Value& v);

    explicit BinaryListWriter(std::uint64_t objectsAtMost);

    // `enclosing`: the containers the caller puts around v, counted against the readers' depth.
    // Null values have no form here: nullopt for a null v, left out inside containers.
    std::optional<Ref> value(const Value& v, int enclosing = 0);
    std::optional<Ref> text(std::string_view s);
    Ref array(std::span<const Ref> items);
    Ref dictionary(std::span<const std::pair<Ref, Ref>> entries);
    // The list's bytes, `top` its root. The writer is spent.
    Data finish(Ref top);

private:
    std::optional<Ref> write(const Value& v, int depth);
    std::optional<Ref> key(const std::string& k);
    Ref begin();
    void marker(std::uint8_t type, std::uint64_t count);
    void integer(std::uint64_t v, bool negative);
    void ref(Ref r);

    Data out_;
    std::vector<std::uint64_t> offsets_;
    std::vector<Ref> pending_;  // children of the containers being written
    std::unordered_map<std::string_view, Ref> keys_;
    unsigned refSize_;
};

struct Bounds;

// A binary list held to bounds as serializeWithin() holds a value: `objects` at most, decoding
// to `decoded` (counted as decodedSize() counts), made by `build`, which answers the root
// (nullopt: something in it would not read back). Empty, with file::lastWriteError() saying
// why, when its reader would refuse it.
Data binaryWithin(std::uint64_t objects, std::uint64_t decoded, const Bounds& bounds,
                  const std::function<std::optional<BinaryListWriter::Ref>(BinaryListWriter&)>& build);

}  // namespace plat::plist
