/*
 * Reads typed values out of decoded dictionaries with lenient conversions, and provides text and
 * data helpers: trimming, decoding of backslash escapes, gzip compression and decompression, and
 * an MD5 hex digest. Every getter goes through lookup, which treats a missing dictionary, a
 * missing key and a null entry alike. It then converts numbers, booleans or texts to the requested
 * type and falls back to the default for other kinds. Text-to-number parsing is done by hand with
 * saturation. The only exception is the validated digits of a double, which strtod_l reads in the
 * C locale.
 */
#include "orvan-framework/Library/OVExtension.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <limits>

#include <locale.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>
#include <zlib.h>

#include "orvan-framework/Library/OVDigest.h"

namespace {

// The value under the key (found without making a text of it), or nullptr for the cases that
// give the default: no dictionary, no entry, or the JSON null.
const plat::Value* lookup(const plat::Value& dict, std::string_view key) {
    if (!dict.is_object()) return nullptr;
    const auto& entries = dict.get_ref<const plat::Value::object_t&>();
    const auto it = entries.find(key);
    // A JSON null counts as absent, so a key present with null still yields the caller's default.
    if (it == entries.end() || it->second.is_null()) return nullptr;
    return &it->second;
}

bool isNumber(const plat::Value& v) { return v.is_number() || v.is_boolean(); }

double numberAsDouble(const plat::Value& v) {
    // true and false count as 1 and 0, so every getter accepts a boolean where a number is
    // expected.
    if (v.is_boolean()) return v.get<bool>() ? 1.0 : 0.0;
    if (v.is_number_unsigned()) return static_cast<double>(v.get<std::uint64_t>());
    if (v.is_number_integer()) return static_cast<double>(v.get<std::int64_t>());
    return v.get<double>();
}

// Truncation toward zero; a value outside the range saturates instead of being undefined.
template <class I>
I truncateSaturating(double d) {
    if (std::isnan(d)) return 0;
    // Example with int32: 3e9 is at or above 2^31 and gives 2147483647, -7.9 truncates to -7, and
    // NaN gives 0.
    const double limit = static_cast<double>(std::numeric_limits<I>::max()) + 1.0;  // 2^31 or 2^63
    if (d >= limit) return std::numeric_limits<I>::max();
    // -2^31 itself returns min, which is also its exact value.
    if (d <= -limit) return std::numeric_limits<I>::min();
    return static_cast<I>(d);
}

std::int64_t numberAsInt64(const plat::Value& v) {
    if (v.is_boolean()) return v.get<bool>() ? 1 : 0;
    if (v.is_number_unsigned()) return static_cast<std::int64_t>(v.get<std::uint64_t>());
    if (v.is_number_integer()) return v.get<std::int64_t>();
    // Only a floating value needs saturation here; stored integers take the plain paths above.
    return truncateSaturating<std::int64_t>(v.get<double>());
}

std::int32_t numberAsInt32(const plat::Value& v) {
    if (v.is_number_float()) return truncateSaturating<std::int32_t>(v.get<double>());
    // Integers narrow the usual way (modulo 2^32).
    return static_cast<std::int32_t>(numberAsInt64(v));
}

bool numberAsBool(const plat::Value& v) {
    if (v.is_boolean()) return v.get<bool>();
    // A float is tested directly, so 0.5 is true instead of being truncated to 0 first.
    if (v.is_number_float()) return v.get<double>() != 0.0;
    return numberAsInt64(v) != 0;
}

float doubleToFloat(double d) {
    // Doubles beyond float's range become infinity, because a plain cast of an out-of-range value
    // is undefined behaviour in C++.
    if (d > FLT_MAX) return std::numeric_limits<float>::infinity();
    if (d < -FLT_MAX) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(d);
}

// Space, tab, newline, vertical tab, form feed and carriage return: the same set that isspace uses
// in the C locale.
bool isAsciiSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Integer reading with saturation at [min, max].
std::int64_t scanInteger(const std::string& text, std::int64_t min, std::int64_t max) {
    std::size_t i = 0, n = text.size();
    while (i < n && isAsciiSpace(text[i])) ++i;
    bool negative = false;
    // One optional sign only; "+-5" stops at the second sign and reads as 0.
    if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    std::int64_t value = 0;  // accumulated toward the sign, so min is reachable
    for (; i < n && isDigit(text[i]); ++i) {
        int digit = text[i] - '0';
        if (negative) {
            // Checked before multiplying so that value never leaves [min, max]. With int32 bounds,
            // "-2147483649" stops at -214748364 because (min + 9) / 10 truncates to -214748363, so
            // the result saturates to min.
            if (value < (min + digit) / 10) return min;
            value = value * 10 - digit;
            if (value < min) return min;
        } else {
            // Mirror check for positives: "2147483648" gives max, since 214748364 exceeds (max -
            // 8) / 10 = 214748363.
            if (value > (max - digit) / 10) return max;
            value = value * 10 + digit;
        }
    }
    // Reading stops at the first non-digit, so "12abc" is 12 and a text with no digits is 0.
    return value;
}

locale_t cLocale() {
    // Made once and kept for the process, so parsing never depends on the process's current
    // locale.
    static locale_t locale = newlocale(LC_ALL_MASK, "C", nullptr);
    return locale;
}

}  // namespace

// ---- Conversions ----

std::int32_t textIntValue(const std::string& text) {
    // The cast cannot lose anything, because scanInteger has already saturated to the int32 range.
    return static_cast<std::int32_t>(scanInteger(text, INT32_MIN, INT32_MAX));
}

std::int64_t textLongLongValue(const std::string& text) { return scanInteger(text, INT64_MIN, INT64_MAX); }

double textDoubleValue(const std::string& text) {
    std::size_t i = 0, n = text.size();
    while (i < n && isAsciiSpace(text[i])) ++i;
    std::size_t start = i;
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < n && isDigit(text[i])) ++i, ++digits;
    if (i < n && text[i] == '.') {
        ++i;
        while (i < n && isDigit(text[i])) ++i, ++digits;
    }
    // Without a digit in the mantissa, as in "." or "-e5", the text is 0.
    if (digits == 0) return 0.0;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t e = i + 1;
        if (e < n && (text[e] == '+' || text[e] == '-')) ++e;
        // An exponent is taken only with at least one digit: "1e" and "1e+" read as 1, and "
        // -1.5e3x" reads as -1500.
        if (e < n && isDigit(text[e])) {
            while (e < n && isDigit(text[e])) ++e;
            i = e;
        }
    }
    // Only the number itself is handed over, so hex, "inf" and "nan" forms are never read.
    std::string number = text.substr(start, i - start);
    // The C locale keeps '.' as the decimal point whatever the process's locale is.
    return strtod_l(number.c_str(), nullptr, cLocale());
}

float textFloatValue(const std::string& text) { return doubleToFloat(textDoubleValue(text)); }

bool textBoolValue(const std::string& text) {
    std::size_t i = 0, n = text.size();
    while (i < n && isAsciiSpace(text[i])) ++i;
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    while (i < n && text[i] == '0') ++i;
    if (i == n) return false;
    char c = text[i];
    // Only that first character counts: "Yes" and "true" are true, "no" and "FALSE" are false.
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

// ---- Getters ----

const plat::Value* dictionaryValueForKey(const plat::Value& dict, std::string_view key,
                                         const plat::Value* defaultValue) {
    const plat::Value* v = lookup(dict, key);
    // An entry of the wrong kind gives the default, like a missing one. The pointer refers into
    // dict and stays valid only while dict is unchanged.
    return v && v->is_object() ? v : defaultValue;
}

const plat::Value* arrayValueForKey(const plat::Value& dict, std::string_view key,
                                    const plat::Value* defaultValue) {
    const plat::Value* v = lookup(dict, key);
    return v && v->is_array() ? v : defaultValue;
}

std::optional<std::string> stringValueForKey(const plat::Value& dict, std::string_view key,
                                             const std::optional<std::string>& defaultValue,
                                             std::int32_t operation) {
    const plat::Value* v = lookup(dict, key);
    if (!v) return defaultValue;
    if (v->is_string()) {
        const auto& text = v->get_ref<const std::string&>();
        // Operation 2 returns the text as stored. Operation 1 trims and then decodes escapes,
        // giving nullopt rather than the default when decoding fails. Any other value only trims.
        if (operation == 2) return text;
        if (operation == 1) return decodeUnicode(trim(text));
        return trim(text);
    }
    // A number as its "%@" text: a double in the general form, with an exponent when large or tiny.
    if (v->is_number_float()) return plat::generalNumber(v->get<double>());
    // Integers and booleans use the general description; arrays and dictionaries give the default.
    if (isNumber(*v)) return plat::describe(*v);
    return defaultValue;
}

std::int32_t intValueForKey(const plat::Value& dict, std::string_view key, std::int32_t defaultValue) {
    const plat::Value* v = lookup(dict, key);
    return v ? intValue(*v, defaultValue) : defaultValue;
}

std::int32_t intValue(const plat::Value& value, std::int32_t defaultValue) {
    // Numbers are checked first, so true gives 1 and 2.9 gives 2; texts go through the saturating
    // parser.
    if (isNumber(value)) return numberAsInt32(value);
    if (value.is_string()) return textIntValue(value.get_ref<const std::string&>());
    return defaultValue;
}

std::uint64_t longLongValueForKey(const plat::Value& dict, std::string_view key,
                                  std::uint64_t defaultValue) {
    const plat::Value* v = lookup(dict, key);
    if (!v) return defaultValue;
    // The signed reading is cast to unsigned, so -1 arrives as 18446744073709551615.
    if (isNumber(*v)) return static_cast<std::uint64_t>(numberAsInt64(*v));
    if (v->is_string()) return static_cast<std::uint64_t>(textLongLongValue(v->get_ref<const std::string&>()));
    return defaultValue;
}

double doubleValueForKey(const plat::Value& dict, std::string_view key, double defaultValue) {
    const plat::Value* v = lookup(dict, key);
    if (!v) return defaultValue;
    if (isNumber(*v)) return numberAsDouble(*v);
    if (v->is_string()) return textDoubleValue(v->get_ref<const std::string&>());
    return defaultValue;
}

float floatValueForKey(const plat::Value& dict, std::string_view key, float defaultValue) {
    const plat::Value* v = lookup(dict, key);
    if (!v) return defaultValue;
    // Numbers are narrowed through doubleToFloat, so 1e300 becomes infinity.
    if (isNumber(*v)) return doubleToFloat(numberAsDouble(*v));
    if (v->is_string()) return textFloatValue(v->get_ref<const std::string&>());
    return defaultValue;
}

bool boolValueForKey(const plat::Value& dict, std::string_view key, bool defaultValue) {
    const plat::Value* v = lookup(dict, key);
    if (!v) return defaultValue;
    if (isNumber(*v)) return numberAsBool(*v);
    if (v->is_string()) return textBoolValue(v->get_ref<const std::string&>());
    return defaultValue;
}

void safeSetValue(plat::Value& dict, const plat::Value& value, const std::string& key) {
    // A null dictionary is first made an empty one; any other non-dictionary is left alone and the
    // value is dropped.
    if (dict.is_null()) dict = plat::Value::object();
    if (dict.is_object()) dict[key] = value;
}

// ---- Texts ----

bool isWhitespaceOrNewline(char32_t c) {
    // The ASCII controls from tab through carriage return, space and NEL are answered without ICU.
    // Other characters count when ICU classes them as space, line or paragraph separators.
    if ((c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85) return true;
    auto type = u_charType(static_cast<UChar32>(c));
    return type == U_SPACE_SEPARATOR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR;
}

std::string trim(const std::string& text) {
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    int32_t begin = 0;
    while (begin < length) {
        int32_t next = begin;
        UChar32 c;
        U8_NEXT(s, next, length, c);
        // A negative code point marks ill-formed UTF-8. Trimming stops there, so bytes that are
        // not valid UTF-8 are never removed.
        if (c < 0 || !isWhitespaceOrNewline(static_cast<char32_t>(c))) break;
        begin = next;
    }
    int32_t end = length;
    while (end > begin) {
        int32_t previous = end;
        UChar32 c;
        // U8_PREV steps previous back over one code point without going before begin, so the two
        // scans cannot cross.
        U8_PREV(s, begin, previous, c);
        if (c < 0 || !isWhitespaceOrNewline(static_cast<char32_t>(c))) break;
        end = previous;
    }
    return text.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
}

namespace {

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    // Searching resumes after the inserted text. A replacement that contains the searched text, as
    // in escaping quotes, is therefore not rescanned and cannot loop.
    for (std::size_t pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size())) {
        text.replace(pos, from.size(), to);
    }
}

int hexValue(char16_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// One quoted string of the old-style property-list syntax, filling the whole input (white space
// after it allowed). Works on UTF-16 units, as escapes name UTF-16 units.
std::optional<std::u16string> parseQuotedString(const std::u16string& in) {
    std::size_t i = 0, n = in.size();
    // The input must start with a quote; decodeUnicode always wraps its text that way.
    if (n == 0 || in[0] != u'"') return std::nullopt;
    ++i;
    std::u16string out;
    bool closed = false;
    while (i < n) {
        char16_t c = in[i++];
        if (c == u'"') {
            closed = true;
            break;
        }
        if (c != u'\\') {
            out += c;
            continue;
        }
        if (i == n) return std::nullopt;
        c = in[i++];
        switch (c) {
            case u'0': case u'1': case u'2': case u'3': case u'4': case u'5': case u'6': case u'7': {
                unsigned value = c - u'0';
                // Up to three octal digits in all: "\101" gives U+0041, and values up to 511 fit
                // one unit.
                for (int k = 1; k < 3 && i < n && in[i] >= u'0' && in[i] <= u'7'; ++k) value = value * 8 + (in[i++] - u'0');
                out += static_cast<char16_t>(value);
                break;
            }
            case u'U': {
                unsigned value = 0;
                int count = 0;
                for (; count < 4 && i < n && hexValue(in[i]) >= 0; ++count) value = value * 16 + hexValue(in[i++]);
                // At least one and at most four hex digits: "\U00e9" gives U+00E9, while "\Uzz"
                // fails the whole parse.
                if (count == 0) return std::nullopt;
                out += static_cast<char16_t>(value);
                break;
            }
            case u'a': out += u'\a'; break;
            case u'b': out += u'\b'; break;
            case u'f': out += u'\f'; break;
            case u'n': out += u'\n'; break;
            case u'r': out += u'\r'; break;
            case u't': out += u'\t'; break;
            case u'v': out += u'\v'; break;
            default: out += c; break;  // \" \\ and any other character stand for themselves
        }
    }
    // A string that reaches the end without a closing quote fails.
    if (!closed) return std::nullopt;
    for (; i < n; ++i) {
        if (!isWhitespaceOrNewline(in[i])) return std::nullopt;  // junk after the string
    }
    return out;
}

}  // namespace

std::optional<std::string> decodeUnicode(const std::string& text) {
    std::string quoted = text;
    replaceAll(quoted, "\\u", "\\U");
    // Existing quotes are escaped so they cannot end the quoted string early.
    replaceAll(quoted, "\"", "\\\"");
    quoted = "\"" + quoted + "\"";

    UErrorCode status = U_ZERO_ERROR;
    int32_t units = 0;
    // This first pass only measures. With no buffer, ICU reports the needed length in units and
    // signals buffer overflow, which is expected here.
    u_strFromUTF8(nullptr, 0, &units, quoted.data(), static_cast<int32_t>(quoted.size()), &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return std::nullopt;
    std::u16string wide(static_cast<std::size_t>(units), u'\0');
    status = U_ZERO_ERROR;
    u_strFromUTF8(reinterpret_cast<UChar*>(wide.data()), units, nullptr, quoted.data(),
                  static_cast<int32_t>(quoted.size()), &status);
    if (U_FAILURE(status)) return std::nullopt;  // not UTF-8

    auto parsed = parseQuotedString(wide);
    if (!parsed) return std::nullopt;

    // A lone surrogate from an escape has no UTF-8 form; it becomes U+FFFD.
    const auto* src = reinterpret_cast<const UChar*>(parsed->data());
    const auto srcLength = static_cast<int32_t>(parsed->size());
    int32_t bytes = 0;
    status = U_ZERO_ERROR;
    u_strToUTF8WithSub(nullptr, 0, &bytes, src, srcLength, 0xFFFD, nullptr, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return std::nullopt;
    std::string result(static_cast<std::size_t>(bytes), '\0');
    status = U_ZERO_ERROR;
    u_strToUTF8WithSub(result.data(), bytes, nullptr, src, srcLength, 0xFFFD, nullptr, &status);
    if (U_FAILURE(status)) return std::nullopt;

    replaceAll(result, "\\r\\n", "\n");
    return result;
}

std::optional<plat::Data> compressGZip(const std::string& text) {
    // Only the bytes before the first NUL are compressed; an empty text, or one that starts with
    // NUL, gives nullopt.
    const std::size_t length = std::min(text.find('\0'), text.size());
    if (length == 0) return std::nullopt;

    z_stream stream{};
    // Level 9, window bits 31 (15 plus 16, asking zlib for a gzip header and trailer) and memory
    // level 8.
    if (deflateInit2(&stream, 9, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY) != Z_OK) return std::nullopt;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(length);

    plat::Data out;
    // A guess of a quarter of the input; the vector grows as needed.
    out.reserve(length / 4);
    unsigned char buffer[1024];
    int result;
    do {
        stream.next_out = buffer;
        stream.avail_out = sizeof buffer;
        result = deflate(&stream, Z_FINISH);
        // Only Z_OK and Z_STREAM_END let the loop go on; every other result frees the stream
        // before returning.
        if (result < Z_OK || result > Z_STREAM_END) {
            deflateEnd(&stream);
            return std::nullopt;
        }
        // Appends just the bytes that deflate wrote into the 1024-byte buffer this round.
        out.insert(out.end(), buffer, buffer + (sizeof buffer - stream.avail_out));
    } while (result != Z_STREAM_END);
    deflateEnd(&stream);
    return out;
}

std::string MD5(const std::string& text) {
    // Hashes only the bytes before the first NUL, so "ab\0cd" is hashed as "ab".
    return md5Hex(std::string_view(text.data(), std::min(text.find('\0'), text.size())));
}

// ---- Data ----

namespace {

bool isValidUtf8(const std::string& bytes) {
    const auto* s = reinterpret_cast<const uint8_t*>(bytes.data());
    const auto length = static_cast<int32_t>(bytes.size());
    for (int32_t i = 0; i < length;) {
        UChar32 c;
        U8_NEXT(s, i, length, c);
        if (c < 0) return false;
    }
    return true;
}

}  // namespace

std::optional<std::string> decompressGZip(const plat::Data& data) {
    if (data.empty()) return std::nullopt;
    // Growth step of half the input size, at least 1: a 100-byte input starts with a 150-byte
    // buffer and grows by 50 each time.
    const std::size_t half = std::max<std::size_t>(data.size() / 2, 1);

    z_stream stream{};
    stream.next_in = const_cast<Bytef*>(data.data());
    stream.avail_in = static_cast<uInt>(data.size());
    // Window bits 47 (15 plus 32) let zlib detect either a gzip or a zlib header.
    if (inflateInit2(&stream, 47) != Z_OK) return std::nullopt;

    std::string out(data.size() + half, '\0');
    std::size_t produced = 0;
    for (;;) {
        if (produced >= out.size()) out.resize(out.size() + half);
        stream.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
        stream.avail_out = static_cast<uInt>(out.size() - produced);
        int result = inflate(&stream, Z_SYNC_FLUSH);
        // produced counts everything written so far, because each output region starts at
        // produced.
        produced = out.size() - stream.avail_out;
        if (result == Z_STREAM_END) break;
        // Input that ends before the stream does makes inflate return Z_BUF_ERROR once no progress
        // is possible, and that fails the whole call.
        if (result != Z_OK) {
            inflateEnd(&stream);
            return std::nullopt;
        }
    }
    if (inflateEnd(&stream) != Z_OK) return std::nullopt;
    out.resize(produced);
    // Output that is not valid UTF-8 is rejected, so binary payloads give nullopt.
    if (!isValidUtf8(out)) return std::nullopt;
    return out;
}
