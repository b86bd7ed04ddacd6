#pragma once
// Small text helpers shared by the reply models: how a model writes its fields into
// descriptions, saved dictionaries and hashes.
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
