#pragma once
// Percent-encoded text as a URL's query or a form carries it: "%41" is "A" and "+" a space.
#include <optional>
#include <string>
#include <string_view>

namespace plat {

namespace detail {
inline int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
// Strict: nullopt for a "%" without two hex digits after it; else such a "%" stays as it is.
inline std::optional<std::string> percentDecode(std::string_view text, bool strict) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i] == '+' ? ' ' : text[i];
            continue;
        }
        const int hi = i + 2 < text.size() ? hexValue(text[i + 1]) : -1;
        const int lo = i + 2 < text.size() ? hexValue(text[i + 2]) : -1;
        if (hi < 0 || lo < 0) {
            if (strict) return std::nullopt;
            out += '%';
            continue;
        }
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return out;
}
}  // namespace detail

// Decoded, a "%" that escapes nothing kept as it is.
inline std::string percentDecoded(std::string_view text) { return *detail::percentDecode(text, false); }
// Decoded; nullopt when a "%" escapes nothing.
inline std::optional<std::string> percentDecodedStrictly(std::string_view text) {
    return detail::percentDecode(text, true);
}

}  // namespace plat
