#pragma once
// Binary property lists written straight from values, with no tree of the library's nodes in
// between: each value's bytes are made once, children before their container, so that a list
// of megabytes costs about what copying it does. Keys, and texts and data long enough to cost
// more written twice than looked up, are written once however many places name them, so that
// a list read in (libplist writes every equal value once) fits its file again. What it writes, plist::parse() reads back equal, and so does libplist.
//
//     BinaryListWriter w(BinaryListWriter::extentOf(someValue) + Extent{2, 16});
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

    // What value() writes of v: no more objects than `objects` (what the writer is made for),
    // and about `bytes` (what it makes room for first).
    struct Extent {
        std::uint64_t objects = 0, bytes = 0;
        Extent operator+(const Extent& o) const { return {objects + o.objects, bytes + o.bytes}; }
    };
    static Extent extentOf(const Value& v);

    // `room`: bytes left before the list, for the caller to fill (a header of its own).
    explicit BinaryListWriter(const Extent& extent, std::size_t room = 0);

    // `enclosing`: the containers the caller puts around v, counted against the readers' depth.
    // Null values have no form here: nullopt for a null v, left out inside containers.
    std::optional<Ref> value(const Value& v, int enclosing = 0);
    std::optional<Ref> text(std::string_view s);
    Ref array(std::span<const Ref> items);
    Ref dictionary(std::span<const std::pair<Ref, Ref>> entries);
    // The list's bytes (after the room asked for), `top` its root; empty when more objects were
    // written than the writer was made for. The writer is spent.
    Data finish(Ref top);
    // What the readers count for what was written, as plist::costOf() counts: no less than
    // the bytes written.
    std::uint64_t decoded() const { return decoded_; }

private:
    std::optional<Ref> write(const Value& v, int depth);
    template <class Map, class Key>
    std::optional<Ref> shared(const Map& map, const Key& key, std::uint64_t cost);
    Ref begin();
    void marker(std::uint8_t type, std::uint64_t count);
    void integer(std::uint64_t v, bool negative);
    void ref(Ref r);

    Data out_;
    std::vector<std::uint64_t> offsets_;
    std::vector<Ref> pending_;  // children of the containers being written
    std::optional<Ref> text(std::string_view s, bool key);

    // What was written once, by content (as the values hold it).
    std::unordered_map<std::string_view, Ref> texts_, data_;
    std::size_t room_;
    unsigned refSize_;
    std::uint64_t decoded_ = 0;
};

struct Bounds;

// A binary list held to bounds as serializeWithin() holds a value, made by `build` on a writer
// made for `extent` and `room`, which answers the root (nullopt: something in it would not
// read back). Empty, with file::lastWriteError() saying why, when its reader would refuse it;
// else *decoded gets what the readers count for it.
Data binaryWithin(const BinaryListWriter::Extent& extent, std::size_t room, const Bounds& bounds,
                  const std::function<std::optional<BinaryListWriter::Ref>(BinaryListWriter&)>& build,
                  std::uint64_t* decoded = nullptr);

}  // namespace plat::plist
