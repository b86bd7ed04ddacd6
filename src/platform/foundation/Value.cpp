/*
 * Wraps binary data in a Value, prints any Value in the "%@" form, formats numbers, and measures
 * and cuts UTF-8 text in UTF-16 units. describe() sends collections to appendCollection and
 * everything else to appendScalar, which quotes texts only when they sit inside a collection.
 * appendCollection and appendElement recurse into each other, carrying an indent level.
 * plainNumber turns the scientific output of std::to_chars into positional digits. sequenceAt
 * decodes one UTF-8 sequence at a time for both UTF-16 functions, and any malformed byte counts as
 * one unit of its own.
 */
#include "platform/foundation/Value.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace plat {

Value dataValue(Data bytes) { return Value::binary(std::move(bytes)); }

bool isData(const Value& v) { return v.is_binary(); }

Data dataOf(const Value& v) {
    if (!v.is_binary()) return {};
    // Copies the binary's bytes into a new Data.
    const auto& b = v.get_binary();
    return Data(b.begin(), b.end());
}

Data dataFromString(std::string_view text) { return Data(text.begin(), text.end()); }

std::string stringFromData(const Data& bytes) { return std::string(bytes.begin(), bytes.end()); }

// ---- describe ----------------------------------------------------------------------------

namespace {

std::string nonFinite(double d) {
    if (std::isnan(d)) return "nan";
    return d < 0 ? "-inf" : "inf";
}

// A space goes after every fourth byte, so {0x0a,0x1b,0x2c,0x3d,0x4e} prints "<0a1b2c3d 4e>" and
// no bytes print "<>".
void appendHex(std::string& out, const std::vector<std::uint8_t>& bytes) {
    static const char* digits = "0123456789abcdef";
    out += '<';
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0 && i % 4 == 0) out += ' ';
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 0xf];
    }
    out += '>';
}

// Inside a collection a text stays bare only when it is plain ASCII letters and digits.
void appendQuotedIfNeeded(std::string& out, const std::string& s) {
    // An empty text starts as not plain, so it is written as "" rather than as nothing.
    bool plain = !s.empty();
    for (unsigned char c : s) {
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) {
            plain = false;
            break;
        }
    }
    if (plain) {
        out += s;
        return;
    }
    out += '"';
    // Only the quote, backslash, newline, tab and carriage return are escaped; every other byte,
    // non-ASCII included, is copied as it is.
    for (char c : s) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            default: out += c;
        }
    }
    out += '"';
}

void appendScalar(std::string& out, const Value& v, bool inCollection) {
    // Booleans print as 1 and 0. Objects and arrays reach the default case and add nothing,
    // because describe() and appendElement send them to appendCollection instead.
    switch (v.type()) {
        case Value::value_t::null:
        case Value::value_t::discarded: out += inCollection ? "\"<null>\"" : "(null)"; break;
        case Value::value_t::boolean: out += v.get<bool>() ? "1" : "0"; break;
        case Value::value_t::number_integer: out += std::to_string(v.get<std::int64_t>()); break;
        case Value::value_t::number_unsigned: out += std::to_string(v.get<std::uint64_t>()); break;
        case Value::value_t::number_float: out += describeDouble(v.get<double>()); break;
        case Value::value_t::string:
            if (inCollection) {
                appendQuotedIfNeeded(out, v.get_ref<const std::string&>());
            } else {
                out += v.get_ref<const std::string&>();
            }
            break;
        case Value::value_t::binary: appendHex(out, v.get_binary()); break;
        default: break;
    }
}

void appendCollection(std::string& out, const Value& v, int level);

void appendElement(std::string& out, const Value& v, int level) {
    // A nested collection is indented by its own level before its bracket, so at level 1 it reads
    // "a =     {" after the key's " = ".
    if (v.is_object() || v.is_array()) {
        out.append(std::size_t(level) * 4, ' ');
        appendCollection(out, v, level);
    } else {
        appendScalar(out, v, true);
    }
}

// A collection whose closing bracket sits at `level` indents; entries one level deeper.
void appendCollection(std::string& out, const Value& v, int level) {
    // nlohmann::json keeps object keys in a std::map by default, so they come out sorted. An empty
    // object prints "{\n}" and an empty array "(\n)".
    const std::string inner(std::size_t(level + 1) * 4, ' ');
    if (v.is_object()) {
        out += "{\n";
        for (auto it = v.begin(); it != v.end(); ++it) {
            out += inner;
            appendQuotedIfNeeded(out, it.key());
            out += " = ";
            appendElement(out, it.value(), level + 1);
            out += ";\n";
        }
        out.append(std::size_t(level) * 4, ' ');
        out += '}';
    } else {
        out += "(\n";
        bool first = true;
        for (const auto& e : v) {
            // The separator goes before every element but the first, so the last element has no
            // trailing comma.
            if (!first) out += ",\n";
            first = false;
            out += inner;
            appendElement(out, e, level + 1);
        }
        if (!first) out += '\n';
        out.append(std::size_t(level) * 4, ' ');
        out += ')';
    }
}

// A number as people and the server read it: the fewest digits that read back as the same
// value, at most maxDigits of them (a value that needs more is rounded to that many), written
// without an exponent: "20", "12.5", "0.001", "10000000".
template <typename T>
std::string plainNumber(T value, int maxDigits) {
    // Infinities and NaN never reach std::to_chars; they print as "inf", "-inf" or "nan".
    if (!std::isfinite(value)) return nonFinite(double(value));
    char buf[64];
    auto end = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific).ptr;
    std::string_view sci(buf, std::size_t(end - buf));
    // Counts the significant digits of the mantissa, leaving out the sign and the point:
    // "-1.25e+01" has 3.
    auto mantissaDigits = [&] {
        const std::string_view m = sci.substr(0, sci.find('e'));
        return int(m.size()) - (m.front() == '-') - (m.find('.') != std::string_view::npos);
    };
    // The shortest form needed more digits than allowed, so it is printed again with maxDigits - 1
    // digits after the point. For example, 0.30000000000000004 needs 17 digits; the reprint gives
    // "3.000000000000000e-01", which the zero-stripping below turns into "0.3".
    if (mantissaDigits() > maxDigits) {
        end = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, maxDigits - 1).ptr;
        sci = std::string_view(buf, std::size_t(end - buf));
    }
    const std::size_t e = sci.find('e');
    int exponent = 0;
    // The '+' of the exponent is skipped because std::from_chars does not accept a leading plus
    // sign.
    std::from_chars(sci.data() + e + 1 + (sci[e + 1] == '+'), sci.data() + sci.size(), exponent);
    std::string digits;
    for (char c : sci.substr(0, e))
        if (c >= '0' && c <= '9') digits += c;
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

    // signbit also catches -0.0, which prints as "-0".
    std::string text = value < 0 || std::signbit(value) ? "-" : "";
    // Traces: "1.25e+01" gives whole 2 and "12.5"; "1e-03" gives whole -2 and "0.001"; "1e+07"
    // gives whole 8 and "10000000".
    const int whole = exponent + 1;  // digits before the point
    if (whole <= 0) {
        text += "0.";
        text.append(std::size_t(-whole), '0');
        text += digits;
    } else if (std::size_t(whole) >= digits.size()) {
        text += digits;
        text.append(std::size_t(whole) - digits.size(), '0');
    } else {
        text += digits.substr(0, std::size_t(whole));
        text += '.';
        text += digits.substr(std::size_t(whole));
    }
    return text;
}

}  // namespace

std::string describeDouble(double d) { return plainNumber(d, 16); }

// The float overload of std::to_chars finds the shortest float digits, so 0.1f prints "0.1" and
// not the digits of its double value.
std::string describeFloat(float f) { return plainNumber(f, 7); }

std::string generalNumber(double d) {
    // Non-finite values print with the same words as describe().
    if (!std::isfinite(d)) return nonFinite(d);
    char buf[64];
    const auto end = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::general, 16).ptr;
    return std::string(buf, end);
}

std::string describe(const Value& v) {
    std::string out;
    if (v.is_object() || v.is_array()) {
        appendCollection(out, v, 0);
    } else {
        appendScalar(out, v, false);
    }
    return out;
}

std::string describe(const Value* v) { return v ? describe(*v) : std::string("(null)"); }

// ---- UTF-16 lengths ----------------------------------------------------------------------

namespace {

// Length in bytes of the well-formed UTF-8 sequence at i and its UTF-16 units; {1, 1} when the
// byte there does not start one.
std::pair<std::size_t, std::size_t> sequenceAt(std::string_view s, std::size_t i) {
    // Example: C3 A9 decodes to U+00E9 and answers {2, 1}. A four-byte sequence answers {4, 2}. A
    // stray continuation byte or a cut-off sequence answers {1, 1}, so the walk moves on by one
    // byte.
    const auto b = static_cast<unsigned char>(s[i]);
    std::size_t n = 0;
    std::uint32_t cp = 0;
    if (b < 0x80) return {1, 1};
    if ((b & 0xE0) == 0xC0) {
        n = 2;
        cp = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
        n = 3;
        cp = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
        n = 4;
        cp = b & 0x07;
    } else {
        return {1, 1};
    }
    if (i + n > s.size()) return {1, 1};
    for (std::size_t k = 1; k < n; ++k) {
        const auto c = static_cast<unsigned char>(s[i + k]);
        if ((c & 0xC0) != 0x80) return {1, 1};
        cp = (cp << 6) | (c & 0x3F);
    }
    // Rejects an overlong form such as C0 80, which decodes to 0 in two bytes.
    const bool overlong = (n == 2 && cp < 0x80) || (n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000);
    if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {1, 1};
    return {n, n == 4 ? 2 : 1};
}

}  // namespace

// Example: "a", "é" and one character outside the BMP count 1 + 1 + 2 = 4 units.
std::size_t utf16Length(std::string_view utf8) {
    std::size_t units = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        auto [bytes, u] = sequenceAt(utf8, i);
        i += bytes;
        units += u;
    }
    return units;
}

std::string utf16Substr(std::string_view utf8, std::size_t start, std::size_t len) {
    // A start + len that would wrap around is clamped to SIZE_MAX, so a huge len means "to the
    // end".
    const std::size_t end = len > SIZE_MAX - start ? SIZE_MAX : start + len;
    std::string out;
    std::size_t pos = 0;
    for (std::size_t i = 0; i < utf8.size() && pos < end;) {
        auto [bytes, u] = sequenceAt(utf8, i);
        // A character is kept only if all its units lie inside the range. With "a", a surrogate
        // pair and "b", and a range of start 2, len 2, the pair at units 1 to 2 crosses the start
        // and is dropped, and the result is "b".
        if (pos >= start && pos + u <= end) out.append(utf8.substr(i, bytes));
        i += bytes;
        pos += u;
    }
    return out;
}

}  // namespace plat
