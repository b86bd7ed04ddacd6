#include "platform/foundation/UserDefaultsJournal.h"

#include <zlib.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/foundation/File.h"
#include "platform/foundation/PropertyList.h"

namespace plat::journal {

namespace {

// A record as earlier clients wrote it: this mark, the payload's length and its CRC-32
// (little-endian), then the payload: a binary property list {"set": {key: value, ...},
// "removed": [key, ...]}. Read still; no longer written.
constexpr char kMark[4] = {'U', 'D', 'J', '1'};
constexpr std::size_t kHeader = 12;
// An identity record: framed alike under its own mark; its payload the followed file's byte
// count (8 bytes) and CRC-32 (4), little-endian.
constexpr char kFollowsMark[4] = {'U', 'D', 'J', 'F'};
constexpr std::size_t kFollowsPayload = 12;
// A record of entries: framed alike under its own mark; its payload one entry per changed key,
// in the store's own form (entryOf()). Records of either form may follow one another.
constexpr char kEntriesMark[4] = {'U', 'D', 'J', '2'};

bool isRecordMark(const std::uint8_t* at) { return std::memcmp(at, kMark, 4) == 0 || std::memcmp(at, kEntriesMark, 4) == 0; }

// An entry: the key (varint length, UTF-8 bytes), then kRemoved or its value. A value: its tag,
// then a number (integers as varints, signed ones zigzagged; reals as 8 bytes little-endian),
// a text or data (varint length, bytes), an array's items closed by kEnd, or a dictionary's
// entries (varint key length plus one, key bytes, value) closed by a zero length.
enum Tag : std::uint8_t { kEnd, kFalse, kTrue, kInt, kUint, kReal, kText, kData, kArray, kDict, kRemoved };

constexpr std::uint64_t kCost = plist::kValueCost;
constexpr std::uint64_t kHeld = plist::kHeldCost;

// A text's cost as plist::textCost() counts it, from its UTF-16 units.
std::uint64_t textCostOf(std::size_t bytes, std::uint64_t units, bool ascii) {
    return kCost + kHeld + (ascii ? bytes : std::max<std::uint64_t>(bytes, 2 * units));
}

// The UTF-16 units of UTF-8 text, and whether it is all ASCII; nullopt when it is not UTF-8.
// Byte by byte: short texts, and processors without the wide check below.
std::optional<std::uint64_t> utf16UnitsByByte(const std::uint8_t* p, std::size_t n, bool& ascii) {
    std::size_t i = 0;
    std::uint64_t units = 0;
    ascii = true;
    while (i < n) {
        const std::uint8_t c = p[i];
        if (c < 0x80) {
            // Eight bytes at a time while they are ASCII, wherever a run of it starts.
            std::size_t from = i;
            for (std::uint64_t word; i + 8 <= n; i += 8) {
                std::memcpy(&word, p + i, 8);
                if (word & 0x8080808080808080ull) break;
            }
            while (i < n && p[i] < 0x80) ++i;
            units += i - from;
            continue;
        }
        ascii = false;
        // Most of what is not ASCII here is CJK: three bytes whose lead byte allows any
        // continuation (E0 and ED narrow the second byte, and take the full check below).
        if ((c & 0xF0) == 0xE0 && c != 0xE0 && c != 0xED && n - i >= 3 && (p[i + 1] & 0xC0) == 0x80 &&
            (p[i + 2] & 0xC0) == 0x80) {
            // And the rest of a run of them.
            do {
                i += 3, ++units;
            } while (n - i >= 3 && (p[i] & 0xF0) == 0xE0 && p[i] != 0xE0 && p[i] != 0xED && (p[i + 1] & 0xC0) == 0x80 &&
                     (p[i + 2] & 0xC0) == 0x80);
            continue;
        }
        std::size_t len;
        std::uint32_t cp;
        if ((c & 0xE0) == 0xC0) len = 2, cp = c & 0x1F;
        else if ((c & 0xF0) == 0xE0) len = 3, cp = c & 0x0F;
        else if ((c & 0xF8) == 0xF0) len = 4, cp = c & 0x07;
        else return std::nullopt;
        if (len > n - i) return std::nullopt;
        for (std::size_t k = 1; k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) return std::nullopt;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        static constexpr std::uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < kLeast[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
        units += len == 4 ? 2 : 1;
        i += len;
    }
    return units;
}

#if defined(__x86_64__)
// The same, 16 bytes at a time: a long list's texts are mostly CJK, where the check byte by byte
// mispredicts at every change of script. Each byte's fault, if any, is named by three tables
// indexed by nibbles (the byte before's high and low nibble, its own high nibble) and their AND;
// a third or fourth byte of a sequence is checked against where its lead stands. A text's tail
// is checked in a block padded with zeros, which end any sequence left open.
namespace wide {
constexpr std::uint8_t kTooShort = 1 << 0;   // a lead not followed by a continuation
constexpr std::uint8_t kTooLong = 1 << 1;    // a continuation after ASCII
constexpr std::uint8_t kOverlong3 = 1 << 2;  // E0 80..9F
constexpr std::uint8_t kTooLarge = 1 << 3;   // F4 90..BF, F5..FF
constexpr std::uint8_t kSurrogate = 1 << 4;  // ED A0..BF
constexpr std::uint8_t kOverlong2 = 1 << 5;  // C0, C1
constexpr std::uint8_t kTooLarge1000 = 1 << 6;  // F5..FF 80..8F
constexpr std::uint8_t kOverlong4 = 1 << 6;  // F0 80..8F
constexpr std::uint8_t kTwoConts = 1 << 7;   // a continuation after a continuation
constexpr std::uint8_t kCarry = kTooShort | kTooLong | kTwoConts;

__attribute__((target("ssse3"))) inline __m128i table(__m128i nibbles, std::uint8_t a, std::uint8_t b, std::uint8_t c,
                                                     std::uint8_t d, std::uint8_t e, std::uint8_t f, std::uint8_t g,
                                                     std::uint8_t h, std::uint8_t i, std::uint8_t j, std::uint8_t k,
                                                     std::uint8_t l, std::uint8_t m, std::uint8_t n, std::uint8_t o,
                                                     std::uint8_t q) {
    const auto c8 = [](std::uint8_t v) { return static_cast<char>(v); };
    return _mm_shuffle_epi8(_mm_setr_epi8(c8(a), c8(b), c8(c), c8(d), c8(e), c8(f), c8(g), c8(h), c8(i), c8(j), c8(k),
                                          c8(l), c8(m), c8(n), c8(o), c8(q)),
                            nibbles);
}

struct State {
    __m128i previous = _mm_setzero_si128();
    __m128i error = _mm_setzero_si128();
    __m128i high = _mm_setzero_si128();  // any byte past ASCII
    std::uint64_t units = 0;
};

// One block of 16 bytes, of which the first `real` count as units.
__attribute__((target("ssse3,popcnt"))) inline void block(State& st, __m128i in, unsigned real) {
    const __m128i low4 = _mm_set1_epi8(0x0F);
    const __m128i prev1 = _mm_alignr_epi8(in, st.previous, 15);
    const __m128i prev1High = _mm_and_si128(_mm_srli_epi16(prev1, 4), low4);
    const __m128i prev1Low = _mm_and_si128(prev1, low4);
    const __m128i inHigh = _mm_and_si128(_mm_srli_epi16(in, 4), low4);
    const __m128i byte1High =
        table(prev1High, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTwoConts,
              kTwoConts, kTwoConts, kTwoConts, kTooShort | kOverlong2, kTooShort, kTooShort | kOverlong3 | kSurrogate,
              kTooShort | kTooLarge | kTooLarge1000 | kOverlong4);
    constexpr std::uint8_t kLarge = kCarry | kTooLarge | kTooLarge1000;
    const __m128i byte1Low = table(prev1Low, kCarry | kOverlong3 | kOverlong2 | kOverlong4, kCarry | kOverlong2, kCarry,
                                   kCarry, kCarry | kTooLarge, kLarge, kLarge, kLarge, kLarge, kLarge, kLarge, kLarge,
                                   kLarge, kLarge | kSurrogate, kLarge, kLarge);
    constexpr std::uint8_t kCont8 = kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge1000 | kOverlong4;
    constexpr std::uint8_t kCont9 = kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge;
    constexpr std::uint8_t kContAB = kTooLong | kOverlong2 | kTwoConts | kSurrogate | kTooLarge;
    const __m128i byte2High = table(inHigh, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort,
                                    kTooShort, kCont8, kCont9, kContAB, kContAB, kTooShort, kTooShort, kTooShort, kTooShort);
    const __m128i special = _mm_and_si128(_mm_and_si128(byte1High, byte1Low), byte2High);
    // A third byte (two after a lead of three or four) and a fourth must be continuations, which
    // the pair check above marks as two in a row.
    const __m128i prev2 = _mm_alignr_epi8(in, st.previous, 14);
    const __m128i prev3 = _mm_alignr_epi8(in, st.previous, 13);
    const __m128i third = _mm_subs_epu8(prev2, _mm_set1_epi8(static_cast<char>(0xE0 - 0x80)));
    const __m128i fourth = _mm_subs_epu8(prev3, _mm_set1_epi8(static_cast<char>(0xF0 - 0x80)));
    const __m128i must = _mm_and_si128(_mm_or_si128(third, fourth), _mm_set1_epi8(static_cast<char>(0x80)));
    st.error = _mm_or_si128(st.error, _mm_xor_si128(must, special));
    st.high = _mm_or_si128(st.high, in);
    st.previous = in;
    // A unit for each byte that is not a continuation, two for a lead of four.
    const unsigned realMask = real >= 16 ? 0xFFFFu : (1u << real) - 1;
    const auto conts = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpgt_epi8(_mm_set1_epi8(-64), in)));
    const auto signs = static_cast<unsigned>(_mm_movemask_epi8(in));
    const auto fours = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpgt_epi8(in, _mm_set1_epi8(-17)))) & signs;
    st.units += static_cast<unsigned>(__builtin_popcount(~conts & realMask)) + static_cast<unsigned>(__builtin_popcount(fours));
}

// n >= 16.
__attribute__((target("ssse3,popcnt"))) std::optional<std::uint64_t> utf16Units(const std::uint8_t* p, std::size_t n,
                                                                              bool& ascii) {
    State st;
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16) block(st, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)), 16);
    if (i < n) {
        // The last 16 bytes (n >= 16), moved down so that the tail's bytes come first, zeros after.
        const auto drop = static_cast<char>(16 - (n - i));
        const __m128i iota = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
        const __m128i from = _mm_add_epi8(iota, _mm_set1_epi8(drop));
        const __m128i order = _mm_or_si128(from, _mm_cmpgt_epi8(from, _mm_set1_epi8(15)));
        const __m128i last = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + n - 16));
        block(st, _mm_shuffle_epi8(last, order), static_cast<unsigned>(n - i));
    } else {
        // Whole blocks: a sequence still open at the end is cut short.
        const __m128i open = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, static_cast<char>(0xF0 - 1),
                                           static_cast<char>(0xE0 - 1), static_cast<char>(0xC0 - 1));
        st.error = _mm_or_si128(st.error, _mm_subs_epu8(st.previous, open));
    }
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(st.error, _mm_setzero_si128())) != 0xFFFF) return std::nullopt;
    ascii = _mm_movemask_epi8(st.high) == 0;
    return st.units;
}
}  // namespace wide
#endif

#if defined(__x86_64__)
// Set before main; a text checked before that (in another file's start) takes the bytewise check.
const bool kHasWide = (__builtin_cpu_init(), __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("popcnt"));
#endif

std::optional<std::uint64_t> utf16UnitsOfLong(const std::uint8_t* p, std::size_t n, bool& ascii) {
#if defined(__x86_64__)
    if (kHasWide && n >= 16) return wide::utf16Units(p, n, ascii);
#endif
    return utf16UnitsByByte(p, n, ascii);
}

// Keys and most texts of a saved list are a few bytes of ASCII: those are told in two loads.
[[gnu::always_inline]] inline std::optional<std::uint64_t> utf16Units(const std::uint8_t* p, std::size_t n, bool& ascii) {
    if (n <= 16) {
        std::uint64_t a = 0, b = 0;
        if (n >= 8) {
            std::memcpy(&a, p, 8);
            std::memcpy(&b, p + n - 8, 8);
        } else if (n >= 4) {
            std::uint32_t x, y;
            std::memcpy(&x, p, 4);
            std::memcpy(&y, p + n - 4, 4);
            a = x, b = y;
        } else if (n > 0) {
            a = p[0] | p[n / 2] | p[n - 1];
        }
        if (((a | b) & 0x8080808080808080ull) == 0) {
            ascii = true;
            return n;
        }
    }
    return utf16UnitsOfLong(p, n, ascii);
}

}  // namespace

// Named, not anonymous: the encoder holds one.
namespace detail {

// One walk over a value. Measuring (no place to write), it checks that the file can hold the
// value and counts what it costs (as plist::costOf() counts, which the store and the
// journal's reader count), and what its entry takes; writing, it puts the entry into exactly
// that room, checked already.
class EntryWriter {
public:
    EntryWriter() = default;
    EntryWriter(std::uint8_t* out, std::uint8_t* end) : out_(out), end_(end), measure_(false) {}
    // Measuring and writing in the same walk, the entry made in `made` (finish() ends it).
    explicit EntryWriter(EntryBytes* made) : made_(made) {
        made->size = 0;
        // The room it already has (a hint, or the buffer of the last entry) is used as it is.
        if (made->capacity == 0) made->reserve(64);
        out_ = made->bytes.get();
        end_ = out_ + made->capacity;
    }
    void finish() {
        if (made_) made_->size = static_cast<std::size_t>(out_ - made_->bytes.get());
    }
    std::uint64_t cost = 0;
    std::uint64_t size = 0;
    // Written past its room: the value is not the one measured.
    bool overflow = false;

    // A text's bytes, counted as a text costs; false: not UTF-8.
    [[gnu::always_inline]] bool text(std::string_view s) {
        if (measure_) {
            bool ascii = true;
            const auto units = utf16Units(reinterpret_cast<const std::uint8_t*>(s.data()), s.size(), ascii);
            if (!units) return false;
            cost += textCostOf(s.size(), *units, ascii);
        }
        bytes(s.data(), s.size());
        return true;
    }
    [[gnu::always_inline]] void varint(std::uint64_t v) {
        if (v < 0x80) return byte(static_cast<std::uint8_t>(v));
        longVarint(v);
    }
    [[gnu::noinline]] void longVarint(std::uint64_t v) {
        std::uint8_t b[10];
        std::size_t n = 0;
        while (v >= 0x80) {
            b[n++] = static_cast<std::uint8_t>(v | 0x80);
            v >>= 7;
        }
        b[n++] = static_cast<std::uint8_t>(v);
        bytes(b, n);
    }
    void tag(Tag t) { byte(t); }

    // A value's parts, each counted as plist::costOf() counts it; an encoder (Encoder) writes
    // them one by one, value() a whole Value.
    void boolean(bool b) {
        cost += kCost;
        tag(b ? kTrue : kFalse);
    }
    void integer(std::int64_t n) {
        cost += kCost;
        tag(kInt);
        varint((static_cast<std::uint64_t>(n) << 1) ^ static_cast<std::uint64_t>(n >> 63));
    }
    void unsignedInteger(std::uint64_t n) {
        cost += kCost;
        tag(kUint);
        varint(n);
    }
    void real(double d) {
        cost += kCost;
        std::uint64_t bits;
        std::memcpy(&bits, &d, 8);
        std::uint8_t le[8];
        for (int i = 0; i < 8; ++i) le[i] = static_cast<std::uint8_t>(bits >> (8 * i));
        tag(kReal);
        bytes(le, 8);
    }
    bool textValue(std::string_view s) {
        tag(kText);
        varint(s.size());
        return text(s);
    }
    void data(const std::uint8_t* p, std::size_t n) {
        tag(kData);
        varint(n);
        bytes(p, n);
        cost += kCost + kHeld + n;
    }
    // A container opened at `depth` (false: deeper than the file's writer writes), and closed.
    bool open(bool dictionary, int depth) {
        if (depth >= plist::kMaxDepth) return false;
        cost += kCost + kHeld;
        tag(dictionary ? kDict : kArray);
        return true;
    }
    void closeArray() { tag(kEnd); }
    bool dictionaryKey(std::string_view key) {
        varint(key.size() + 1);
        return text(key);
    }
    void closeDictionary() { varint(0); }

    bool value(const Value& v, int depth) {
        switch (v.type()) {
        case Value::value_t::boolean:
            boolean(v.get<bool>());
            return true;
        case Value::value_t::number_integer:
            integer(v.get<std::int64_t>());
            return true;
        case Value::value_t::number_unsigned:
            unsignedInteger(v.get<std::uint64_t>());
            return true;
        case Value::value_t::number_float:
            real(v.get<double>());
            return true;
        case Value::value_t::string:
            return textValue(v.get_ref<const std::string&>());
        case Value::value_t::binary: {
            const auto& b = v.get_binary();
            data(b.data(), b.size());
            return true;
        }
        case Value::value_t::array: {
            if (!open(false, depth)) return false;
            for (const auto& item : v)
                if (!item.is_null() && !item.is_discarded() && !value(item, depth + 1)) return false;
            closeArray();
            return true;
        }
        case Value::value_t::object: {
            if (!open(true, depth)) return false;
            for (const auto& [key, item] : v.get_ref<const Value::object_t&>()) {
                if (item.is_null() || item.is_discarded()) continue;
                if (!dictionaryKey(key) || !value(item, depth + 1)) return false;
            }
            closeDictionary();
            return true;
        }
        default:
            return false;  // null has no stored form
        }
    }
    // Where the next byte goes (made: from the start of its bytes).
    std::size_t written() const { return static_cast<std::size_t>(size); }
    const std::uint8_t* start() const { return made_ ? made_->bytes.get() : nullptr; }

private:
    // One byte at a time for tags and short lengths: a long list writes some 300,000 of them.
    [[gnu::always_inline]] void byte(std::uint8_t b) {
        ++size;
        if (out_ < end_) {
            *out_++ = b;
            return;
        }
        bytes(&b, 1, false);
    }
    [[gnu::always_inline]] void bytes(const void* p, std::size_t n, bool counted = true) {
        if (counted) size += n;
        if (n > static_cast<std::size_t>(end_ - out_) && !room(n)) return;
        copy(out_, static_cast<const std::uint8_t*>(p), n);
        out_ += n;
    }
    // Most texts of a saved list are short: those are copied in two overlapping moves, not by a call.
    [[gnu::always_inline]] static void copy(std::uint8_t* to, const std::uint8_t* from, std::size_t n) {
        if (n >= 8 && n <= 16) {
            std::uint64_t a, b;
            std::memcpy(&a, from, 8);
            std::memcpy(&b, from + n - 8, 8);
            std::memcpy(to, &a, 8);
            std::memcpy(to + n - 8, &b, 8);
        } else if (n >= 4 && n < 8) {
            std::uint32_t a, b;
            std::memcpy(&a, from, 4);
            std::memcpy(&b, from + n - 4, 4);
            std::memcpy(to, &a, 4);
            std::memcpy(to + n - 4, &b, 4);
        } else if (n < 4) {
            if (n == 0) return;
            to[0] = from[0];
            to[n / 2] = from[n / 2];
            to[n - 1] = from[n - 1];
        } else {
            std::memcpy(to, from, n);
        }
    }
    // Whether n more bytes can be written: `made` grown for them, or none when measuring.
    [[gnu::noinline]] bool room(std::size_t n) {
        if (!out_) return false;
        if (!made_) {
            overflow = true;
            return false;
        }
        grow(n);
        return true;
    }
    // Room for n more bytes in `made`, twice what it had at least.
    void grow(std::size_t n) {
        const std::size_t used = out_ ? static_cast<std::size_t>(out_ - made_->bytes.get()) : 0;
        made_->size = used;
        made_->reserve(std::max({2 * made_->capacity, used + n, std::size_t{64}}));
        out_ = made_->bytes.get() + used;
        end_ = made_->bytes.get() + made_->capacity;
    }
    std::uint8_t* out_ = nullptr;
    std::uint8_t* end_ = nullptr;
    EntryBytes* made_ = nullptr;
    bool measure_ = true;
};

}  // namespace detail

namespace {

using detail::EntryWriter;

// Reads entries (hostile bytes): every length checked against what is left, containers no
// deeper than the file's writer writes, texts UTF-8, and what it would build counted against
// `left` before it is built. Without a place to build into, it only checks and counts.
class EntryReader {
public:
    EntryReader(const std::uint8_t* p, const std::uint8_t* end, std::uint64_t left) : p_(p), end_(end), bound_(left), left_(left) {}
    bool pastBound = false;
    bool atEnd() const { return p_ == end_; }
    std::uint64_t charged() const { return bound_ - left_; }
    const std::uint8_t* at() const { return p_; }

    // An entry's key and its value (null: removed); false when it does not read.
    bool entry(std::string_view& key, bool& removed, Value* out) {
        std::uint64_t n = 0;
        if (!varint(n) || !text(n, key) || p_ == end_) return false;
        removed = *p_ == kRemoved;
        if (removed) {
            ++p_;
            return true;
        }
        return value(1, out);
    }

    bool value(int depth, Value* out) {
        if (p_ == end_ || !charge(kCost)) return false;
        const std::uint8_t t = *p_++;
        std::uint64_t n = 0;
        switch (t) {
        case kFalse:
        case kTrue:
            if (out) *out = t == kTrue;
            return true;
        case kInt:
            if (!varint(n)) return false;
            if (out) *out = static_cast<std::int64_t>((n >> 1) ^ (~(n & 1) + 1));
            return true;
        case kUint:
            if (!varint(n)) return false;
            if (out) *out = n;
            return true;
        case kReal: {
            if (end_ - p_ < 8) return false;
            for (int i = 0; i < 8; ++i) n |= static_cast<std::uint64_t>(p_[i]) << (8 * i);
            p_ += 8;
            double d;
            std::memcpy(&d, &n, 8);
            if (out) *out = d;
            return true;
        }
        case kText: {
            std::string_view s;
            if (!varint(n) || !text(n, s, kCost)) return false;
            if (out) *out = std::string(s);
            return true;
        }
        case kData: {
            if (!varint(n) || n > static_cast<std::uint64_t>(end_ - p_) || !charge(kHeld + n)) return false;
            if (out) *out = dataValue(Data(p_, p_ + n));
            p_ += n;
            return true;
        }
        case kArray: {
            if (depth >= plist::kMaxDepth || !charge(kHeld)) return false;
            if (out) *out = Value::array();
            while (true) {
                if (p_ == end_) return false;
                if (*p_ == kEnd) {
                    ++p_;
                    return true;
                }
                Value item;
                if (!value(depth + 1, out ? &item : nullptr)) return false;
                if (out) out->push_back(std::move(item));
            }
        }
        case kDict: {
            if (depth >= plist::kMaxDepth || !charge(kHeld)) return false;
            if (out) *out = Value::object();
            while (true) {
                std::string_view key;
                if (!varint(n)) return false;
                if (n == 0) return true;
                if (!text(n - 1, key)) return false;
                Value item;
                if (!value(depth + 1, out ? &item : nullptr)) return false;
                if (out) (*out)[std::string(key)] = std::move(item);
            }
        }
        default:
            return false;
        }
    }

private:
    bool charge(std::uint64_t n) {
        if (n > left_) {
            pastBound = true;
            return false;
        }
        left_ -= n;
        return true;
    }
    bool varint(std::uint64_t& v) {
        v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            if (p_ == end_) return false;
            const std::uint8_t b = *p_++;
            if (shift == 63 && b > 1) return false;
            v |= static_cast<std::uint64_t>(b & 0x7F) << shift;
            if (!(b & 0x80)) return true;
        }
        return false;
    }
    // A text, charged as a text costs (less what was charged of it already) before anything
    // is made of it.
    bool text(std::uint64_t n, std::string_view& s, std::uint64_t charged = 0) {
        if (n > static_cast<std::uint64_t>(end_ - p_)) return false;
        bool ascii;
        const auto units = utf16Units(p_, n, ascii);
        if (!units || !charge(textCostOf(n, *units, ascii) - charged)) return false;
        s = std::string_view(reinterpret_cast<const char*>(p_), n);
        p_ += n;
        return true;
    }

    const std::uint8_t* p_;
    const std::uint8_t* end_;
    std::uint64_t bound_, left_;
};


void put32(Data& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

std::uint32_t get32(const Data& in, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(in[at + i]) << (8 * i);
    return v;
}

#if defined(__x86_64__)
// CRC-32 (zlib's) of whole 64-byte blocks by carry-less multiplication, folding four 128-bit
// lanes: a tenth of the table's time on a long list's record. `crc` is the running remainder
// (not inverted); n >= 64 and a multiple of 16.
__attribute__((target("pclmul,sse4.1"))) inline __m128i load16(const std::uint8_t* at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}
__attribute__((target("pclmul,sse4.1"))) inline __m128i fold16(__m128i x, __m128i k, __m128i next) {
    return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x11), _mm_clmulepi64_si128(x, k, 0x00)), next);
}
__attribute__((target("pclmul,sse4.1"))) std::uint32_t crcFolded(const std::uint8_t* p, std::size_t n, std::uint32_t crc) {
    const __m128i k1k2 = _mm_set_epi64x(0x01c6e41596, 0x0154442bd4);
    const __m128i k3k4 = _mm_set_epi64x(0x00ccaa009e, 0x01751997d0);
    const __m128i k5k0 = _mm_set_epi64x(0, 0x0163cd6124);
    const __m128i poly = _mm_set_epi64x(0x01f7011641, 0x01db710641);
    __m128i x1 = _mm_xor_si128(load16(p), _mm_cvtsi32_si128(static_cast<int>(crc)));
    __m128i x2 = load16(p + 16), x3 = load16(p + 32), x4 = load16(p + 48);
    p += 64, n -= 64;
    for (; n >= 64; p += 64, n -= 64) {
        x1 = fold16(x1, k1k2, load16(p));
        x2 = fold16(x2, k1k2, load16(p + 16));
        x3 = fold16(x3, k1k2, load16(p + 32));
        x4 = fold16(x4, k1k2, load16(p + 48));
    }
    x1 = fold16(fold16(fold16(x1, k3k4, x2), k3k4, x3), k3k4, x4);
    for (; n >= 16; p += 16, n -= 16) x1 = fold16(x1, k3k4, load16(p));
    // 128 bits to 64, then Barrett's reduction to 32.
    const __m128i low32 = _mm_setr_epi32(~0, 0, ~0, 0);
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), _mm_clmulepi64_si128(x1, k3k4, 0x10));
    x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, low32), k5k0, 0x00), _mm_srli_si128(x1, 4));
    __m128i x2r = _mm_clmulepi64_si128(_mm_and_si128(x1, low32), poly, 0x10);
    x2r = _mm_clmulepi64_si128(_mm_and_si128(x2r, low32), poly, 0x00);
    return static_cast<std::uint32_t>(_mm_extract_epi32(_mm_xor_si128(x1, x2r), 1));
}
#endif

std::uint32_t crcOf(const std::uint8_t* bytes, std::size_t n) {
    uLong crc = ::crc32(0L, Z_NULL, 0);
#if defined(__x86_64__)
    static const bool folds = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    if (folds && n >= 256) {
        const std::size_t whole = n & ~std::size_t{15};
        crc = ~crcFolded(bytes, whole, ~static_cast<std::uint32_t>(crc)) & 0xFFFFFFFFu;
        bytes += whole;
        n -= whole;
    }
#endif
    while (n > 0) {
        const uInt chunk = static_cast<uInt>(std::min<std::size_t>(n, 1u << 30));
        crc = ::crc32(crc, bytes, chunk);
        bytes += chunk;
        n -= chunk;
    }
    return static_cast<std::uint32_t>(crc);
}

// The payload's changes; nullopt when it is no record of ours.
std::optional<Changes> changesOf(const Value& payload) {
    if (!payload.is_object()) return std::nullopt;
    Changes changes;
    if (const auto set = payload.find("set"); set != payload.end()) {
        if (!set->is_object()) return std::nullopt;
        for (const auto& [key, value] : set->items()) changes[key] = std::make_shared<const Value>(value);
    }
    if (const auto removed = payload.find("removed"); removed != payload.end()) {
        if (!removed->is_array()) return std::nullopt;
        for (const auto& key : *removed) {
            if (!key.is_string()) return std::nullopt;
            changes[key.get<std::string>()] = nullptr;
        }
    }
    return changes;
}

std::optional<FileId> followsAt(const Data& bytes, std::size_t at);

}  // namespace

FileId fileIdOf(const Data& fileBytes) { return {fileBytes.size(), crcOf(fileBytes.data(), fileBytes.size())}; }

Data encodeFollows(const FileId& id) {
    Data payload;
    put32(payload, static_cast<std::uint32_t>(id.bytes));
    put32(payload, static_cast<std::uint32_t>(id.bytes >> 32));
    put32(payload, id.crc);
    Data out(kFollowsMark, kFollowsMark + 4);
    put32(out, static_cast<std::uint32_t>(payload.size()));
    put32(out, crcOf(payload.data(), payload.size()));
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

namespace {

// The identity record whole at `at`; nullopt when there is none.
std::optional<FileId> followsAt(const Data& bytes, std::size_t at) {
    if (bytes.size() - at < kHeader + kFollowsPayload || std::memcmp(bytes.data() + at, kFollowsMark, 4) != 0 ||
        get32(bytes, at + 4) != kFollowsPayload || crcOf(bytes.data() + at + kHeader, kFollowsPayload) != get32(bytes, at + 8))
        return std::nullopt;
    const std::size_t p = at + kHeader;
    return FileId{get32(bytes, p) | static_cast<std::uint64_t>(get32(bytes, p + 4)) << 32, get32(bytes, p + 8)};
}

}  // namespace

bool belongsTo(const Data& bytes, const FileId& id) {
    bool named = false;
    // Only the frames are walked: nothing is decoded.
    for (std::size_t at = 0; at + kHeader <= bytes.size();) {
        if (const auto follows = followsAt(bytes, at)) {
            if (*follows == id) return true;
            named = true;
        } else if (!isRecordMark(bytes.data() + at)) {
            break;
        }
        const std::size_t length = get32(bytes, at + 4);
        if (length > bytes.size() - at - kHeader) break;
        at += kHeader + length;
    }
    return !named;
}

namespace {

// Writes one entry, as entryOf() measured it, at `out` (false: it does not fit its room).
bool writeEntry(std::string_view key, const Value* value, std::uint8_t* out, std::uint8_t* end) {
    EntryWriter w(out, end);
    w.varint(key.size());
    w.text(key);
    if (!value || value->is_null() || value->is_discarded())
        w.tag(kRemoved);
    else if (!w.value(*value, 1))
        return false;
    return !w.overflow && w.size == static_cast<std::uint64_t>(end - out);
}

}  // namespace

void EntryBytes::reserve(std::size_t n) {
    if (n <= capacity) return;
    auto more = std::make_unique_for_overwrite<std::uint8_t[]>(n);
    if (size > 0) std::memcpy(more.get(), bytes.get(), size);
    bytes = std::move(more);
    capacity = n;
}

std::optional<Entry> entryOf(std::string_view key, const Value* value, EntryBytes* made) {
    Entry e;
    EntryWriter w = made ? EntryWriter(made) : EntryWriter();
    w.varint(key.size());
    // A value refused leaves nothing of it in `made`.
    const auto refused = [&] {
        if (made) made->size = 0;
        return std::nullopt;
    };
    if (!w.text(key)) return refused();
    if (!value || value->is_null() || value->is_discarded())
        w.tag(kRemoved);
    else if (!w.value(*value, 1))
        return refused();
    w.finish();
    e.cost = w.cost;
    e.bytes = w.size;
    return e;
}

namespace {
// Whether the key written at `a` sorts before `b`, as a Value's keys sort; keys are short and
// mostly differ at their first byte.
inline bool before(const std::uint8_t* a, std::size_t n, std::string_view b) {
    const std::size_t common = std::min(n, b.size());
    for (std::size_t i = 0; i < common; ++i)
        if (a[i] != static_cast<std::uint8_t>(b[i])) return a[i] < static_cast<std::uint8_t>(b[i]);
    return n < b.size();
}
}  // namespace

struct Encoder::Impl {
    explicit Impl(std::string_view k) : key(k), w(&made) {}
    // An open container: a dictionary's last key (where its bytes are in `made`), and whether
    // a key waits for its value.
    struct Level {
        bool dictionary = false, keyed = false, hasKey = false;
        std::size_t lastKeyAt = 0, lastKeyLength = 0;
    };
    std::string key;
    EntryBytes made;
    detail::EntryWriter w;
    std::vector<Level> levels;
    std::size_t valueAt = 0;
    bool failed = false, unordered = false, done = false;

    // Whether a value may go where the encoder stands (it takes that place).
    bool place() {
        if (failed) return false;
        if (levels.empty()) {
            if (done) return failed = true, false;
            done = true;
            return true;
        }
        Level& top = levels.back();
        if (top.dictionary) {
            if (!top.keyed) return failed = true, false;
            top.keyed = false;
        }
        return true;
    }
    int depth() const { return static_cast<int>(levels.size()) + 1; }
};

Encoder::Encoder(std::string_view key, std::size_t room) : impl_(std::make_unique<Impl>(key)) {
    Impl& m = *impl_;
    m.made.reserve(std::max<std::size_t>(room, 64));
    m.w = detail::EntryWriter(&m.made);
    m.w.varint(key.size());
    m.failed = !m.w.text(key);
    m.valueAt = m.w.written();
}
Encoder::~Encoder() = default;
Encoder::Encoder(Encoder&&) noexcept = default;
Encoder& Encoder::operator=(Encoder&&) noexcept = default;

const std::string& Encoder::key() const { return impl_->key; }

void Encoder::boolean(bool b) {
    if (impl_->place()) impl_->w.boolean(b);
}
void Encoder::integer(std::int64_t n) {
    if (impl_->place()) impl_->w.integer(n);
}
void Encoder::unsignedInteger(std::uint64_t n) {
    if (impl_->place()) impl_->w.unsignedInteger(n);
}
void Encoder::real(double d) {
    if (impl_->place()) impl_->w.real(d);
}
void Encoder::text(std::string_view s) {
    if (impl_->place() && !impl_->w.textValue(s)) impl_->failed = true;
}
void Encoder::data(std::span<const std::uint8_t> bytes) {
    if (impl_->place()) impl_->w.data(bytes.data(), bytes.size());
}
void Encoder::beginArray() {
    Impl& m = *impl_;
    if (!m.place()) return;
    if (!m.w.open(false, m.depth())) m.failed = true;
    m.levels.push_back({});
}
void Encoder::beginDictionary() {
    Impl& m = *impl_;
    if (!m.place()) return;
    if (!m.w.open(true, m.depth())) m.failed = true;
    m.levels.push_back({true});
}
void Encoder::key(std::string_view key) {
    Impl& m = *impl_;
    if (m.failed) return;
    if (m.levels.empty() || !m.levels.back().dictionary || m.levels.back().keyed) {
        m.failed = true;
        return;
    }
    Impl::Level& top = m.levels.back();
    // A Value holds its keys sorted, once each: any other order is mended at the end.
    if (top.hasKey && !before(m.made.bytes.get() + top.lastKeyAt, top.lastKeyLength, key)) m.unordered = true;
    if (!m.w.dictionaryKey(key)) {
        m.failed = true;
        return;
    }
    top.keyed = top.hasKey = true;
    top.lastKeyAt = m.w.written() - key.size();
    top.lastKeyLength = key.size();
}
void Encoder::endArray() {
    Impl& m = *impl_;
    if (m.failed) return;
    if (m.levels.empty() || m.levels.back().dictionary) {
        m.failed = true;
        return;
    }
    m.levels.pop_back();
    m.w.closeArray();
}
void Encoder::endDictionary() {
    Impl& m = *impl_;
    if (m.failed) return;
    if (m.levels.empty() || !m.levels.back().dictionary || m.levels.back().keyed) {
        m.failed = true;
        return;
    }
    m.levels.pop_back();
    m.w.closeDictionary();
}

std::optional<Entry> Encoder::finish(EntryBytes& into) {
    Impl& m = *impl_;
    m.w.finish();
    if (m.failed || !m.done || !m.levels.empty()) {
        into = {};
        return std::nullopt;
    }
    std::optional<Entry> e = Entry{m.w.size, m.w.cost};
    if (m.unordered) {
        // Read back as a Value holds it (a key given twice keeps its last value) and made again.
        EntryReader reader(m.made.bytes.get() + m.valueAt, m.made.bytes.get() + m.made.size,
                           std::numeric_limits<std::uint64_t>::max());
        Value v;
        if (!reader.value(1, &v)) return std::nullopt;
        e = entryOf(m.key, &v, &m.made);
    }
    into = std::move(m.made);
    return e;
}

std::optional<Value> valueOf(std::span<const std::uint8_t> entry) {
    EntryReader reader(entry.data(), entry.data() + entry.size(), std::numeric_limits<std::uint64_t>::max());
    std::string_view key;
    bool removed = false;
    Value v;
    if (!reader.entry(key, removed, &v) || removed || !reader.atEnd()) return std::nullopt;
    return v;
}

std::size_t RecordBytes::size() const { return size_; }

std::uint8_t* RecordBytes::reserve(std::size_t size) {
    // A buffer past what is kept goes back at the next record, whatever its size.
    if (size > capacity_ || capacity_ > kKeptBytes) {
        bytes_.reset();
        capacity_ = 0;
        bytes_ = std::make_unique_for_overwrite<std::uint8_t[]>(size);
        capacity_ = size;
    }
    size_ = size;
    return bytes_.get();
}

bool record(std::span<const Change> changes, const FileId* follows, RecordBytes& into) {
    into.size_ = 0;
    std::uint64_t length = 0;
    for (const Change& c : changes) length += c.bytes;
    if (length > kMaxRecordBytes) {
        file::refuseWrite("its record would take " + plist::describeSizes(length, kMaxRecordBytes) +
                          " a journal's record may take");
        return false;
    }
    const Data identity = follows ? encodeFollows(*follows) : Data();
    std::uint8_t* at = into.reserve(identity.size() + kHeader + static_cast<std::size_t>(length));
    if (!identity.empty()) std::memcpy(at, identity.data(), identity.size());
    at += identity.size();
    std::uint8_t* const header = at;
    at += kHeader;
    for (const Change& c : changes) {
        if (c.made) {
            std::memcpy(at, c.made, c.bytes);
        } else if (!writeEntry(c.key, c.value, at, at + c.bytes)) {
            file::refuseWrite("a value changed while it was saved");
            into.size_ = 0;
            return false;
        }
        at += c.bytes;
    }
    std::memcpy(header, kEntriesMark, 4);
    const std::uint32_t crc = crcOf(header + kHeader, static_cast<std::size_t>(length));
    for (int i = 0; i < 4; ++i) {
        header[4 + i] = static_cast<std::uint8_t>(length >> (8 * i));
        header[8 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
    }
    return true;
}

Data encode(const Changes& changes, std::uint64_t* decoded) {
    std::vector<Change> parts;
    parts.reserve(changes.size());
    std::uint64_t cost = 0;
    for (const auto& [key, value] : changes) {
        const auto e = entryOf(key, value.get());
        if (!e) {
            file::refuseWrite("nested too deep or not UTF-8, it would not read back");
            return {};
        }
        cost += e->cost;
        parts.push_back({key, value.get(), e->bytes});
    }
    if (cost > kMaxDecodedBytes) {
        file::refuseWrite("it holds " + plist::describeSizes(cost, kMaxDecodedBytes) + " it may hold to read back");
        return {};
    }
    RecordBytes made;
    if (!record(parts, nullptr, made)) return {};
    if (decoded) *decoded = cost;
    return Data(made.data(), made.data() + made.size());
}

namespace {

// Whether a whole record (its mark, a length within the bound and the file, its CRC) starts
// anywhere past `from`: what tells damage in the middle from an end cut short.
bool wholeRecordAfter(const Data& bytes, std::size_t from) {
    for (std::size_t at = from; at + kHeader <= bytes.size(); ++at) {
        const auto* found = static_cast<const std::uint8_t*>(
            std::memchr(bytes.data() + at, kMark[0], bytes.size() - kHeader + 1 - at));
        if (!found) return false;
        at = static_cast<std::size_t>(found - bytes.data());
        if (followsAt(bytes, at)) return true;
        if (!isRecordMark(found)) continue;
        const std::size_t length = get32(bytes, at + 4);
        if (length > kMaxRecordBytes || length > bytes.size() - at - kHeader) continue;
        if (crcOf(found + kHeader, length) == get32(bytes, at + 8)) return true;
    }
    return false;
}

}  // namespace

namespace {

// How a walk over the records takes one record's payload: its changes into `record` (all of
// them, or as the walk keeps them); false when the payload does not read, `why` saying so.
struct Taker {
    virtual ~Taker() = default;
    virtual bool list(const Data& payload, std::uint64_t bound, Record& record, std::string& why) = 0;
    virtual bool entries(const std::uint8_t* body, std::size_t length, std::uint64_t bound, Record& record,
                         std::string& why) = 0;
};

std::string pastBoundSaid(std::uint64_t bound) {
    return "a record decodes past the store's bound (" + std::to_string(bound) + " bytes left of it)";
}

// A list-form record's changes, built whole as it is read.
bool listChanges(const Data& payload, std::uint64_t bound, Record& record, std::string& why) {
    plist::ReadReport report;
    const auto value = plist::parse(payload, bound, false, &report);
    auto changes = value ? changesOf(*value) : std::nullopt;
    if (!changes) {
        why = report.pastBound ? pastBoundSaid(bound)
                               : "a record does not read" + (report.error.empty() ? std::string() : " (" + report.error + ")");
        return false;
    }
    plist::sayDropped("a record of the user defaults' journal", "at byte " + std::to_string(record.end), report);
    record.decoded = plist::costOf(*value);
    record.changes = std::move(*changes);
    return true;
}

// One entry of a record, found by the check: its key, and where its value's bytes are (none:
// removed).
struct Found {
    std::string_view key;
    const std::uint8_t* from = nullptr;
    const std::uint8_t* to = nullptr;
    std::uint64_t cost = 0;  // the key's and the value's
};

// The entries of a record, checked and counted whole before any is built (or none, without
// `build`); with `found`, each one's key and bytes, once the whole record checked.
bool entryChanges(const std::uint8_t* body, std::size_t length, std::uint64_t bound, Record& record,
                  std::string& why, bool build, std::vector<Found>* found) {
    EntryReader check(body, body + length, bound);
    if (found) found->clear();
    while (!check.atEnd()) {
        std::string_view key;
        bool removed = false;
        const std::uint64_t before = check.charged();
        if (!check.entry(key, removed, nullptr)) {
            why = check.pastBound ? pastBoundSaid(bound) : std::string("a record does not read");
            return false;
        }
        // The value's bytes follow the key's.
        const auto* from = reinterpret_cast<const std::uint8_t*>(key.data() + key.size());
        if (found) found->push_back(removed ? Found{key} : Found{key, from, check.at(), check.charged() - before});
    }
    record.decoded = check.charged();
    if (!build) return true;
    EntryReader reader(body, body + length, bound);
    while (!reader.atEnd()) {
        std::string_view key;
        bool removed = false;
        Value value;
        if (!reader.entry(key, removed, &value)) {
            why = "a record does not read";
            return false;
        }
        record.changes[std::string(key)] = removed ? nullptr : std::make_shared<const Value>(std::move(value));
    }
    return true;
}

// The walk over a journal's records both readers share: frames, checksums and bounds.
Replay walk(const Data& bytes, std::uint64_t maxRecordDecoded, Taker& taker, bool keep) {
    Replay replay;
    if (bytes.size() > kMaxBytes) {
        replay.damage = "it is larger than " + std::to_string(kMaxBytes) + " bytes";
        return replay;
    }
    std::uint64_t decodedLeft = kMaxDecodedBytes;
    std::size_t at = 0, count = 0;
    // Cut short: the damaged record reaches the end and no whole record follows it.
    const auto damaged = [&](std::string why, bool reachesEnd) {
        replay.torn = reachesEnd && !wholeRecordAfter(bytes, at + 1);
        replay.damage = replay.torn ? "its last record is torn" : std::move(why);
    };
    while (at < bytes.size()) {
        const std::size_t left = bytes.size() - at;
        if (count >= kMaxRecords) {
            replay.damage = "it holds more than " + std::to_string(kMaxRecords) + " records";
            break;
        }
        if (left < kHeader) {
            damaged("a record is damaged", true);
            break;
        }
        if (followsAt(bytes, at)) {
            at += kHeader + kFollowsPayload;
            replay.goodBytes = at;
            continue;
        }
        if (!isRecordMark(bytes.data() + at)) {
            damaged("a record does not start as one", false);
            break;
        }
        const bool listForm = std::memcmp(bytes.data() + at, kMark, 4) == 0;
        const std::size_t length = get32(bytes, at + 4);
        if (length > kMaxRecordBytes) {
            damaged("a record is longer than " + std::to_string(kMaxRecordBytes) + " bytes", false);
            break;
        }
        if (length > left - kHeader) {
            damaged("a record's length is damaged", true);
            break;
        }
        const std::uint8_t* body = bytes.data() + at + kHeader;
        if (crcOf(body, length) != get32(bytes, at + 8)) {
            damaged("a record is damaged", at + kHeader + length == bytes.size());
            break;
        }
        const std::uint64_t bound = std::min(decodedLeft, maxRecordDecoded);
        Record record;
        record.end = at;  // where it starts, until it is taken
        std::string why;
        const bool taken = listForm ? taker.list(Data(body, body + length), bound, record, why)
                                    : taker.entries(body, length, bound, record, why);
        if (!taken) {
            replay.damage = std::move(why);
            break;
        }
        decodedLeft -= std::min(decodedLeft, record.decoded);
        at += kHeader + length;
        ++count;
        record.end = at;
        replay.count = count;
        replay.decoded += record.decoded;
        if (keep) replay.records.push_back(std::move(record));
        replay.goodBytes = at;
    }
    return replay;
}

}  // namespace

Replay read(const Data& bytes, std::uint64_t maxRecordDecoded) {
    struct All : Taker {
        bool list(const Data& payload, std::uint64_t bound, Record& record, std::string& why) override {
            return listChanges(payload, bound, record, why);
        }
        bool entries(const std::uint8_t* body, std::size_t length, std::uint64_t bound, Record& record,
                     std::string& why) override {
            return entryChanges(body, length, bound, record, why, true, nullptr);
        }
    } all;
    return walk(bytes, maxRecordDecoded, all, true);
}

Replay readLast(const Data& bytes, std::uint64_t maxRecordDecoded, const Room& room) {
    // Each key's last change: built (a list-form record's), or where its bytes are.
    struct Last {
        std::shared_ptr<const Value> built;
        const std::uint8_t* from = nullptr;
        const std::uint8_t* to = nullptr;
        std::uint64_t cost = 0;
    };
    struct Keeper : Taker {
        std::map<std::string, Last, std::less<>> last;
        void put(std::string_view key, Last l) {
            if (const auto it = last.find(key); it != last.end())
                it->second = std::move(l);
            else
                last.emplace(std::string(key), std::move(l));
        }
        bool list(const Data& payload, std::uint64_t bound, Record& record, std::string& why) override {
            if (!listChanges(payload, bound, record, why)) return false;
            for (auto& [key, value] : record.changes) put(key, {std::move(value)});
            record.changes.clear();
            return true;
        }
        std::vector<Found> found;  // one record's, kept for the next
        bool entries(const std::uint8_t* body, std::size_t length, std::uint64_t bound, Record& record,
                     std::string& why) override {
            if (!entryChanges(body, length, bound, record, why, false, &found)) return false;
            for (const Found& f : found) put(f.key, Last{nullptr, f.from, f.to, f.cost});
            return true;
        }
    } keeper;
    Replay replay = walk(bytes, maxRecordDecoded, keeper, false);
    for (auto& [key, l] : keeper.last) {
        if (l.from) {
            // Built only where it has room: a value past it costs no memory.
            if (room && !room(key, l.cost)) {
                replay.leftOut.push_back(key);
                continue;
            }
            // Checked whole with its record: it builds.
            Value v;
            EntryReader reader(l.from, l.to, maxRecordDecoded);
            if (!reader.value(1, &v)) continue;
            l.built = std::make_shared<const Value>(std::move(v));
        }
        replay.last.emplace(key, std::move(l.built));
    }
    return replay;
}

}  // namespace plat::journal
