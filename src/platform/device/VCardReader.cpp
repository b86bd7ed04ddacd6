#include "platform/device/VCardReader.h"

#include "platform/foundation/File.h"
#include "platform/foundation/Utf8.h"

#include <iconv.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>

namespace plat {

namespace {

bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

std::string trim(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return std::string(s.substr(b, e - b));
}

// A value's components split at unescaped separators (none: the whole value), with \n \, \;
// \\ undone. Any byte, NUL too, is the value's own.
std::vector<std::string> components(std::string_view value, std::optional<char> sep) {
    std::vector<std::string> parts(1);
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c == '\\' && i + 1 < value.size()) {
            const char n = value[++i];
            parts.back() += (n == 'n' || n == 'N') ? '\n' : n;
        } else if (sep && c == *sep) {
            parts.emplace_back();
        } else {
            parts.back() += c;
        }
    }
    return parts;
}

std::optional<Data> base64(std::string_view text) {
    Data out;
    unsigned buffer = 0;
    int bits = 0, padding = 0;
    for (char c : text) {
        int v;
        if (c >= 'A' && c <= 'Z') v = c - 'A';
        else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
        else if (c >= '0' && c <= '9') v = c - '0' + 52;
        else if (c == '+' || c == '-') v = 62;
        else if (c == '/' || c == '_') v = 63;
        else if (c == '=') { ++padding; continue; }
        else if (std::isspace(static_cast<unsigned char>(c))) continue;
        else return std::nullopt;
        if (padding) return std::nullopt;  // data after the padding
        buffer = (buffer << 6) | static_cast<unsigned>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<std::uint8_t>((buffer >> bits) & 0xff));
        }
    }
    if (out.empty()) return std::nullopt;
    return out;
}

std::optional<std::string> quotedPrintable(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '=') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[i + 1])) ||
            !std::isxdigit(static_cast<unsigned char>(text[i + 2])))
            return std::nullopt;
        out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
        i += 2;
    }
    return out;
}

// Text in the Chinese encodings of older phones, made UTF-8. GB18030 reads GB2312 and GBK as
// well (it is their superset); BIG5-HKSCS reads BIG5. One converter per encoding and reading.
class Decoders {
public:
    Decoders() = default;
    Decoders(const Decoders&) = delete;
    Decoders& operator=(const Decoders&) = delete;
    ~Decoders() {
        for (iconv_t cd : {gb_, big5_})
            if (cd != invalid()) iconv_close(cd);
    }

    // Nothing when the bytes are not text of that encoding.
    std::optional<std::string> gb18030(std::string_view text) { return convert(gb_, "GB18030", text); }
    std::optional<std::string> big5(std::string_view text) { return convert(big5_, "BIG5-HKSCS", text); }

private:
    static iconv_t invalid() { return reinterpret_cast<iconv_t>(-1); }

    static std::optional<std::string> convert(iconv_t& cd, const char* from, std::string_view text) {
        if (cd == invalid()) cd = iconv_open("UTF-8", from);
        if (cd == invalid()) return std::nullopt;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        std::string out(text.size() * 4 + 4, '\0');  // no character grows more than fourfold
        char* in = const_cast<char*>(text.data());
        std::size_t inLeft = text.size();
        char* to = out.data();
        std::size_t toLeft = out.size();
        if (iconv(cd, &in, &inLeft, &to, &toLeft) == static_cast<std::size_t>(-1) || inLeft != 0) return std::nullopt;
        if (iconv(cd, nullptr, nullptr, &to, &toLeft) == static_cast<std::size_t>(-1)) return std::nullopt;
        out.resize(out.size() - toLeft);
        return out;
    }

    iconv_t gb_ = invalid(), big5_ = invalid();
};

// A text value as UTF-8: by its CHARSET when that is a Chinese one, else as UTF-8, and text
// that is not UTF-8 as GB18030, which older phones write without saying so. Nothing when it
// reads as neither.
std::optional<std::string> textOf(std::string_view value, const std::string& charset, Decoders& decoders) {
    if (charset == "GB2312" || charset == "GBK" || charset == "GB18030" || charset == "CP936" || charset == "EUC-CN")
        return decoders.gb18030(value);
    if (charset == "BIG5" || charset == "BIG-5" || charset == "BIG5-HKSCS" || charset == "CP950")
        return decoders.big5(value);
    if (isValidUtf8(value)) return std::string(value);
    auto text = decoders.gb18030(value);
    if (text && isValidUtf8(*text)) return text;
    return std::nullopt;
}

// Without control characters and the marks that turn the direction of text (a name shown
// with U+202E in it reads backwards), so what is shown is what is there.
std::string withoutControls(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        const std::size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        if (i + n > text.size()) break;  // valid UTF-8 comes in; a cut tail is dropped
        std::uint32_t cp = c;
        if (n == 2) cp = (c & 0x1Fu) << 6 | (static_cast<unsigned char>(text[i + 1]) & 0x3Fu);
        if (n == 3)
            cp = (c & 0x0Fu) << 12 | (static_cast<unsigned char>(text[i + 1]) & 0x3Fu) << 6 |
                 (static_cast<unsigned char>(text[i + 2]) & 0x3Fu);
        const bool drop = cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp <= 0x9F) || cp == 0x061C || cp == 0x200E ||
                          cp == 0x200F || (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069);
        if (!drop || n == 4) out.append(text.substr(i, n));
        i += n;
    }
    return out;
}

// The longest start of UTF-8 text within `bytes` bytes that ends between characters.
std::string cutUtf8(std::string text, std::size_t bytes) {
    if (text.size() <= bytes) return text;
    std::size_t end = bytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    text.resize(end);
    return text;
}

struct Card {
    Person person;
    std::optional<std::string> fn;
    bool hasN = false;
    bool unreadableName = false;
    std::string pictureLeftOut;  // why the card's picture is not kept
    std::string error;  // the first fault found; a card with one is skipped
};

// One property line of a card.
void take(Card& card, std::string_view line, Decoders& decoders) {
    // The name and parameters end at the first colon outside quotes.
    std::size_t colon = std::string_view::npos;
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"') quoted = !quoted;
        if (line[i] == ':' && !quoted) {
            colon = i;
            break;
        }
    }
    if (colon == std::string_view::npos) {
        if (card.error.empty()) card.error = "a line without a value";
        return;
    }
    const std::string_view head = line.substr(0, colon);
    std::string_view value = line.substr(colon + 1);
    std::vector<std::string> params = components(head, ';');
    std::string name = upper(params.front());
    if (const auto dot = name.rfind('.'); dot != std::string::npos) name = name.substr(dot + 1);  // "item1.TEL"
    bool b64 = false, qp = false;
    std::string charset;
    for (std::size_t i = 1; i < params.size(); ++i) {
        const std::string p = upper(params[i]);
        if (p == "ENCODING=B" || p == "ENCODING=BASE64" || p == "BASE64") b64 = true;
        if (p == "ENCODING=QUOTED-PRINTABLE" || p == "QUOTED-PRINTABLE") qp = true;
        if (p.rfind("CHARSET=", 0) == 0) charset = trim(std::string_view(p).substr(8));
    }
    std::string decoded;
    if (qp) {
        auto text = quotedPrintable(value);
        if (!text) {
            if (card.error.empty()) card.error = "a broken quoted-printable value";
            return;
        }
        decoded = std::move(*text);
        value = decoded;
    }
    if (name == "VERSION") {
        const std::string v = trim(value);
        if (v != "2.1" && v != "3.0" && v != "4.0" && card.error.empty()) card.error = "an unknown version";
    } else if (name == "N" || name == "FN") {
        if (value.size() > VCardReader::kMaxName) {
            if (card.error.empty()) card.error = "a name longer than " + std::to_string(VCardReader::kMaxName) + " bytes";
            return;
        }
        // A name that reads as no text leaves the card unnamed; its numbers stay.
        const std::optional<std::string> text = textOf(value, charset, decoders);
        if (!text) {
            card.unreadableName = true;
            return;
        }
        auto clean = [](const std::string& part) { return cutUtf8(trim(withoutControls(part)), VCardReader::kMaxName); };
        if (name == "FN") {
            card.fn = clean(components(*text, std::nullopt).front());
            return;
        }
        const auto parts = components(*text, ';');
        card.hasN = true;
        card.person.familyName = clean(parts[0]);
        card.person.givenName = parts.size() > 1 ? clean(parts[1]) : std::string();
    } else if (name == "TEL") {
        std::string number = trim(withoutControls(components(value, std::nullopt).front()));
        if (number.size() >= 4 && equalsNoCase(std::string_view(number).substr(0, 4), "tel:")) number = number.substr(4);
        if (number.empty() || number.size() > 64 || !isValidUtf8(number)) return;
        if (card.person.phoneNumbers.size() < VCardReader::kMaxPhones) card.person.phoneNumbers.push_back(number);
    } else if (name == "PHOTO") {
        std::optional<Data> bytes;
        if (b64) {
            bytes = base64(value);
        } else if (value.size() > 5 && equalsNoCase(value.substr(0, 5), "data:")) {
            if (const auto comma = value.find(','); comma != std::string_view::npos &&
                                                     value.substr(0, comma).find(";base64") != std::string_view::npos)
                bytes = base64(value.substr(comma + 1));
        }
        // A picture elsewhere (an address), broken or too big is left out; the person stays.
        if (bytes && bytes->size() <= VCardReader::kMaxPicture) {
            card.person.picture = std::move(bytes);
            card.pictureLeftOut.clear();
        } else {
            card.pictureLeftOut = bytes ? "too big" : (b64 || equalsNoCase(value.substr(0, std::min<std::size_t>(value.size(), 5)), "data:"))
                                                          ? "broken"
                                                          : "not in the card";
        }
    }
}

}  // namespace

VCardReader::Result VCardReader::read(std::string_view text) {
    Result result;
    if (text.size() > kMaxBytes) {
        text = text.substr(0, kMaxBytes);
        result.truncated = true;
    }
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);

    std::optional<Card> card;
    Decoders decoders;
    // Reasons are a fixed handful of texts, so the tally stays small whatever the text holds.
    auto skip = [&](const std::string& why) {
        ++result.skipped;
        auto& tally = result.skippedWhy;
        const auto it = std::find_if(tally.begin(), tally.end(), [&why](const auto& t) { return t.first == why; });
        if (it == tally.end()) tally.emplace_back(why, 1);
        else ++it->second;
        card.reset();
    };
    auto finish = [&] {
        if (!card->error.empty()) return skip(card->error);
        Person& p = card->person;
        if (card->unreadableName) ++result.unreadableNames;
        if (!card->pictureLeftOut.empty()) {
            ++result.picturesLeftOut;
            auto& tally = result.picturesLeftOutWhy;
            const auto it = std::find_if(tally.begin(), tally.end(),
                                         [&](const auto& t) { return t.first == card->pictureLeftOut; });
            if (it == tally.end()) tally.emplace_back(card->pictureLeftOut, 1);
            else ++it->second;
        }
        if (!card->hasN || (p.familyName.empty() && p.givenName.empty())) {
            if (card->fn) p.givenName = *card->fn;
        }
        if (!p.familyName.empty() || !p.givenName.empty() || !p.phoneNumbers.empty())
            result.people.push_back(std::move(p));
        card.reset();
    };
    auto logical = [&](std::string_view line) {
        if (line.empty()) return;
        if (!card) {
            if (equalsNoCase(trim(line), "BEGIN:VCARD")) {
                card.emplace();
                ++result.cards;
            }
            return;
        }
        if (equalsNoCase(trim(line), "END:VCARD")) return finish();
        if (equalsNoCase(trim(line), "BEGIN:VCARD")) {
            skip("no END before the next card");
            card.emplace();
            ++result.cards;
            return;
        }
        if (line.size() > kMaxLine) {
            if (card->error.empty()) card->error = "a line longer than " + std::to_string(kMaxLine) + " bytes";
            return;
        }
        take(*card, line, decoders);
    };

    std::string current;
    bool tooLong = false;
    // Where the current line's first colon is, found once: a quoted-printable value goes on
    // over its soft breaks without its head being looked at again.
    std::size_t colon = std::string::npos, scanned = 0;
    bool quotedPrintableLine = false;
    auto inQuotedPrintableValue = [&] {
        if (colon == std::string::npos) {
            colon = current.find(':', scanned);
            scanned = current.size();
            if (colon == std::string::npos) return false;
            quotedPrintableLine = upper(std::string_view(current).substr(0, colon)).find("QUOTED-PRINTABLE") !=
                                  std::string::npos;
        }
        return quotedPrintableLine;
    };
    std::size_t pos = 0;
    while (pos < text.size() && result.people.size() < kMaxPeople) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const bool continues = !line.empty() && (line[0] == ' ' || line[0] == '\t');
        // A quoted-printable value of the older cards goes on after a line ending in '='.
        const bool softBreak = !current.empty() && current.back() == '=' && inQuotedPrintableValue();
        if (continues || softBreak) {
            if (softBreak) current.pop_back();
            const std::string_view more = continues ? line.substr(1) : line;
            if (current.size() + more.size() > kMaxLine) tooLong = true;
            else current.append(more);
            continue;
        }
        if (tooLong) current.assign(kMaxLine + 1, ' ');  // marks the card, without holding the line
        logical(current);
        current.assign(line);
        colon = std::string::npos;
        scanned = 0;
        tooLong = false;
    }
    if (result.people.size() < kMaxPeople) {
        if (tooLong) current.assign(kMaxLine + 1, ' ');
        logical(current);
        if (card) skip("the text ends inside the card");
    } else if (pos < text.size()) {
        result.truncated = true;
    }
    return result;
}

std::string VCardReader::Result::summary() const {
    std::string out;
    if (skipped) {
        out = std::to_string(skipped) + (skipped == 1 ? " card" : " cards") + " skipped (";
        for (std::size_t i = 0; i < skippedWhy.size(); ++i)
            out += (i ? ", " : "") + std::to_string(skippedWhy[i].second) + " " + skippedWhy[i].first;
        out += ")";
    }
    if (unreadableNames) {
        if (!out.empty()) out += "; ";
        out += std::to_string(unreadableNames) + (unreadableNames == 1 ? " name" : " names") +
               " in no known encoding (kept unnamed)";
    }
    if (picturesLeftOut) {
        if (!out.empty()) out += "; ";
        out += std::to_string(picturesLeftOut) + (picturesLeftOut == 1 ? " picture" : " pictures") + " left out (";
        for (std::size_t i = 0; i < picturesLeftOutWhy.size(); ++i)
            out += (i ? ", " : "") + std::to_string(picturesLeftOutWhy[i].second) + " " + picturesLeftOutWhy[i].first;
        out += ")";
    }
    if (truncated) {
        if (!out.empty()) out += "; ";
        out += "only the first " + std::to_string(kMaxPeople) + " people or " + std::to_string(kMaxBytes) +
               " bytes are read";
    }
    return out;
}

VCardReader::Result VCardReader::readFile(const std::string& path) {
    std::string why;
    bool cut = false;
    const auto bytes = file::readRegular(path, kMaxBytes, &why, &cut);
    if (!bytes) {
        std::fprintf(stderr, "plat: contacts: %s not read (%s)\n", path.c_str(), why.c_str());
        return {};
    }
    Result result = read(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    if (cut) result.truncated = true;
    if (result.cards == 0)
        std::fprintf(stderr, "plat: contacts: %s holds no card (%zu bytes)\n", path.c_str(), bytes->size());
    else if (const std::string summary = result.summary(); !summary.empty())
        std::fprintf(stderr, "plat: contacts: %s: %zu people; %s\n", path.c_str(), result.people.size(),
                     summary.c_str());
    return result;
}

}  // namespace plat
