#include "platform/foundation/PropertyList.h"

#include <plist/plist.h>

#include <algorithm>
#include <array>
#include <ctime>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "platform/foundation/File.h"
#include "platform/foundation/Utf8.h"

namespace plat::plist {

namespace {

// Plist dates count from 2001-01-01 00:00:00 UTC.
constexpr double kEpoch2001 = 978307200.0;
// Dates are kept of the years 1 to 9999, those the XML form writes (other writers put 0001 and
// 4001 for "ever" and "never"); in seconds since 1970. NaN is none of them.
constexpr double kFirstDate = -62135596800.0;   // 0001-01-01T00:00:00Z
constexpr double kEndOfDates = 253402300800.0;  // 10000-01-01T00:00:00Z
bool dateKept(double since1970) { return since1970 >= kFirstDate && since1970 < kEndOfDates; }

constexpr const char* kTooDeep = "containers nested deeper than the writer writes";
constexpr const char* kNotUtf8 = "a text that is not UTF-8";

// What a reading leaves out alone stands in its place as a discarded value until its
// container passes over it.
Value droppedValue() { return Value(Value::value_t::discarded); }

// What a reading left out alone: counted, the first named.
struct Dropped {
    std::size_t count = 0;
    std::string first;
    void add(std::string what) {
        if (count++ == 0) first = std::move(what);
    }
    void into(ReadReport& report) const {
        report.dropped = count;
        report.firstDropped = first;
    }
};

// Outside bytes in a line: printable ASCII, at most 40 characters.
std::string printable(std::string_view bytes) {
    std::string out;
    for (char c : bytes.substr(0, 40)) out += c >= 0x20 && c < 0x7F ? c : '?';
    return bytes.size() > 40 ? out + "..." : out;
}

std::string binaryDate(double since2001) {
    char text[64];
    std::snprintf(text, sizeof text, "a date %g seconds from 2001", since2001);
    return text;
}

struct NodeFree {
    void operator()(void* n) const { plist_free(static_cast<plist_t>(n)); }
};
using Node = std::unique_ptr<void, NodeFree>;

struct CFree {
    void operator()(void* p) const { std::free(p); }
};

bool validUtf8(const char* s, std::size_t n) {
    const auto* p = reinterpret_cast<const unsigned char*>(s);
    std::size_t i = 0;
    while (i < n) {
        unsigned char c = p[i];
        std::size_t len;
        std::uint32_t cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            len = 2, cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3, cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4, cp = c & 0x07;
        } else {
            return false;
        }
        if (i + len > n) return false;
        for (std::size_t k = 1; k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        static constexpr std::uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += len;
    }
    return true;
}

// Stops at the first level past the limit, so the recursion stays bounded.
bool writableAt(const Value& v, int depth) {
    switch (v.type()) {
    case Value::value_t::string: {
        const auto& s = v.get_ref<const std::string&>();
        return validUtf8(s.data(), s.size());
    }
    case Value::value_t::array:
        if (depth >= kMaxDepth) return false;
        for (const auto& item : v)
            if (!writableAt(item, depth + 1)) return false;
        return true;
    case Value::value_t::object:
        if (depth >= kMaxDepth) return false;
        for (const auto& [key, item] : v.items())
            if (!validUtf8(key.data(), key.size()) || !writableAt(item, depth + 1)) return false;
        return true;
    default:
        return true;
    }
}

// The part of a text's cost past its object: its bytes, or its UTF-16 bytes where they are
// more (the binary form writes a text that is not all ASCII so); nullopt when it is no UTF-8.
std::optional<std::uint64_t> textPayload(const char* s, std::size_t n) {
    if (!validUtf8(s, n)) return std::nullopt;
    std::uint64_t units = 0;
    bool ascii = true;
    for (std::size_t i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c >= 0x80) ascii = false;
        if ((c & 0xC0) != 0x80) units += c >= 0xF0 ? 2 : 1;
    }
    return ascii ? n : std::max<std::uint64_t>(n, 2 * units);
}

// A date is held as the dictionary {"$date": seconds}: what that costs past its own value.
constexpr std::uint64_t kDateRest = kHeldCost + (kValueCost + kHeldCost + 5) + kValueCost;

// What a property list may become as values, counted as costOf() counts, against the store's
// bound: past it the list does not read, and nothing more is built.
class Growth {
public:
    explicit Growth(std::uint64_t maxDecoded) : left_(maxDecoded) {}
    bool charge(std::uint64_t cost) {
        if (cost > left_) {
            left_ = 0;
            return false;
        }
        left_ -= cost;
        return true;
    }

private:
    std::uint64_t left_;
};

std::optional<double> dateSeconds(const Value& v) {
    if (!v.is_object() || v.size() != 1) return std::nullopt;
    auto it = v.find("$date");
    if (it == v.end() || !it->is_number()) return std::nullopt;
    return it->get<double>();
}

// The seconds since 2001 a {"$date": seconds} value is written as, when it is a date the
// readers keep (else it stays a plain dictionary, which reads back as it was).
std::optional<double> writtenDate(const Value& v) {
    auto secs = dateSeconds(v);
    if (!secs || !dateKept(*secs)) return std::nullopt;
    return *secs - kEpoch2001;
}

constexpr double kInt32Low = std::numeric_limits<std::int32_t>::min();
constexpr double kInt32High = std::numeric_limits<std::int32_t>::max();

// The library holds a date as a double but its calls take 32-bit seconds (1932 to 2069); its
// binary reader takes the double whole, so a date of another year is made through it.
// The seconds and microseconds the library's call takes for a date; nullopt past its years.
std::optional<std::pair<std::int32_t, std::int32_t>> libraryDate(double since2001) {
    const double whole = std::floor(since2001);
    if (!(whole > kInt32Low && whole < kInt32High)) return std::nullopt;
    auto usec = static_cast<std::int32_t>(std::llround((since2001 - whole) * 1e6));
    auto sec = static_cast<std::int32_t>(whole);
    if (usec >= 1000000) {
        usec -= 1000000;
        ++sec;
    }
    return std::pair{sec, usec};
}

plist_t dateNode(double since2001) {
    if (const auto date = libraryDate(since2001)) return plist_new_date(date->first, date->second);
    // "bplist00", the date object, its offset and the trailer: one object, at byte 8.
    std::uint8_t b[50] = {'b', 'p', 'l', 'i', 's', 't', '0', '0', 0x33};
    std::uint64_t bits;
    std::memcpy(&bits, &since2001, 8);
    for (int i = 0; i < 8; ++i) b[9 + i] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
    b[17] = 8;
    b[24] = b[25] = 1;
    b[33] = 1;
    b[49] = 17;
    plist_t node = nullptr;
    plist_from_bin(reinterpret_cast<const char*>(b), sizeof b, &node);
    return node;
}

// The seconds since 2001 of a date node, whole where the library's call cuts them to 32 bits.
double nodeDate(plist_t node) {
    std::int32_t sec = 0, usec = 0;
    plist_get_date_val(node, &sec, &usec);
    if (sec > std::numeric_limits<std::int32_t>::min()) return static_cast<double>(sec) + usec / 1e6;
    char* buf = nullptr;
    std::uint32_t len = 0;
    plist_to_bin(node, &buf, &len);
    std::unique_ptr<char, CFree> owner(buf);
    double d = std::numeric_limits<double>::quiet_NaN();
    if (buf && len >= 17 && static_cast<std::uint8_t>(buf[8]) == 0x33) {
        std::uint64_t bits = 0;
        for (int i = 0; i < 8; ++i) bits = (bits << 8) | static_cast<std::uint8_t>(buf[9 + i]);
        std::memcpy(&d, &bits, 8);
    }
    return d;
}

// As the readers count what they read back of toNode(v); nulls are not written.
std::uint64_t costOfValue(const Value& v) {
    switch (v.type()) {
    case Value::value_t::null:
    case Value::value_t::discarded:
        return 0;
    case Value::value_t::string: {
        const auto& s = v.get_ref<const std::string&>();
        return kValueCost + kHeldCost + textPayload(s.data(), s.size()).value_or(s.size());
    }
    case Value::value_t::binary:
        return kValueCost + kHeldCost + v.get_binary().size();
    case Value::value_t::array: {
        std::uint64_t n = kValueCost + kHeldCost;
        for (const auto& item : v) n += costOfValue(item);
        return n;
    }
    case Value::value_t::object: {
        std::uint64_t n = kValueCost + kHeldCost;
        for (const auto& [key, item] : v.items())
            if (!item.is_null() && !item.is_discarded())
                n += kValueCost + kHeldCost + textPayload(key.data(), key.size()).value_or(key.size()) + costOfValue(item);
        return n;
    }
    default:
        return kValueCost;
    }
}

// nullptr for values without a plist form (null).
plist_t toNode(const Value& v) {
    switch (v.type()) {
    case Value::value_t::null:
    case Value::value_t::discarded:
        return nullptr;
    case Value::value_t::boolean:
        return plist_new_bool(v.get<bool>() ? 1 : 0);
    case Value::value_t::number_integer:
        // The library keeps integers as 64-bit patterns; a negative one is written signed.
        return plist_new_uint(static_cast<std::uint64_t>(v.get<std::int64_t>()));
    case Value::value_t::number_unsigned:
        return plist_new_uint(v.get<std::uint64_t>());
    case Value::value_t::number_float:
        return plist_new_real(v.get<double>());
    case Value::value_t::string: {
        const auto& s = v.get_ref<const std::string&>();
        return plist_new_string(s.c_str());
    }
    case Value::value_t::binary: {
        const auto& b = v.get_binary();
        return plist_new_data(reinterpret_cast<const char*>(b.data()), b.size());
    }
    case Value::value_t::array: {
        plist_t arr = plist_new_array();
        for (const auto& item : v) {
            if (plist_t n = toNode(item)) plist_array_append_item(arr, n);
        }
        return arr;
    }
    case Value::value_t::object: {
        if (auto date = writtenDate(v)) return dateNode(*date);
        plist_t dict = plist_new_dict();
        for (const auto& [key, item] : v.items()) {
            if (plist_t n = toNode(item)) plist_dict_set_item(dict, key.c_str(), n);
        }
        return dict;
    }
    }
    return nullptr;
}

std::optional<Value> fromNode(plist_t node, int depth, Growth& growth, Dropped& dropped) {
    if (!node || depth > kMaxDepth || !growth.charge(kValueCost)) return std::nullopt;
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        std::uint8_t b = 0;
        plist_get_bool_val(node, &b);
        return Value(b != 0);
    }
    case PLIST_UINT:
    case PLIST_UID: {
        std::uint64_t u = 0;
        if (plist_get_node_type(node) == PLIST_UINT)
            plist_get_uint_val(node, &u);
        else
            plist_get_uid_val(node, &u);
        // Negative integers come back as their bit pattern.
        return Value(static_cast<std::int64_t>(u));
    }
    case PLIST_REAL: {
        double d = 0;
        plist_get_real_val(node, &d);
        return Value(d);
    }
    case PLIST_STRING: {
        std::uint64_t len = 0;
        const char* s = plist_get_string_ptr(node, &len);
        if (!s) return growth.charge(kHeldCost) ? std::optional<Value>(std::string()) : std::nullopt;
        const auto payload = textPayload(s, len);
        if (!payload || !growth.charge(kHeldCost + *payload)) return std::nullopt;
        return Value(std::string(s, len));
    }
    case PLIST_DATA: {
        std::uint64_t len = 0;
        const char* p = plist_get_data_ptr(node, &len);
        if (!growth.charge(kHeldCost + len)) return std::nullopt;
        Data bytes;
        if (p && len) bytes.assign(p, p + len);
        return dataValue(std::move(bytes));
    }
    case PLIST_DATE: {
        const double since2001 = nodeDate(node);
        if (!dateKept(since2001 + kEpoch2001)) {
            dropped.add(binaryDate(since2001));
            return droppedValue();
        }
        if (!growth.charge(kDateRest)) return std::nullopt;
        return Value{{"$date", since2001 + kEpoch2001}};
    }
    case PLIST_ARRAY: {
        if (depth >= kMaxDepth || !growth.charge(kHeldCost)) return std::nullopt;  // what the writer would refuse
        Value out = Value::array();
        std::uint32_t n = plist_array_get_size(node);
        for (std::uint32_t i = 0; i < n; ++i) {
            auto item = fromNode(plist_array_get_item(node, i), depth + 1, growth, dropped);
            if (!item) return std::nullopt;
            if (!item->is_discarded()) out.push_back(std::move(*item));
        }
        return out;
    }
    case PLIST_DICT: {
        if (depth >= kMaxDepth || !growth.charge(kHeldCost)) return std::nullopt;
        Value out = Value::object();
        plist_dict_iter iter = nullptr;
        plist_dict_new_iter(node, &iter);
        if (!iter) return out;
        std::unique_ptr<void, CFree> iterOwner(iter);
        for (;;) {
            char* rawKey = nullptr;
            plist_t item = nullptr;
            plist_dict_next_item(node, iter, &rawKey, &item);
            std::unique_ptr<char, CFree> key(rawKey);
            if (!item) break;
            if (!key) return std::nullopt;
            const std::size_t keyLength = std::strlen(key.get());
            const auto payload = textPayload(key.get(), keyLength);
            if (!payload || !growth.charge(kValueCost + kHeldCost + *payload)) return std::nullopt;
            auto v = fromNode(item, depth + 1, growth, dropped);
            if (!v) return std::nullopt;
            if (!v->is_discarded()) out[key.get()] = std::move(*v);
        }
        return out;
    }
    default:
        return std::nullopt;
    }
}

// Reads binary property lists. The library's own reader aborts on some damaged input (a key
// that is not a plain text trips an assertion) and recurses without bound, so binary input is
// read here, checking every offset, count and reference before it is used.
class BinaryReader {
public:
    BinaryReader(const Data& bytes, std::uint64_t maxDecoded)
        : p_(bytes.data()), n_(bytes.size()), maxDecoded_(maxDecoded), growth_(maxDecoded) {}

    std::optional<Value> read() {
        if (n_ < 8 + 32) return fail(n_, "too short for its trailer");
        const std::uint8_t* t = p_ + n_ - 32;
        offSize_ = t[6];
        refSize_ = t[7];
        std::uint64_t count = be(t + 8, 8), top = be(t + 16, 8), table = be(t + 24, 8);
        limit_ = n_ - 32;
        if (offSize_ < 1 || offSize_ > 8 || refSize_ < 1 || refSize_ > 8 || count == 0 || top >= count ||
            table < 8 || table > limit_ || count > (limit_ - table) / offSize_)
            return fail(limit_, "a trailer whose sizes, counts or offsets do not fit the file");
        count_ = count;
        table_ = table;
        visiting_.assign(count, false);
        // Objects may be shared: the visits are bounded here, the bytes they copy by growth_.
        budget_ = count + 8 * static_cast<std::uint64_t>(n_) + 65536;
        auto v = object(top, 0);
        if (v && v->is_discarded()) return fail(limit_, "its one value is " + dropped_.first);
        if (!v) return fail(at_, "an object that does not read");
        return v;
    }

    const std::string& error() const { return error_; }
    bool wasPastBound() const { return pastBound_; }
    const Dropped& dropped() const { return dropped_; }

private:
    // Where and why the reading stopped; the first (innermost) reason stays.
    std::nullopt_t fail(std::uint64_t at, const std::string& what) {
        if (error_.empty()) error_ = "at byte " + std::to_string(at) + ", " + what;
        return std::nullopt;
    }

    static std::uint64_t be(const std::uint8_t* at, unsigned size) {
        std::uint64_t v = 0;
        for (unsigned i = 0; i < size; ++i) v = (v << 8) | at[i];
        return v;
    }

    bool has(std::uint64_t pos, std::uint64_t len) const {
        return pos <= limit_ && len <= limit_ - pos;
    }

    // Element count of a marker: the low nibble, or an integer object after it.
    bool countOf(std::uint64_t& pos, unsigned low, std::uint64_t& out) const {
        if (low != 0xF) {
            out = low;
            return true;
        }
        if (!has(pos, 1)) return false;
        std::uint8_t m = p_[pos++];
        if ((m >> 4) != 0x1 || (m & 0xF) > 3) return false;
        unsigned size = 1u << (m & 0xF);
        if (!has(pos, size)) return false;
        out = be(p_ + pos, size);
        pos += size;
        return true;
    }

    // Whether `count` references fit from pos on; each is read where it stands when its turn
    // comes, so that a list of millions costs no copy of them.
    bool refs(std::uint64_t pos, std::uint64_t count) const { return pos <= limit_ && count <= (limit_ - pos) / refSize_; }
    std::optional<std::uint64_t> ref(std::uint64_t at) const {
        const std::uint64_t r = be(p_ + at, refSize_);
        if (r < count_) return r;
        return std::nullopt;
    }

    std::optional<std::string> utf16(std::uint64_t pos, std::uint64_t units) const {
        std::string out;
        for (std::uint64_t i = 0; i < units; ++i) {
            std::uint32_t u = static_cast<std::uint32_t>(be(p_ + pos + 2 * i, 2));
            if (u >= 0xD800 && u <= 0xDBFF) {
                if (i + 1 >= units) return std::nullopt;
                std::uint32_t lo = static_cast<std::uint32_t>(be(p_ + pos + 2 * (i + 1), 2));
                if (lo < 0xDC00 || lo > 0xDFFF) return std::nullopt;
                u = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
                ++i;
            } else if (u >= 0xDC00 && u <= 0xDFFF) {
                return std::nullopt;
            }
            appendUtf8(u, out);
        }
        return out;
    }

    std::optional<Value> object(std::uint64_t index, int depth) {
        if (visiting_[index]) return fail(at_, "an object that holds itself");
        if (budget_ == 0) return fail(at_, "objects named more often than the file can mean");
        if (!growth_.charge(kValueCost)) return pastBound();
        --budget_;
        std::uint64_t pos = be(p_ + table_ + index * offSize_, offSize_);
        if (pos < 8 || pos >= table_) return fail(table_ + index * offSize_, "an object's offset out of the file");
        at_ = pos;
        visiting_[index] = true;
        auto v = objectAt(pos, depth);
        visiting_[index] = false;
        return v;
    }

    std::nullopt_t pastBound() {
        pastBound_ = true;
        return fail(at_, "past the " + std::to_string(maxDecoded_) + " bytes its values may cost");
    }

    std::optional<Value> objectAt(std::uint64_t pos, int depth) {
        const std::uint64_t here = at_;
        const std::uint8_t marker = p_[pos++];
        const unsigned low = marker & 0xF;
        std::uint64_t count = 0;
        switch (marker >> 4) {
        case 0x0:
            if (marker == 0x08) return Value(false);
            if (marker == 0x09) return Value(true);
            return std::nullopt;
        case 0x1: {
            if (low > 4) return std::nullopt;
            unsigned size = 1u << low;
            if (!has(pos, size)) return std::nullopt;
            if (size == 16) {
                // Signed 128 bits: kept when it fits the 64 a value holds (above the signed
                // range as unsigned), else left out alone.
                const std::uint64_t high = be(p_ + pos, 8), low = be(p_ + pos + 8, 8);
                if (high == 0) return Value(low);
                if (high == ~std::uint64_t{0} && (low >> 63)) return Value(static_cast<std::int64_t>(low));
                dropped_.add("a 16-byte integer past 64 bits");
                return droppedValue();
            }
            // Eight-byte integers are signed; shorter ones are unsigned and fit either way.
            return Value(static_cast<std::int64_t>(be(p_ + pos, size)));
        }
        case 0x2:
        case 0x3: {
            bool date = (marker >> 4) == 0x3;
            if ((date && low != 3) || (!date && low != 2 && low != 3)) return std::nullopt;
            unsigned size = 1u << low;
            if (!has(pos, size)) return std::nullopt;
            double d;
            if (size == 4) {
                auto bits = static_cast<std::uint32_t>(be(p_ + pos, 4));
                float f;
                std::memcpy(&f, &bits, 4);
                d = f;
            } else {
                std::uint64_t bits = be(p_ + pos, 8);
                std::memcpy(&d, &bits, 8);
            }
            if (!date) return Value(d);
            if (!dateKept(d + kEpoch2001)) {
                dropped_.add(binaryDate(d));
                return droppedValue();
            }
            if (!growth_.charge(kDateRest)) return pastBound();
            return Value{{"$date", d + kEpoch2001}};
        }
        case 0x4: {
            if (!countOf(pos, low, count) || !has(pos, count)) return std::nullopt;
            if (!growth_.charge(kHeldCost + count)) return pastBound();
            return dataValue(Data(p_ + pos, p_ + pos + count));
        }
        case 0x5: {
            if (!countOf(pos, low, count) || !has(pos, count)) return std::nullopt;
            const char* s = reinterpret_cast<const char*>(p_ + pos);
            const auto payload = textPayload(s, count);
            if (!payload) return fail(at_, kNotUtf8);
            if (!growth_.charge(kHeldCost + *payload)) return pastBound();
            return Value(std::string(s, count));
        }
        case 0x6: {
            // Counted as the UTF-8 it becomes, as the writer counts it; the copy made to find
            // out is at most half as large again as its bytes in the file.
            if (!countOf(pos, low, count) || count > limit_ / 2 || !has(pos, count * 2)) return std::nullopt;
            auto s = utf16(pos, count);
            if (!s) return fail(at_, kNotUtf8);
            if (!growth_.charge(kHeldCost + *textPayload(s->data(), s->size()))) return pastBound();
            return Value(std::move(*s));
        }
        case 0x8: {
            if (low > 7 || !has(pos, low + 1)) return std::nullopt;
            return Value(static_cast<std::int64_t>(be(p_ + pos, low + 1)));
        }
        case 0xA:
        case 0xC: {
            if (depth >= kMaxDepth) return fail(at_, kTooDeep);  // what the writer would refuse
            if (!countOf(pos, low, count) || !refs(pos, count)) return std::nullopt;
            if (!growth_.charge(kHeldCost)) return pastBound();
            Value out = Value::array();
            for (std::uint64_t i = 0; i < count; ++i) {
                const auto r = ref(pos + i * refSize_);
                if (!r) return at_ = here, std::nullopt;
                auto v = object(*r, depth + 1);
                if (!v) return std::nullopt;
                if (!v->is_discarded()) out.push_back(std::move(*v));
            }
            return out;
        }
        case 0xD: {
            if (depth >= kMaxDepth) return fail(at_, kTooDeep);
            if (!countOf(pos, low, count) || count > std::numeric_limits<std::uint64_t>::max() / 2 ||
                !refs(pos, 2 * count))
                return std::nullopt;
            if (!growth_.charge(kHeldCost)) return pastBound();
            Value out = Value::object();
            for (std::uint64_t i = 0; i < count; ++i) {
                const auto kr = ref(pos + i * refSize_), vr = ref(pos + (count + i) * refSize_);
                if (!kr || !vr) return at_ = here, std::nullopt;
                auto k = object(*kr, depth + 1);
                if (!k) return std::nullopt;
                if (!k->is_string()) return fail(at_, "a dictionary's key that is no text");
                auto v = object(*vr, depth + 1);
                if (!v) return std::nullopt;
                if (!v->is_discarded()) out[k->get<std::string>()] = std::move(*v);
            }
            return out;
        }
        default:
            return fail(at_, "an object of no kind a property list holds");
        }
    }

    const std::uint8_t* p_;
    std::size_t n_;
    std::uint64_t maxDecoded_;
    unsigned offSize_ = 0, refSize_ = 0;
    std::uint64_t count_ = 0, table_ = 0, limit_ = 0, budget_ = 0;
    std::uint64_t at_ = 0;  // the object being read
    Growth growth_;
    std::vector<bool> visiting_;
    std::string error_;
    bool pastBound_ = false;
    Dropped dropped_;
};

// The library's XML reader recurses once per open container; refuse documents nested deeper
// than any real one before handing them over. The scan reads the markup as the reader does:
// comments, CDATA sections, processing instructions and the DOCTYPE are passed over whole (a
// closing tag inside one closes nothing), quoted attribute values too. Where the reader would
// stop on an error, the depth seen so far is all it can build.
class NestingScan {
public:
    NestingScan(const Data& bytes) : p_(reinterpret_cast<const char*>(bytes.data())), n_(bytes.size()) {}

    bool within(int maxDepth) {
        int depth = 0;
        while (i_ < n_) {
            if (p_[i_] != '<') { ++i_; continue; }
            ++i_;
            if (at("?")) {
                if (!skipPast("?>", true)) return true;
            } else if (at("!--")) {
                i_ += 3;
                if (!skipPast("-->", false)) return true;
            } else if (at("![CDATA[")) {
                i_ += 8;
                if (!skipPast("]]>", false)) return true;
            } else if (at("!DOCTYPE")) {
                i_ += 8;
                if (!skipDoctype()) return true;
            } else if (at("!")) {
                return true;  // the reader refuses any other declaration
            } else {
                const std::size_t name = i_;
                while (i_ < n_ && !std::strchr(" \r\n\t<>", p_[i_])) ++i_;
                const std::string_view tag(p_ + name, i_ - name);
                if (!skipToTagEnd()) return true;
                const bool empty = p_[i_ - 1] == '/';
                ++i_;
                auto is = [&](std::string_view word) {
                    return tag == word || (empty && tag.size() == word.size() + 1 && tag.substr(0, word.size()) == word);
                };
                if (is("array") || is("dict")) {
                    if (!empty && ++depth > maxDepth) return false;
                } else if (tag == "/array" || tag == "/dict") {
                    if (depth > 0) --depth;
                }
            }
        }
        return true;
    }

private:
    bool at(std::string_view word) const {
        return i_ + word.size() <= n_ && std::memcmp(p_ + i_, word.data(), word.size()) == 0;
    }
    // Past a double-quoted run starting at i_; false at the end of the input.
    bool skipQuoted() {
        const void* q = std::memchr(p_ + i_ + 1, '"', n_ - i_ - 1);
        if (!q) return false;
        i_ = static_cast<std::size_t>(static_cast<const char*>(q) - p_) + 1;
        return true;
    }
    bool skipPast(std::string_view end, bool quotes) {
        while (i_ < n_) {
            if (at(end)) { i_ += end.size(); return true; }
            if (quotes && p_[i_] == '"') {
                if (!skipQuoted()) return false;
                continue;
            }
            ++i_;
        }
        return false;
    }
    // Leaves i_ on the '>' that ends the tag; false when '<' or the end comes first.
    bool skipToTagEnd() {
        while (i_ < n_ && p_[i_] != '>') {
            if (p_[i_] == '<') return false;
            if (p_[i_] == '"') {
                if (!skipQuoted()) return false;
                continue;
            }
            ++i_;
        }
        return i_ < n_;
    }
    bool skipDoctype() {
        while (i_ < n_) {
            if (p_[i_] == '>') { ++i_; return true; }
            if (p_[i_] == '[') return skipPast("]>", true);
            if (p_[i_] == '"') {
                if (!skipQuoted()) return false;
                continue;
            }
            ++i_;
        }
        return false;
    }

    const char* p_;
    std::size_t n_;
    std::size_t i_ = 0;
};

bool nestingWithin(const Data& bytes, int maxDepth) { return NestingScan(bytes).within(maxDepth); }

// Reads XML property lists straight into values, in one pass over the bytes. Going through the
// library's node tree first cost a node, a copy of each text and key and a tag copy per element,
// then a second walk to make the values: most of the time of a large store (a 3.8-MB history)
// went to allocating and freeing them. Everything the library reads of a well-formed list reads
// here to the same value (the fuzz target compares the two); forms it lets through that no
// writer makes (unknown entities, a lone '&', text after a number, data that is no base64,
// two keys in a row, a document nested in a document) are refused here. What it does of an
// odd but harmless document is kept: the first value is the list, a <key> outside a dictionary
// is a text, a key without a value is dropped, a later key of the same name wins.
class XmlReader {
public:
    XmlReader(const Data& bytes, std::uint64_t maxDecoded)
        : begin_(reinterpret_cast<const char*>(bytes.data())), p_(begin_), end_(p_ + bytes.size()),
          maxDecoded_(maxDecoded), growth_(maxDecoded) {}

    std::optional<Value> read() {
        auto root = readRoot();
        if (root && root->is_discarded()) {
            fail("its one value is " + dropped_.first);
            return std::nullopt;
        }
        if (!root) fail("not a property list's markup");
        return root;
    }

    const std::string& error() const { return error_; }
    bool wasPastBound() const { return pastBound_; }
    const Dropped& dropped() const { return dropped_; }

private:
    std::optional<Value> readRoot() {
        bool inPlist = false;
        std::optional<Value> root;
        for (;;) {
            if (!skipMarkup(!root && !inPlist)) return none("expected a tag, a comment or the end");
            if (p_ == end_) break;
            Tag tag;
            if (!readTag(tag)) return none("a tag that does not end");
            if (tag.name == "plist") {
                if (inPlist || root || tag.empty) return none("a <plist> out of place");
                inPlist = true;
                continue;
            }
            if (tag.name == "/plist") {
                if (!inPlist || !root) return none("a </plist> out of place");
                return root;
            }
            // After a list written <array/> only its end may come.
            if (root) return none("more after the list's value");
            root.emplace();
            if (!value(tag, 0, *root)) return std::nullopt;
            // The library takes the first whole value as the list and reads no further.
            if (!tag.empty || !(root->is_array() || root->is_object())) return root;
        }
        if (inPlist) return none(root ? "the end before </plist>" : "no value before the end");
        if (!root) return none("no value");
        return root;
    }

    // Where and why the reading stopped; the first (innermost) reason stays.
    bool fail(const std::string& what) {
        if (error_.empty()) error_ = "at byte " + std::to_string(p_ - begin_) + ", " + what;
        return false;
    }
    std::nullopt_t none(const std::string& what) {
        fail(what);
        return std::nullopt;
    }
    bool pastBound() {
        pastBound_ = true;
        return fail("past the " + std::to_string(maxDecoded_) + " bytes its values may cost");
    }

    struct Tag {
        std::string_view name;
        bool empty = false;
    };

    static bool space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
    bool at(std::string_view word) const {
        return static_cast<std::size_t>(end_ - p_) >= word.size() && std::memcmp(p_, word.data(), word.size()) == 0;
    }
    void skipSpace() {
        while (p_ < end_ && space(*p_)) ++p_;
    }
    // Past the next `word`; false when it never comes.
    bool skipPast(std::string_view word) {
        const char* found = std::search(p_, end_, word.begin(), word.end());
        if (found == end_) return false;
        p_ = found + word.size();
        return true;
    }
    // Past a quoted run at p_ (a '"' or '\''); false at the end of the input.
    bool skipQuoted() {
        const void* q = std::memchr(p_ + 1, *p_, static_cast<std::size_t>(end_ - p_ - 1));
        if (!q) return false;
        p_ = static_cast<const char*>(q) + 1;
        return true;
    }
    // Onto the next `word` outside double quotes; false when it never comes.
    bool skipOutsideQuotes(std::string_view word) {
        while (p_ < end_ && !at(word)) {
            if (*p_ != '"') ++p_;
            else if (!skipQuoted()) return false;
        }
        return p_ < end_;
    }
    // Past white space, comments and processing instructions (and, before the list, the
    // document type); stops on the next tag or the end. False on a declaration it cannot pass.
    bool skipMarkup(bool prologue) {
        for (;;) {
            skipSpace();
            if (p_ == end_) return true;
            if (*p_ != '<') return false;
            if (at("<?")) {
                ++p_;  // "<?>" is a whole instruction to the library
                if (!skipOutsideQuotes("?>")) return false;
                p_ += 2;
            } else if (at("<!--")) {
                p_ += 4;
                if (!skipPast("-->")) return false;
            } else if (prologue && at("<!DOCTYPE")) {
                p_ += 9;
                while (p_ < end_ && *p_ != '>' && *p_ != '[') {
                    if (*p_ != '"') ++p_;
                    else if (!skipQuoted()) return false;
                }
                if (p_ == end_) return false;
                if (*p_ == '>') {
                    ++p_;
                } else {
                    if (!skipOutsideQuotes("]>")) return false;
                    p_ += 2;
                }
            } else if (at("<!")) {
                return false;
            } else {
                return true;
            }
        }
    }
    // A tag at p_ ('<' there), attributes passed over; an empty element's name without its '/'.
    bool readTag(Tag& tag) {
        const char* name = ++p_;
        while (p_ < end_ && !space(*p_) && *p_ != '<' && *p_ != '>') ++p_;
        if (p_ == end_) return false;
        const char* nameEnd = p_;
        while (p_ < end_ && *p_ != '>') {
            if (*p_ == '<') return false;
            if (*p_ == '"') {
                if (!skipQuoted()) return false;
            } else {
                ++p_;
            }
        }
        if (p_ == end_) return false;
        tag.empty = p_[-1] == '/';
        if (tag.empty && nameEnd == p_) --nameEnd;
        tag.name = std::string_view(name, static_cast<std::size_t>(nameEnd - name));
        ++p_;
        return true;
    }
    // The next element inside a container, past comments and white space.
    bool nextTag(Tag& tag) { return skipMarkup(false) && p_ < end_ && readTag(tag); }

    // Past "</name>" at p_ (white space allowed before the '>').
    bool endTag(std::string_view name) {
        p_ += 2;
        if (!at(name)) return false;
        p_ += name.size();
        skipSpace();
        if (p_ == end_ || *p_ != '>') return false;
        ++p_;
        return true;
    }

    // Text up to the element's end tag: entities decoded, CDATA sections as they are, comments
    // left out. No NUL: no writer puts one in a text, and the library cuts texts there.
    bool text(std::string_view name, std::string& out) {
        for (;;) {
            const char* lt = static_cast<const char*>(std::memchr(p_, '<', static_cast<std::size_t>(end_ - p_)));
            if (!lt) return false;
            if (!decode(p_, lt, out)) return false;
            p_ = lt;
            if (at("</")) return endTag(name);
            if (at("<!--")) {
                p_ += 4;
                if (!skipPast("-->")) return false;
            } else if (at("<![CDATA[")) {
                p_ += 9;
                const char* start = p_;
                if (!skipPast("]]>")) return false;
                const char* stop = p_ - 3;
                if (std::memchr(start, 0, static_cast<std::size_t>(stop - start))) return false;
                out.append(start, stop);
            } else {
                return false;
            }
        }
    }
    static bool decode(const char* from, const char* to, std::string& out) {
        while (from < to) {
            const char* amp = static_cast<const char*>(std::memchr(from, '&', static_cast<std::size_t>(to - from)));
            const char* run = amp ? amp : to;
            if (std::memchr(from, 0, static_cast<std::size_t>(run - from))) return false;
            out.append(from, run);
            if (!amp) return true;
            const char* semi = static_cast<const char*>(std::memchr(amp, ';', static_cast<std::size_t>(to - amp)));
            if (!semi) return false;
            const std::string_view name(amp + 1, static_cast<std::size_t>(semi - amp - 1));
            if (name == "amp") out += '&';
            else if (name == "lt") out += '<';
            else if (name == "gt") out += '>';
            else if (name == "quot") out += '"';
            else if (name == "apos") out += '\'';
            else if (!reference(name, out)) return false;
            from = semi + 1;
        }
        return true;
    }
    // "&#65;" or "&#x41;", as the library bounds them (at most 8 characters between '&' and ';').
    static bool reference(std::string_view name, std::string& out) {
        if (name.size() < 2 || name.size() > 8 || name[0] != '#') return false;
        const bool hex = name[1] == 'x' || name[1] == 'X';
        const std::string_view digits = name.substr(hex ? 2 : 1);
        if (digits.empty()) return false;
        std::uint32_t cp = 0;
        for (char c : digits) {
            int d;
            if (c >= '0' && c <= '9') d = c - '0';
            else if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
            else if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
            else return false;
            cp = cp * (hex ? 16 : 10) + static_cast<std::uint32_t>(d);
            if (cp > 0x10FFFF) return false;
        }
        if (cp == 0 || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        appendUtf8(cp, out);
        return true;
    }
    // The content of a number, date or data element as written: no markup inside, white space
    // around it left out.
    bool plainText(std::string_view name, std::string_view& out, std::size_t& written) {
        skipSpace();
        const char* start = p_;
        const char* lt = static_cast<const char*>(std::memchr(p_, '<', static_cast<std::size_t>(end_ - p_)));
        if (!lt) return false;
        written = static_cast<std::size_t>(lt - start);
        const char* stop = lt;
        while (stop > start && space(stop[-1])) --stop;
        out = std::string_view(start, static_cast<std::size_t>(stop - start));
        if (std::memchr(start, 0, written)) return false;
        p_ = lt;
        return at("</") && endTag(name);
    }
    static bool integer(std::string_view s, Value& out) {
        if (s.empty()) {
            out = Value(std::int64_t{0});
            return true;
        }
        const bool negative = s[0] == '-';
        if (s[0] == '-' || s[0] == '+') s.remove_prefix(1);
        // Read as the library reads it (base 0: "0x" hex, a leading 0 octal), all of it.
        if (s.empty() || s.size() > 64 || s[0] < '0' || s[0] > '9') return false;
        char buf[72];
        std::memcpy(buf, s.data(), s.size());
        buf[s.size()] = '\0';
        char* stop = nullptr;
        std::uint64_t u = std::strtoull(buf, &stop, 0);
        if (stop != buf + s.size()) return false;
        if (negative) u = 0 - u;
        out = Value(static_cast<std::int64_t>(u));
        return true;
    }
    static bool real(std::string_view s, Value& out) {
        if (s.empty()) {
            out = Value(0.0);
            return true;
        }
        if (s.size() > 64 || space(s[0])) return false;
        char buf[72];
        std::memcpy(buf, s.data(), s.size());
        buf[s.size()] = '\0';
        char* stop = nullptr;
        const double d = std::strtod(buf, &stop);
        if (stop != buf + s.size()) return false;
        out = Value(d);
        return true;
    }
    // "2024-05-01T08:00:00Z", of the years 1 to 9999: in four digits as most writers put them,
    // or fewer as the library writes the years before 1000. The library reads from 11 to 31
    // characters (white space after it included) as a date.
    static bool date(std::string_view s, std::size_t written, Value& out) {
        const std::size_t year = s.find('-');
        if (year < 1 || year > 4 || s.size() != year + 16 || written >= 32) return false;
        static constexpr char kForm[] = "-dd-ddTdd:dd:ddZ";
        for (std::size_t i = 0; i < s.size(); ++i) {
            const char form = i < year ? 'd' : kForm[i - year];
            if (form == 'd' ? (s[i] < '0' || s[i] > '9') : s[i] != form) return false;
        }
        auto num = [&](std::size_t at, std::size_t len) {
            int n = 0;
            for (std::size_t i = 0; i < len; ++i) n = n * 10 + (s[at + i] - '0');
            return n;
        };
        std::tm tm{};
        tm.tm_year = num(0, year) - 1900;
        tm.tm_mon = num(year + 1, 2) - 1;
        tm.tm_mday = num(year + 4, 2);
        tm.tm_hour = num(year + 7, 2);
        tm.tm_min = num(year + 10, 2);
        tm.tm_sec = num(year + 13, 2);
        if (tm.tm_mon < 0 || tm.tm_mon > 11 || tm.tm_mday < 1 || tm.tm_mday > 31 || tm.tm_hour > 23 || tm.tm_min > 59 || tm.tm_sec > 59)
            return false;
        const double since1970 = static_cast<double>(timegm(&tm));
        if (!dateKept(since1970)) return false;
        out = Value{{"$date", since1970}};
        return true;
    }
    // Base64 in runs parted by white space, each run whole groups of four, '=' only at its end.
    bool data(std::string_view s, Value& out) {
        static constexpr auto kTable = [] {
            std::array<std::int8_t, 256> t{};
            t.fill(-1);
            const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
            for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(alphabet[i])] = static_cast<std::int8_t>(i);
            return t;
        }();
        Data bytes;
        bytes.reserve(s.size() / 4 * 3);
        std::size_t i = 0;
        while (i < s.size()) {
            while (i < s.size() && space(s[i])) ++i;
            std::size_t j = i;
            while (j < s.size() && !space(s[j])) ++j;
            const std::string_view run = s.substr(i, j - i);
            if (run.size() % 4 != 0) return false;
            for (std::size_t g = 0; g < run.size(); g += 4) {
                int w[4];
                int pad = 0;
                for (int k = 0; k < 4; ++k) {
                    const char c = run[g + static_cast<std::size_t>(k)];
                    if (c == '=') {
                        // "xx==" or "xxx=", in the last group of the run only.
                        if (k < 2 || g + 4 != run.size() || (k == 2 && run[g + 3] != '=')) return false;
                        w[k] = 0;
                        ++pad;
                    } else {
                        if (pad) return false;
                        w[k] = kTable[static_cast<unsigned char>(c)];
                        if (w[k] < 0) return false;
                    }
                }
                bytes.push_back(static_cast<std::uint8_t>((w[0] << 2) | (w[1] >> 4)));
                if (pad < 2) bytes.push_back(static_cast<std::uint8_t>(((w[1] & 15) << 4) | (w[2] >> 2)));
                if (pad < 1) bytes.push_back(static_cast<std::uint8_t>(((w[2] & 3) << 6) | w[3]));
            }
            i = j;
        }
        if (!growth_.charge(kHeldCost + bytes.size())) return pastBound();
        out = dataValue(std::move(bytes));
        return true;
    }

    // The element whose start tag was just read, into out.
    bool value(const Tag& tag, int depth, Value& out) {
        if (depth > kMaxDepth) return fail(kTooDeep);
        if (!growth_.charge(kValueCost)) return pastBound();
        const std::string_view name = tag.name;
        if (name == "dict") return dict(tag.empty, depth, out);
        if (name == "array") return array(tag.empty, depth, out);
        if (name == "string" || name == "key") {
            std::string s;
            if (!tag.empty && !text(name, s)) return fail("a text that does not end, or holds markup or an entity it may not");
            const auto payload = textPayload(s.data(), s.size());
            if (!payload) return fail(kNotUtf8);
            if (!growth_.charge(kHeldCost + *payload)) return pastBound();
            out = Value(std::move(s));
            return true;
        }
        if (name == "true" || name == "false") {
            if (!tag.empty) {
                std::string_view content;
                std::size_t written = 0;
                if (!plainText(name, content, written) || !content.empty())
                    return fail("a <" + std::string(name) + "> with something in it");
            }
            out = Value(name == "true");
            return true;
        }
        const bool known = name == "integer" || name == "real" || name == "data" || name == "date";
        if (!known) return fail("an element no property list holds: <" + printable(name) + ">");
        std::string_view content;
        std::size_t written = 0;
        if (!tag.empty && !plainText(name, content, written))
            return fail("a <" + std::string(name) + "> that does not end, or holds markup");
        if (name == "integer") return integer(content, out) || fail("an <integer> that is no number");
        if (name == "real") return real(content, out) || fail("a <real> that is no number");
        if (name == "data") return data(content, out) || fail("a <data> that is no base64");
        if (tag.empty) return fail("an empty <date/>");
        // A date no year from 1 to 9999 holds is left out alone: the rest of the list reads.
        if (!date(content, written, out)) {
            dropped_.add("the date \"" + printable(content) + "\"");
            out = droppedValue();
            return true;
        }
        return growth_.charge(kDateRest) || pastBound();
    }
    bool array(bool empty, int depth, Value& out) {
        if (depth >= kMaxDepth) return fail(kTooDeep);  // what the writer would refuse
        if (!growth_.charge(kHeldCost)) return pastBound();
        out = Value::array();
        if (empty) return true;
        auto& items = out.get_ref<Value::array_t&>();
        for (;;) {
            Tag tag;
            if (!nextTag(tag)) return fail("expected a value or </array>");
            if (tag.name == "/array") return true;
            if (tag.name.starts_with('/')) return fail("expected </array>");
            items.emplace_back();
            if (!value(tag, depth + 1, items.back())) return false;
            if (items.back().is_discarded()) items.pop_back();
        }
    }
    bool dict(bool empty, int depth, Value& out) {
        if (depth >= kMaxDepth) return fail(kTooDeep);
        if (!growth_.charge(kHeldCost)) return pastBound();
        out = Value::object();
        if (empty) return true;
        auto& entries = out.get_ref<Value::object_t&>();
        std::optional<std::string> key;
        for (;;) {
            Tag tag;
            if (!nextTag(tag)) return fail("expected a <key> or </dict>");
            if (tag.name == "/dict") return true;  // a key left without a value is dropped
            if (tag.name.starts_with('/')) return fail("expected </dict>");
            if (tag.name == "key") {
                if (key) return fail("two keys in a row");
                key.emplace();
                if (!tag.empty && !text("key", *key)) return fail("a <key> that does not end, or holds markup or an entity it may not");
                const auto payload = textPayload(key->data(), key->size());
                if (!payload) return fail(kNotUtf8);
                if (!growth_.charge(kValueCost + kHeldCost + *payload)) return pastBound();
                continue;
            }
            if (!key) return fail("a value without its <key>");
            auto [it, added] = entries.try_emplace(std::move(*key));
            key.reset();
            if (!added) it->second = Value();
            if (!value(tag, depth + 1, it->second)) return false;
            if (it->second.is_discarded()) entries.erase(it);
        }
    }

    const char* begin_;
    const char* p_;
    const char* end_;
    std::uint64_t maxDecoded_;
    Growth growth_;
    std::string error_;
    bool pastBound_ = false;
    Dropped dropped_;
};

}  // namespace

namespace {

template <class Reader>
std::optional<Value> readWith(Reader reader, ReadReport& report) {
    auto v = reader.read();
    report.error = reader.error();
    report.pastBound = reader.wasPastBound();
    reader.dropped().into(report);
    return v;
}

std::optional<Value> parseBounded(const Data& bytes, std::uint64_t maxDecoded, bool xmlOnly, ReadReport& report) {
    if (bytes.empty()) {
        report.error = "it is empty";
        return std::nullopt;
    }
    if (bytes.size() > std::numeric_limits<std::uint32_t>::max()) {
        report.error = "it is larger than any property list is read";
        return std::nullopt;
    }
    static constexpr char kMagic[] = "bplist00";
    if (bytes.size() >= 8 && std::memcmp(bytes.data(), kMagic, 8) == 0) {
        if (xmlOnly) {
            report.error = "it is a binary property list where only XML is read";
            return std::nullopt;
        }
        return readWith(BinaryReader(bytes, maxDecoded), report);
    }
    return readWith(XmlReader(bytes, maxDecoded), report);
}

std::optional<Value> parseXmlByLibraryBounded(const Data& bytes, std::uint64_t maxDecoded, ReadReport& report) {
    if (bytes.empty() || bytes.size() > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    if (!nestingWithin(bytes, kMaxDepth)) return std::nullopt;
    plist_t raw = nullptr;
    plist_from_xml(reinterpret_cast<const char*>(bytes.data()), static_cast<std::uint32_t>(bytes.size()), &raw);
    Node root(raw);
    if (!root) return std::nullopt;
    Growth growth(maxDecoded);
    Dropped dropped;
    auto v = fromNode(root.get(), 0, growth, dropped);
    dropped.into(report);
    if (v && v->is_discarded()) return std::nullopt;
    return v;
}

template <class Read>
std::optional<Value> unlessOutOfMemory(Read read) {
    // Bounded as the reading is, memory may still run out: that reads as a damaged list too.
    try {
        return read();
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    } catch (const std::length_error&) {
        return std::nullopt;
    }
}

}  // namespace

std::uint64_t costOf(const Value& v) { return costOfValue(v); }

std::optional<std::uint64_t> textCost(std::string_view utf8) {
    const auto payload = textPayload(utf8.data(), utf8.size());
    if (!payload) return std::nullopt;
    return kValueCost + kHeldCost + *payload;
}

std::optional<double> writtenDateSince2001(const Value& v) {
    const auto date = writtenDate(v);
    if (!date) return std::nullopt;
    // As libplist's list holds it: whole microseconds within the years its call takes.
    const auto held = libraryDate(*date);
    return held ? static_cast<double>(held->first) + static_cast<double>(held->second) / 1000000 : *date;
}

std::string describeDropped(const ReadReport& report) {
    if (report.dropped == 0) return {};
    return "left out " + (report.dropped == 1 ? std::string("a value") : std::to_string(report.dropped) + " values") +
           " it cannot hold (" + (report.dropped == 1 ? "" : "the first: ") + report.firstDropped + ")";
}

std::string notParsed(const ReadReport& report) { return "does not parse as a property list (" + report.error + ")"; }

void sayDropped(std::string_view what, const std::string& path, const ReadReport& report) {
    if (report.dropped == 0) return;
    std::fprintf(stderr, "plat: warning: %.*s %s %s; the rest is read\n", static_cast<int>(what.size()), what.data(),
                 path.c_str(), describeDropped(report).c_str());
}

std::optional<Value> parse(const Data& bytes, std::uint64_t maxDecoded, bool xmlOnly, ReadReport* report) {
    ReadReport own;
    ReadReport& r = report ? *report : own;
    r = ReadReport{};
    auto v = unlessOutOfMemory([&] { return parseBounded(bytes, maxDecoded, xmlOnly, r); });
    if (!v && r.error.empty()) r.error = "it takes more memory to read than there is";
    if (v && !report && r.dropped)
        std::fprintf(stderr, "plat: warning: a property list %s; the rest is read\n", describeDropped(r).c_str());
    return v;
}

std::optional<Value> parseXmlByLibrary(const Data& bytes, std::uint64_t maxDecoded, ReadReport* report) {
    ReadReport own;
    ReadReport& r = report ? *report : own;
    r = ReadReport{};
    return unlessOutOfMemory([&] { return parseXmlByLibraryBounded(bytes, maxDecoded, r); });
}

std::optional<Value> parseBinaryByLibrary(const Data& bytes, std::uint64_t maxDecoded) {
    return unlessOutOfMemory([&]() -> std::optional<Value> {
        if (bytes.empty() || bytes.size() > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
        plist_t raw = nullptr;
        plist_from_bin(reinterpret_cast<const char*>(bytes.data()), static_cast<std::uint32_t>(bytes.size()), &raw);
        Node root(raw);
        if (!root) return std::nullopt;
        Growth growth(maxDecoded);
        Dropped dropped;
        auto v = fromNode(root.get(), 0, growth, dropped);
        if (v && v->is_discarded()) return std::nullopt;
        return v;
    });
}

bool isWritable(const Value& v, int enclosing) {
    return enclosing >= 0 && enclosing <= kMaxDepth && writableAt(v, enclosing);
}

Data serialize(const Value& v, Format fmt) {
    if (!isWritable(v)) return {};
    Node root(toNode(v));
    if (!root) return {};
    char* buf = nullptr;
    std::uint32_t len = 0;
    Data out;
    if (fmt == Format::Binary) {
        plist_to_bin(root.get(), &buf, &len);
        if (buf) out.assign(buf, buf + len);
        plist_to_bin_free(buf);
    } else {
        plist_to_xml(root.get(), &buf, &len);
        if (buf) out.assign(buf, buf + len);
        plist_to_xml_free(buf);
    }
    return out;
}

std::optional<Value> readFile(const std::string& path) {
    auto bytes = file::read(path);
    if (!bytes) return std::nullopt;
    return parse(*bytes);
}

std::optional<Value> readStore(const std::string& path, const Bounds& bounds, std::string* why) {
    auto bytes = file::readStore(path, bounds.fileBytes, why);
    if (!bytes) return std::nullopt;
    return parse(*bytes, bounds.decodedBytes);
}

bool writeFile(const std::string& path, const Value& v, Format fmt) {
    Data bytes = serialize(v, fmt);
    return !bytes.empty() && file::writeAtomic(path, bytes);
}

std::string describeSizes(std::uint64_t size, std::uint64_t bound) {
    const auto megabytes = [](std::uint64_t bytes) {
        char text[32];
        std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
        return std::string(text);
    };
    // Two sizes that print alike in megabytes are told in bytes.
    if (megabytes(size) != megabytes(bound)) return megabytes(size) + ", more than the " + megabytes(bound);
    return std::to_string(size) + " bytes, more than the " + std::to_string(bound) + " bytes";
}

Data serializeWithin(const Value& v, Format fmt, const Bounds& bounds) {
    if (!isWritable(v)) {
        file::refuseWrite("nested too deep or not UTF-8, it would not read back");
        return {};
    }
    // Counted before anything is built: a list past the bound may be far larger still.
    if (const std::uint64_t decoded = costOf(v); decoded > bounds.decodedBytes) {
        file::refuseWrite("it holds " + describeSizes(decoded, bounds.decodedBytes) +
                          " it may hold to read back");
        return {};
    }
    Data bytes = serialize(v, fmt);
    if (bytes.size() > bounds.fileBytes) {
        file::refuseWrite("its file would take " + describeSizes(bytes.size(), bounds.fileBytes) + " it is read up to");
        return {};
    }
    if (bytes.empty()) file::refuseWrite("it has no property-list form");
    return bytes;
}

bool writeFile(const std::string& path, const Value& v, Format fmt, const Bounds& bounds) {
    const Data bytes = serializeWithin(v, fmt, bounds);
    return !bytes.empty() && file::writeAtomic(path, bytes);
}

}  // namespace plat::plist
