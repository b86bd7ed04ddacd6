/*
 * Writes a binary property list straight from Values into one growing byte buffer, each child
 * before the container that refers to it. begin() registers every object: it records the object's
 * offset from the header and returns its index, which is the object's reference. Markers, integers
 * and reference lists are then appended big-endian. Keys, and texts and data from kSharedBytes up,
 * are remembered by content so that later equal ones reuse the first reference. finish() appends
 * the offset table and trailer, and binaryWithin checks the counted decoded_ cost and the file
 * size against the caller's bounds.
 */
#include "platform/foundation/BinaryListWriter.h"

#include <cstring>
#include <limits>

#include "platform/foundation/File.h"
#include "platform/foundation/PropertyList.h"

namespace plat::plist {

namespace {

// Texts and data from this long on are looked up before they are written again.
constexpr std::size_t kSharedBytes = 256;

// The fewest big-endian bytes among 1, 2, 4 and 8 that hold v: 255 takes 1, 256 takes 2 and 70000
// takes 4.
unsigned bytesFor(std::uint64_t v) {
    if (v <= 0xFF) return 1;
    if (v <= 0xFFFF) return 2;
    if (v <= 0xFFFFFFFFu) return 4;
    return 8;
}

void putBig(Data& out, std::uint64_t v, unsigned size) {
    // Appends the low `size` bytes of v, most significant first, and drops any higher bytes: v
    // 0x012C with size 2 gives 0x01 then 0x2C.
    for (unsigned i = size; i-- > 0;) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// One character of UTF-8 at s[i]: its code point and length; 0 length when it is no valid
// character (as the readers refuse it).
std::uint32_t nextCodePoint(std::string_view s, std::size_t i, std::size_t& len) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::uint32_t cp;
    if ((c & 0xE0) == 0xC0)
        len = 2, cp = c & 0x1F;
    else if ((c & 0xF0) == 0xE0)
        len = 3, cp = c & 0x0F;
    else if ((c & 0xF8) == 0xF0)
        len = 4, cp = c & 0x07;
    else
        return len = 0, 0;
    // A lead byte whose sequence would run past the end of s is refused rather than read beyond
    // it.
    if (i + len > s.size()) return len = 0, 0;
    for (std::size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) return len = 0, 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    // The smallest code point each length may carry, so overlong forms fail: C0 80 decodes to 0,
    // which is below kMin[2] of 0x80, and is refused. Surrogates and anything past U+10FFFF are
    // refused too.
    static constexpr std::uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return len = 0, 0;
    return cp;
}

}  // namespace

// Counts one object per value that write() would emit and estimates its bytes, so that references
// and the buffer can be sized up front. Nulls count nothing because write() leaves them out.
// Scalars are taken as 20 bytes, and each dictionary entry adds a 4-byte object for its key. An
// array of two integers gives {1,12}+{1,20}+{1,20} = {3,52}.
BinaryListWriter::Extent BinaryListWriter::extentOf(const Value& v) {
    // An object's marker, length, offset and one reference: about 12 bytes beside its payload.
    switch (v.type()) {
    case Value::value_t::null:
    case Value::value_t::discarded:
        return {};
    case Value::value_t::string:
        return {1, 12 + v.get_ref<const std::string&>().size()};
    case Value::value_t::binary:
        return {1, 12 + v.get_binary().size()};
    case Value::value_t::array: {
        Extent e{1, 12};
        for (const auto& item : v) e = e + extentOf(item);
        return e;
    }
    case Value::value_t::object: {
        Extent e{1, 12};
        for (const auto& [k, item] : v.items()) e = e + Extent{1, 4} + extentOf(item);
        return e;
    }
    default:
        return {1, 20};
    }
}

BinaryListWriter::BinaryListWriter(const Extent& extent, std::size_t room)
    : room_(room), refSize_(bytesFor(extent.objects)) {
    out_.reserve(room + 8 + extent.bytes + 32);
    offsets_.reserve(extent.objects);
    // The buffer opens with `room` bytes for the caller and the 8-byte header right after them.
    out_.resize(room + 8);
    std::memcpy(out_.data() + room, "bplist00", 8);
}

// begin() writes no bytes. It measures the offset from the header rather than from the buffer
// start, so the room in front shifts nothing and the first object sits at 8. The object's index in
// offsets_ is its reference.
BinaryListWriter::Ref BinaryListWriter::begin() {
    decoded_ += kValueCost;
    offsets_.push_back(out_.size() - room_);
    return offsets_.size() - 1;
}

void BinaryListWriter::integer(std::uint64_t v, bool negative) {
    // v already holds the two's-complement bits here, so a negative value always takes the full
    // 8-byte form under 0x13.
    if (negative) {
        out_.push_back(0x13);
        putBig(out_, v, 8);
    } else if (v > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        // Eight bytes read back signed: past that range it takes sixteen.
        out_.push_back(0x14);
        putBig(out_, 0, 8);
        putBig(out_, v, 8);
    } else {
        const unsigned size = bytesFor(v);
        // The marker's low nibble is the log2 of the width: 300 needs 2 bytes, so it is written as
        // 0x11 then 0x01 0x2C.
        out_.push_back(static_cast<std::uint8_t>(0x10 | (size == 1 ? 0 : size == 2 ? 1 : size == 4 ? 2 : 3)));
        putBig(out_, v, size);
    }
}

void BinaryListWriter::marker(std::uint8_t type, std::uint64_t count) {
    // The type goes in the high nibble and a count below 15 in the low one. A larger count sets
    // the nibble to 0xF and follows it with an integer object: a 20-byte ASCII text starts 0x5F,
    // 0x10, 0x14.
    if (count < 15) {
        out_.push_back(static_cast<std::uint8_t>(type << 4 | count));
        return;
    }
    out_.push_back(static_cast<std::uint8_t>(type << 4 | 0xF));
    integer(count, false);
}

// Each reference takes refSize_ bytes. finish() refuses the list when the object count outgrew
// that width.
void BinaryListWriter::ref(Ref r) { putBig(out_, r, refSize_); }

template <class Map, class Key>
std::optional<BinaryListWriter::Ref> BinaryListWriter::shared(const Map& map, const Key& key, std::uint64_t cost) {
    // On a hit nothing is written and the earlier reference is returned. On a miss the caller
    // writes the object and records it.
    const auto it = map.find(key);
    if (it == map.end()) return std::nullopt;
    // Read again at each place that names it.
    decoded_ += cost;
    return it->second;
}

std::optional<BinaryListWriter::Ref> BinaryListWriter::text(std::string_view s) { return text(s, false); }

// Writes s as an ASCII (0x5) or UTF-16 (0x6) text, or reuses an earlier one when s is a key or at
// least kSharedBytes long. decoded_ rises by exactly *cost: kValueCost in begin() and the rest
// below. That lets a failure take back the same amount.
std::optional<BinaryListWriter::Ref> BinaryListWriter::text(std::string_view s, bool key) {
    const auto cost = textCost(s);
    // When textCost gives no value, nothing is written and nothing is charged.
    if (!cost) return std::nullopt;
    const bool once = key || s.size() >= kSharedBytes;
    if (once)
        if (const auto r = shared(texts_, s, *cost)) return r;
    const Ref r = begin();
    // The map keeps a view of s, not a copy, so the string it points into must stay alive while
    // the writer is in use.
    if (once) texts_.emplace(s, r);
    decoded_ += *cost - kValueCost;
    // Since begin() wrote nothing, `at` is where this object's bytes begin, and undoing a bad text
    // truncates back to it.
    const std::size_t at = out_.size();
    bool ascii = true;
    for (const char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii) {
        marker(0x5, s.size());
        out_.insert(out_.end(), s.begin(), s.end());
        return r;
    }
    // UTF-16, big-endian: the units counted first (one per character, two past the plane),
    // then written in place, the text checked as it goes.
    std::uint64_t units = 0;
    // Each byte that is not a continuation byte (10xxxxxx) starts a character and counts one unit.
    // Each lead byte from 0xF0 adds a second unit for its surrogate pair. "é😀" is C3 A9 F0 9F 98
    // 80: two starts plus one 4-byte lead make 3 units, or 6 bytes.
    for (const char c : s) units += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    for (const char c : s) units += static_cast<unsigned char>(c) >= 0xF0;
    marker(0x6, units);
    std::size_t to = out_.size();
    out_.resize(to + 2 * units);
    // Units go into this presized space through o. out_ is not resized again until the loop ends,
    // so the pointer stays valid.
    std::uint8_t* const o = out_.data();
    const auto put = [&](std::uint32_t unit) {
        o[to++] = static_cast<std::uint8_t>(unit >> 8);
        o[to++] = static_cast<std::uint8_t>(unit);
    };
    for (std::size_t i = 0; i < s.size();) {
        std::size_t len = 1;
        std::uint32_t cp = static_cast<unsigned char>(s[i]);
        // ASCII bytes pass as themselves with length 1. Other bytes are decoded, and a zero length
        // marks them bad.
        const bool bad = cp >= 0x80 && (cp = nextCodePoint(s, i, len), len == 0);
        // The loop also stops when the next unit would pass the space counted above, since that
        // count looks only at lead bytes and can disagree with the decoding. Either way the object
        // is undone (bytes, offset, shared entry and cost) and nullopt is returned.
        if (bad || to + (cp >= 0x10000 ? 4 : 2) > out_.size()) {
            out_.resize(at);
            offsets_.pop_back();
            texts_.erase(s);
            decoded_ -= *cost;
            return std::nullopt;
        }
        i += len;
        // Past U+FFFF a surrogate pair is written. U+1F600 less 0x10000 is 0xF600, which gives
        // D800+0x3D = D83D and DC00+0x200 = DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            put(0xD800 + (cp >> 10));
            put(0xDC00 + (cp & 0x3FF));
        } else {
            put(cp);
        }
    }
    return r;
}

// The items must already be written, since only their references go here: marker 0xA with the
// count, then one reference per item.
BinaryListWriter::Ref BinaryListWriter::array(std::span<const Ref> items) {
    const Ref r = begin();
    decoded_ += kHeldCost;
    marker(0xA, items.size());
    for (const Ref item : items) ref(item);
    return r;
}

// A dictionary object lists every key reference before any value reference, each set in entry
// order.
BinaryListWriter::Ref BinaryListWriter::dictionary(std::span<const std::pair<Ref, Ref>> entries) {
    const Ref r = begin();
    decoded_ += kHeldCost;
    marker(0xD, entries.size());
    for (const auto& entry : entries) ref(entry.first);
    for (const auto& entry : entries) ref(entry.second);
    return r;
}

std::optional<BinaryListWriter::Ref> BinaryListWriter::value(const Value& v, int enclosing) {
    // `enclosing` counts the caller's own containers, so write() stops at the same total depth the
    // readers refuse. Outside 0..kMaxDepth nothing is written.
    if (enclosing < 0 || enclosing > kMaxDepth) return std::nullopt;
    return write(v, enclosing);
}

// Writes v depth first and returns its reference, or nullopt when something in it can't be
// written. Nulls inside containers are skipped rather than written.
std::optional<BinaryListWriter::Ref> BinaryListWriter::write(const Value& v, int depth) {
    switch (v.type()) {
    case Value::value_t::null:
    case Value::value_t::discarded:
        return std::nullopt;
    case Value::value_t::boolean: {
        const Ref r = begin();
        // A boolean is a marker byte alone: 0x09 for true, 0x08 for false.
        out_.push_back(v.get<bool>() ? 0x09 : 0x08);
        return r;
    }
    case Value::value_t::number_integer:
    case Value::value_t::number_unsigned: {
        // Only a signed value below zero takes the negative path. Its cast keeps the
        // two's-complement bits, so −1 goes out as eight 0xFF bytes under 0x13.
        const bool negative = v.is_number_integer() && v.get<std::int64_t>() < 0;
        const auto bits = negative ? static_cast<std::uint64_t>(v.get<std::int64_t>()) : v.get<std::uint64_t>();
        const Ref r = begin();
        integer(bits, negative);
        return r;
    }
    case Value::value_t::number_float: {
        const double d = v.get<double>();
        std::uint64_t bits;
        // The double's IEEE bits are copied out and written big-endian after 0x23.
        std::memcpy(&bits, &d, 8);
        const Ref r = begin();
        out_.push_back(0x23);
        putBig(out_, bits, 8);
        return r;
    }
    case Value::value_t::string:
        return text(v.get_ref<const std::string&>());
    case Value::value_t::binary: {
        const auto& b = v.get_binary();
        const std::string_view bytes(reinterpret_cast<const char*>(b.data()), b.size());
        // Data is shared on the same terms as long texts. data_ keys on a view over the Value's
        // own bytes.
        const bool once = b.size() >= kSharedBytes;
        if (once)
            if (const auto r = shared(data_, bytes, kValueCost + kHeldCost + b.size())) return r;
        const Ref r = begin();
        if (once) data_.emplace(bytes, r);
        decoded_ += kHeldCost + b.size();
        marker(0x4, b.size());
        out_.insert(out_.end(), b.begin(), b.end());
        return r;
    }
    case Value::value_t::array: {
        if (depth >= kMaxDepth) return std::nullopt;
        // Children are written first, and their references pile up on pending_ above `from`.
        // Nested containers use the same stack above their own mark and trim back to it, so the
        // span covers only this array's children. array() pushes nothing onto pending_, so the
        // span stays valid while it is read.
        const std::size_t from = pending_.size();
        for (const auto& item : v) {
            if (item.is_null() || item.is_discarded()) continue;
            const auto r = write(item, depth + 1);
            if (!r) return std::nullopt;
            pending_.push_back(*r);
        }
        const Ref r = array(std::span(pending_).subspan(from));
        pending_.resize(from);
        return r;
    }
    case Value::value_t::object: {
        // An object that writtenDateSince2001 reads as a date becomes a single 0x33 object holding
        // those eight bytes, not a dictionary.
        if (const auto date = writtenDateSince2001(v)) {
            std::uint64_t bits;
            std::memcpy(&bits, &*date, 8);
            const Ref r = begin();
            decoded_ += costOf(v) - kValueCost;  // read back as the dictionary it is held as
            out_.push_back(0x33);
            putBig(out_, bits, 8);
            return r;
        }
        if (depth >= kMaxDepth) return std::nullopt;
        // Keys, then values, side by side on the stack of pending references.
        const std::size_t from = pending_.size();
        for (const auto& [k, item] : v.items()) {
            if (item.is_null() || item.is_discarded()) continue;
            const auto kr = text(k, true);
            // A key that can't be written stops the dictionary, just as a bad value does.
            const auto vr = kr ? write(item, depth + 1) : std::nullopt;
            if (!vr) return std::nullopt;
            pending_.push_back(*kr);
            pending_.push_back(*vr);
        }
        const std::size_t n = (pending_.size() - from) / 2;
        const Ref r = begin();
        decoded_ += kHeldCost;
        marker(0xD, n);
        // This mirrors dictionary(). The pairs sit interleaved on pending_, so keys are read from
        // even places and values from odd ones.
        for (std::size_t i = 0; i < n; ++i) ref(pending_[from + 2 * i]);
        for (std::size_t i = 0; i < n; ++i) ref(pending_[from + 2 * i + 1]);
        pending_.resize(from);
        return r;
    }
    }
    return std::nullopt;
}

Data BinaryListWriter::finish(Ref top) {
    // More objects than the writer was made for would not fit their references.
    if (top >= offsets_.size() || bytesFor(offsets_.size()) > refSize_) return {};
    const std::uint64_t table = out_.size() - room_;
    // The offset table starts where the objects end. Every offset is therefore below `table`, and
    // its width fits them all.
    const unsigned offsetSize = bytesFor(table);
    out_.reserve(out_.size() + offsets_.size() * offsetSize + 32);
    for (const std::uint64_t at : offsets_) putBig(out_, at, offsetSize);
    // The 32-byte trailer: six zero bytes, the offset and reference widths, then the object count,
    // the top reference and the table's offset, each as 8 bytes.
    for (int i = 0; i < 6; ++i) out_.push_back(0);
    out_.push_back(static_cast<std::uint8_t>(offsetSize));
    out_.push_back(static_cast<std::uint8_t>(refSize_));
    putBig(out_, offsets_.size(), 8);
    putBig(out_, top, 8);
    putBig(out_, table, 8);
    // out_ is moved out, which leaves the writer spent.
    return std::move(out_);
}

// Builds the list, then checks in order that the root was written, that the decoded cost fits,
// that finish() succeeded and that the file size fits. Each failure records its reason through
// file::refuseWrite and returns empty. The sizes checked leave out the caller's room.
Data binaryWithin(const BinaryListWriter::Extent& extent, std::size_t room, const Bounds& bounds,
                  const std::function<std::optional<BinaryListWriter::Ref>(BinaryListWriter&)>& build,
                  std::uint64_t* decoded) {
    BinaryListWriter writer(extent, room);
    const auto top = build(writer);
    if (!top) {
        file::refuseWrite("nested too deep or not UTF-8, it would not read back");
        return {};
    }
    if (writer.decoded() > bounds.decodedBytes) {
        file::refuseWrite("it holds " + describeSizes(writer.decoded(), bounds.decodedBytes) + " it may hold to read back");
        return {};
    }
    Data bytes = writer.finish(*top);
    if (bytes.empty()) {
        file::refuseWrite("it has no property-list form");
        return {};
    }
    if (bytes.size() - room > bounds.fileBytes) {
        file::refuseWrite("its file would take " + describeSizes(bytes.size() - room, bounds.fileBytes) +
                          " it is read up to");
        return {};
    }
    // *decoded is set only when the list is returned.
    if (decoded) *decoded = writer.decoded();
    return bytes;
}

}  // namespace plat::plist
