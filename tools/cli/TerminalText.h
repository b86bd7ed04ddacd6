#pragma once
// Text from a server made safe to print on a terminal: control characters (C0, DEL, C1) and
// bytes that are not UTF-8 are shown escaped, so a reply cannot send escape sequences that
// move the cursor, retitle the window or rewrite what was printed before.
#include <cstdint>
#include <string>
#include <string_view>

namespace terminal_text {

inline std::string escaped(std::string_view text, bool keepLineBreaks = false) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    auto byteEscape = [&](unsigned char b) {
        out += "\\x";
        out += kHex[b >> 4];
        out += kHex[b & 0xf];
    };
    while (i < n) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            if (c == '\n' && keepLineBreaks) {
                out += '\n';
            } else if (c == '\t' && keepLineBreaks) {
                out += '\t';
            } else if (c < 0x20 || c == 0x7f) {
                switch (c) {
                case '\n': out += "\\n"; break;
                case '\r': out += "\\r"; break;
                case '\t': out += "\\t"; break;
                default: byteEscape(c);
                }
            } else {
                out += static_cast<char>(c);
            }
            ++i;
            continue;
        }
        // A whole, shortest-form UTF-8 sequence passes, except the C1 controls U+0080..U+009F.
        std::size_t len = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
        std::uint32_t cp = len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
        bool valid = len != 0 && i + len <= n;
        for (std::size_t k = 1; valid && k < len; ++k) {
            valid = (p[i + k] & 0xC0) == 0x80;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        static constexpr std::uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
        valid = valid && cp >= kMin[len] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
        if (!valid) {
            byteEscape(c);
            ++i;
        } else if (cp <= 0x9F) {
            out += "\\u00";
            out += kHex[cp >> 4];
            out += kHex[cp & 0xf];
            i += len;
        } else {
            out.append(text.substr(i, len));
            i += len;
        }
    }
    return out;
}

}  // namespace terminal_text
