#pragma once
// Whether outside text is well-formed UTF-8 (lead and continuation bytes only, lengths 1 to 4,
// no overlong form, no surrogate, nothing past U+10FFFF), a code point's bytes, and text cut
// to a length without splitting a character.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace plat {

inline bool isValidUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t n = 0;
        std::uint32_t cp = 0, least = 0;
        if (c < 0x80) n = 1, cp = c;
        else if ((c >> 5) == 6) n = 2, cp = c & 0x1f, least = 0x80;
        else if ((c >> 4) == 14) n = 3, cp = c & 0x0f, least = 0x800;
        else if ((c >> 3) == 30) n = 4, cp = c & 0x07, least = 0x10000;
        if (n == 0 || i + n > s.size()) return false;
        for (std::size_t k = 1; k < n; ++k) {
            const auto b = static_cast<unsigned char>(s[i + k]);
            if ((b >> 6) != 2) return false;
            cp = (cp << 6) | (b & 0x3f);
        }
        if (cp < least || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return false;
        i += n;
    }
    return true;
}

// The code point's UTF-8 bytes, appended (the caller keeps to valid code points).
inline void appendUtf8(std::uint32_t cp, std::string& out) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Cuts text to at most `most` bytes, at the start of a character.
inline void cutUtf8(std::string& s, std::size_t most) {
    if (s.size() <= most) return;
    std::size_t end = most;
    while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) --end;
    s.resize(end);
}

}  // namespace plat
