// JSON text read straight into a Value. The library's own parser keeps every character of a
// token a second time for its error messages and takes the text a character at a time, which
// made the parse most of an ordinary reply's cost; this reader takes runs of plain bytes at
// once and builds the very values the library builds (a fuzz target compares the two).
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <string>

#include "platform/foundation/PercentEncoding.h"
#include "platform/foundation/Utf8.h"
#include "platform/foundation/Value.h"

namespace plat {

namespace {

// Bytes a text takes as they are: printable ASCII but the quote and the backslash.
constexpr auto kPlain = [] {
    struct Table {
        bool plain[256] = {};
    } t;
    for (int c = 0x20; c < 0x80; ++c) t.plain[c] = c != '"' && c != '\\';
    return t;
}();

// strtod in the C locale whatever the process's locale, for what from_chars leaves.
double cLocaleStrtod(const std::string& text) {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c ? strtod_l(text.c_str(), nullptr, c) : std::strtod(text.c_str(), nullptr);
}

class Reader {
public:
    Reader(std::string_view text, std::size_t maxDepth)
        : p_(text.data()), end_(text.data() + text.size()), maxDepth_(maxDepth) {}

    bool document(Value& out) {
        // A byte order mark may open the text, and nothing else may stand before the value.
        if (end_ - p_ >= 3 && std::memcmp(p_, "\xEF\xBB\xBF", 3) == 0) p_ += 3;
        skipSpace();
        if (!value(out, 0)) return false;
        skipSpace();
        // A NUL ends the text where a token could start (the library reads C strings so, and
        // a reply padded with NULs reads as it always has).
        return p_ == end_ || *p_ == '\0';
    }

private:
    void skipSpace() {
        while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
    }

    bool next(char c) {
        skipSpace();
        if (p_ == end_ || *p_ != c) return false;
        ++p_;
        skipSpace();
        return true;
    }

    // Past the closing bracket when it comes next.
    bool closes(char bracket) {
        skipSpace();
        if (p_ == end_ || *p_ != bracket) return false;
        ++p_;
        return true;
    }

    bool value(Value& out, std::size_t depth) {
        if (p_ == end_) return false;
        switch (*p_) {
            case '{': return object(out, depth + 1);
            case '[': return array(out, depth + 1);
            case '"': {
                std::string text;
                if (!string(text)) return false;
                out = std::move(text);
                return true;
            }
            case 't': return literal("true", out, true);
            case 'f': return literal("false", out, false);
            case 'n': return literal("null", out, nullptr);
            default: return number(out);
        }
    }

    bool object(Value& out, std::size_t depth) {
        if (depth > maxDepth_) return false;
        ++p_;
        out = Value::object();
        auto& members = *out.get_ptr<Value::object_t*>();
        if (closes('}')) return true;
        for (;;) {
            if (p_ == end_ || *p_ != '"') return false;
            std::string key;
            if (!string(key) || !next(':')) return false;
            // A repeated key keeps the last value, as the library does.
            if (!value(members[std::move(key)], depth)) return false;
            if (closes('}')) return true;
            if (!next(',')) return false;
        }
    }

    bool array(Value& out, std::size_t depth) {
        if (depth > maxDepth_) return false;
        ++p_;
        out = Value::array();
        auto& items = *out.get_ptr<Value::array_t*>();
        if (closes(']')) return true;
        for (;;) {
            if (!value(items.emplace_back(), depth)) return false;
            if (closes(']')) return true;
            if (!next(',')) return false;
        }
    }

    template <class T>
    bool literal(std::string_view word, Value& out, T v) {
        if (static_cast<std::size_t>(end_ - p_) < word.size() || std::memcmp(p_, word.data(), word.size()) != 0)
            return false;
        p_ += word.size();
        out = v;
        return true;
    }

    // From the opening quote past the closing one.
    bool string(std::string& out) {
        ++p_;
        for (;;) {
            const char* run = p_;
            for (;;) {
                while (p_ != end_ && kPlain.plain[static_cast<unsigned char>(*p_)]) ++p_;
                if (p_ == end_ || static_cast<unsigned char>(*p_) < 0x80) break;
                const std::size_t n = characterLength();
                if (n == 0) return false;
                p_ += n;
            }
            out.append(run, static_cast<std::size_t>(p_ - run));
            if (p_ == end_) return false;
            if (*p_ == '"') return ++p_, true;
            if (*p_ != '\\' || !escape(out)) return false;  // a control character, or a bad escape
        }
    }

    // The length of the well-formed UTF-8 character at p_, 0 when it is not one.
    std::size_t characterLength() const {
        const auto lead = static_cast<unsigned char>(*p_);
        const std::size_t n = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        if (static_cast<std::size_t>(end_ - p_) < n || !isValidUtf8(std::string_view(p_, n))) return 0;
        return n;
    }

    bool escape(std::string& out) {
        ++p_;
        if (p_ == end_) return false;
        switch (*p_++) {
            case '"': out += '"'; return true;
            case '\\': out += '\\'; return true;
            case '/': out += '/'; return true;
            case 'b': out += '\b'; return true;
            case 'f': out += '\f'; return true;
            case 'n': out += '\n'; return true;
            case 'r': out += '\r'; return true;
            case 't': out += '\t'; return true;
            case 'u': break;
            default: return false;
        }
        std::uint32_t cp = 0;
        if (!hex4(cp)) return false;
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            // A high surrogate stands only before a low one.
            std::uint32_t low = 0;
            if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return false;
            p_ += 2;
            if (!hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            return false;
        }
        appendUtf8(cp, out);
        return true;
    }

    bool hex4(std::uint32_t& cp) {
        if (end_ - p_ < 4) return false;
        for (int i = 0; i < 4; ++i) {
            const int digit = detail::hexValue(*p_++);
            if (digit < 0) return false;
            cp = cp << 4 | static_cast<std::uint32_t>(digit);
        }
        return true;
    }

    bool digits() {
        const char* start = p_;
        while (p_ != end_ && *p_ >= '0' && *p_ <= '9') ++p_;
        return p_ != start;
    }

    // -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?: a whole number is kept whole (unsigned
    // unless negative) while it fits 64 bits, anything else is a double, and a double past
    // the largest is not JSON, as the library reads them.
    bool number(Value& out) {
        const char* start = p_;
        if (*p_ == '-') ++p_;
        if (p_ == end_ || *p_ < '0' || *p_ > '9') return false;
        if (*p_ == '0') ++p_;
        else digits();
        bool whole = true;
        if (p_ != end_ && *p_ == '.') {
            ++p_;
            whole = false;
            if (!digits()) return false;
        }
        if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
            ++p_;
            whole = false;
            if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
            if (!digits()) return false;
        }
        if (whole) {
            if (*start == '-') {
                std::int64_t v = 0;
                if (std::from_chars(start, p_, v).ec == std::errc()) return out = v, true;
            } else {
                std::uint64_t v = 0;
                if (std::from_chars(start, p_, v).ec == std::errc()) return out = v, true;
            }
        }
        double d = 0;
        const auto read = std::from_chars(start, p_, d);
        if (read.ec != std::errc() || read.ptr != p_) d = cLocaleStrtod(std::string(start, p_));
        if (!std::isfinite(d)) return false;
        out = d;
        return true;
    }

    const char* p_;
    const char* end_;
    std::size_t maxDepth_;
};

}  // namespace

std::optional<Value> parseJson(std::string_view text, std::size_t maxDepth) {
    try {
        Value v;
        if (!Reader(text, maxDepth).document(v)) return std::nullopt;
        return v;
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace plat
