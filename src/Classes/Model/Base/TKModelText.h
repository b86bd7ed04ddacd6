#pragma once
// Small text helpers shared by the reply models: how a model writes its fields into
// descriptions, saved dictionaries and hashes.
#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tkmodel {

// "%@" of a text: an absent one reads "(null)".
inline std::string obj(const std::optional<std::string>& text) { return text ? *text : std::string("(null)"); }

// "%f" of a number, however long; a float passes as a float first (39.9f prints "39.900002").
// The server parameters are written with it too.
inline std::string fmtF(double value) {
    // Every request's coordinates and many model fields pass here, and a saved list thousands
    // of times: to_chars gives printf's digits (both round the exact value, ties to even)
    // without printf's big-number arithmetic. The largest double takes 316 characters.
    char shortText[64];
    // Below 2^43 (every coordinate and fraction a model holds), the exact value times 10^6,
    // rounded half to even, in 128-bit integers: a tenth of to_chars' work, the same digits.
    if (std::isfinite(value) && std::fabs(value) < 0x1p43) {
        const auto bits = std::bit_cast<std::uint64_t>(value);
        const int biased = static_cast<int>((bits >> 52) & 0x7FF);
        const std::uint64_t mantissa = (bits & ((std::uint64_t{1} << 52) - 1)) | (biased ? std::uint64_t{1} << 52 : 0);
        const int shift = 1075 - std::max(biased, 1);  // value = mantissa / 2^shift, shift > 10
        const unsigned __int128 scaled = static_cast<unsigned __int128>(mantissa) * 1000000u;
        std::uint64_t millionths = 0;  // below 2^63
        if (shift < 120) {
            const unsigned __int128 one = 1;
            const unsigned __int128 rest = scaled & ((one << shift) - 1), half = one << (shift - 1);
            millionths = static_cast<std::uint64_t>(scaled >> shift);
            if (rest > half || (rest == half && (millionths & 1))) ++millionths;
        }
        char* end = shortText + sizeof shortText;
        char* at = end;
        std::uint64_t whole = millionths / 1000000, fraction = millionths % 1000000;
        for (int i = 0; i < 6; ++i, fraction /= 10) *--at = static_cast<char>('0' + fraction % 10);
        *--at = '.';
        do *--at = static_cast<char>('0' + whole % 10);
        while (whole /= 10);
        if (std::signbit(value)) *--at = '-';
        return std::string(at, end);
    }
    if (std::isfinite(value)) {
        const auto made = std::to_chars(shortText, shortText + sizeof shortText, value, std::chars_format::fixed, 6);
        if (made.ec == std::errc()) return std::string(shortText, made.ptr);
    }
    const int length = std::snprintf(shortText, sizeof shortText, "%f", value);
    if (length <= 0) return {};
    if (static_cast<std::size_t>(length) < sizeof shortText) return std::string(shortText, static_cast<std::size_t>(length));
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::snprintf(text.data(), text.size(), "%f", value);
    text.resize(static_cast<std::size_t>(length));
    return text;
}

inline std::string fmtD(std::int32_t value) { return std::to_string(value); }

// Splits at every separator; empty parts are kept ("a:" gives "a" and "").
inline std::vector<std::string> split(const std::string& text, const std::string& separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t at = text.find(separator, start);
        if (at == std::string::npos) break;
        parts.push_back(text.substr(start, at - start));
        start = at + separator.size();
    }
    parts.push_back(text.substr(start));
    return parts;
}

inline std::size_t hashText(const std::string& text) { return std::hash<std::string>{}(text); }

}  // namespace tkmodel
