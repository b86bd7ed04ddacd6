#include "platform/device/VCardReader.h"

#include "platform/foundation/File.h"
#include "platform/foundation/Utf8.h"

#include <iconv.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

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

// Text in any encoding iconv knows, made UTF-8, one converter per encoding kept for the file.
class Decoders {
public:
    Decoders() = default;
    Decoders(const Decoders&) = delete;
    Decoders& operator=(const Decoders&) = delete;
    ~Decoders() {
        for (auto& [name, cd] : open_)
            if (cd != invalid()) iconv_close(cd);
    }

    // False when iconv knows no such encoding (or the file has opened its share of others).
    bool knows(const std::string& encoding) { return converter(encoding) != invalid(); }
    // Whether an encoding was refused only because the file had opened its share of others.
    bool pastBound(const std::string& encoding) const { return pastBound_.count(encoding) > 0; }
    // Nothing when the bytes are not text of that encoding (or it is unknown).
    std::optional<std::string> convert(const std::string& encoding, std::string_view text) {
        iconv_t cd = converter(encoding);
        if (cd == invalid()) return std::nullopt;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        std::string out;
        char* in = const_cast<char*>(text.data());
        std::size_t inLeft = text.size();
        char buffer[4096];
        // The text, then the end of its shift state (a stateful encoding may close with bytes).
        bool closing = false;
        for (;;) {
            char* to = buffer;
            std::size_t toLeft = sizeof buffer;
            const std::size_t done = closing ? iconv(cd, nullptr, nullptr, &to, &toLeft) : iconv(cd, &in, &inLeft, &to, &toLeft);
            out.append(buffer, static_cast<std::size_t>(to - buffer));
            if (done == static_cast<std::size_t>(-1)) {
                if (errno != E2BIG) return std::nullopt;  // not that encoding, or a character cut
                continue;
            }
            if (closing) break;
            closing = true;
        }
        return out;
    }

private:
    static iconv_t invalid() { return reinterpret_cast<iconv_t>(-1); }
    // Each open converter holds memory for the whole file: a file naming more encodings than
    // any book has reads the names in the rest as in an unknown one. Only converters that open
    // count, and the two the Chinese names read as are never refused. A name iconv does not
    // know is looked up once; past as many such names as no book has, none is looked up.
    static constexpr std::size_t kMaxUnknownNames = 1024;

    iconv_t converter(const std::string& encoding) {
        for (auto& [name, cd] : open_)
            if (name == encoding) return cd;
        const bool fallback = encoding == "GB18030" || encoding == "BIG5-HKSCS";
        if (!fallback && (opened_ >= VCardReader::kMaxEncodings || unknown_.size() >= kMaxUnknownNames || unknown_.count(encoding))) {
            if (opened_ >= VCardReader::kMaxEncodings && !unknown_.count(encoding) && pastBound_.size() < kMaxUnknownNames)
                pastBound_.insert(encoding);
            return invalid();
        }
        const iconv_t cd = iconv_open("UTF-8", encoding.c_str());
        if (cd == invalid()) {
            if (!fallback) unknown_.insert(encoding);
            return cd;
        }
        if (!fallback) ++opened_;
        open_.emplace_back(encoding, cd);
        return cd;
    }

    std::vector<std::pair<std::string, iconv_t>> open_;
    std::size_t opened_ = 0;  // of open_, those that count towards the bound
    std::set<std::string> unknown_;
    std::set<std::string> pastBound_;
};

// A declared encoding's name as iconv may be asked for it: letters, digits and a few marks
// (no "//" options), else empty.
std::string encodingName(std::string_view declared) {
    std::string name = trim(declared);
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
    if (name.empty() || name.size() > 40) return {};
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '.' && c != ':' && c != '+')
            return {};
    return name;
}

enum class NameText { Read, Unreadable, UnknownEncoding, EncodingPastBound };

// UTF-16 and UTF-32 declared without their byte order follow their byte-order mark (taken off
// the value), and without one are big-endian, as the standard has them: iconv would read them
// in the machine's order.
std::string withByteOrder(const std::string& charset, std::string_view& value) {
    using namespace std::string_view_literals;
    const bool sixteen = charset == "UTF-16" || charset == "UCS-2" || charset == "UNICODE";
    const bool thirtyTwo = charset == "UTF-32" || charset == "UCS-4";
    if (!sixteen && !thirtyTwo) return charset;
    const auto [little, big] = thirtyTwo ? std::pair{"\xFF\xFE\0\0"sv, "\0\0\xFE\xFF"sv} : std::pair{"\xFF\xFE"sv, "\xFE\xFF"sv};
    const std::string width = thirtyTwo ? "UTF-32" : "UTF-16";
    if (value.substr(0, little.size()) == little) {
        value.remove_prefix(little.size());
        return width + "LE";
    }
    if (value.substr(0, big.size()) == big) value.remove_prefix(big.size());
    return width + "BE";
}

// A text value as UTF-8, by its CHARSET: the Chinese ones read as their supersets (GB18030,
// BIG5-HKSCS), any other by its name; without one (or declared UTF-8) as UTF-8, and text that
// is not UTF-8 as GB18030, which older phones write without saying so. `inUtf16File`: the
// file was UTF-16, made UTF-8 before, so a value declared UTF-16 is UTF-8 now.
NameText textOf(std::string_view value, const std::string& charset, bool inUtf16File, Decoders& decoders,
                std::string& out) {
    auto take = [&out](std::optional<std::string> text) {
        if (!text) return NameText::Unreadable;
        out = std::move(*text);
        return NameText::Read;
    };
    const bool utf16 = charset.rfind("UTF-16", 0) == 0 || charset == "UCS-2" || charset == "UNICODE";
    if (charset == "GB2312" || charset == "GBK" || charset == "GB18030" || charset == "CP936" || charset == "EUC-CN")
        return take(decoders.convert("GB18030", value));
    if (charset == "BIG5" || charset == "BIG-5" || charset == "BIG5-HKSCS" || charset == "CP950")
        return take(decoders.convert("BIG5-HKSCS", value));
    if (!charset.empty() && charset != "UTF-8" && charset != "UTF8" && !(utf16 && inUtf16File)) {
        const std::string encoding = withByteOrder(charset, value);
        if (!decoders.knows(encoding))
            return decoders.pastBound(encoding) ? NameText::EncodingPastBound : NameText::UnknownEncoding;
        return take(decoders.convert(encoding, value));
    }
    if (isValidUtf8(value)) return take(std::string(value));
    auto text = decoders.convert("GB18030", value);
    if (text && isValidUtf8(*text)) return take(std::move(text));
    return NameText::Unreadable;
}

// Without control characters, the marks that turn the direction of text (a name shown with
// U+202E in it reads backwards), byte-order marks, tag characters and noncharacters, so what
// is shown is what is there.
std::string withoutControls(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        const std::size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        if (i + n > text.size()) break;  // valid UTF-8 comes in; a cut tail is dropped
        auto more = [&](std::size_t k) { return static_cast<std::uint32_t>(static_cast<unsigned char>(text[i + k]) & 0x3Fu); };
        std::uint32_t cp = c;
        if (n == 2) cp = (c & 0x1Fu) << 6 | more(1);
        if (n == 3) cp = (c & 0x0Fu) << 12 | more(1) << 6 | more(2);
        if (n == 4) cp = (c & 0x07u) << 18 | more(1) << 12 | more(2) << 6 | more(3);
        const bool drop = cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp <= 0x9F) || cp == 0x061C || cp == 0x200E ||
                          cp == 0x200F || (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069) ||
                          cp == 0xFEFF || (cp >= 0xE0000 && cp <= 0xE007F) || (cp >= 0xFDD0 && cp <= 0xFDEF) ||
                          (cp & 0xFFFEu) == 0xFFFEu;
        if (!drop) out.append(text.substr(i, n));
        i += n;
    }
    return out;
}

// UTF-16 text (by its byte-order mark, or by the zero byte beside each ASCII character that a
// vCard's own words leave) as UTF-8, with the encoding's name; nothing when it is not UTF-16.
// A lone surrogate becomes U+FFFD; an odd last byte is dropped.
std::optional<std::string> fromUtf16(std::string_view text, const char*& encoding, std::size_t maxBytes, bool& cut) {
    const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    bool little;
    std::size_t at = 0;
    if (text.size() >= 2 && byte(0) == 0xFF && byte(1) == 0xFE) little = true, at = 2;
    else if (text.size() >= 2 && byte(0) == 0xFE && byte(1) == 0xFF) little = false, at = 2;
    else {
        std::size_t low = 0, high = 0, pairs = std::min<std::size_t>(text.size(), 4096) / 2;
        for (std::size_t i = 0; i < pairs; ++i) {
            if (byte(2 * i) != 0 && byte(2 * i + 1) == 0) ++low;
            if (byte(2 * i) == 0 && byte(2 * i + 1) != 0) ++high;
        }
        if (pairs < 4 || (low * 2 <= pairs && high * 2 <= pairs)) return std::nullopt;
        little = low > high;
    }
    encoding = little ? "UTF-16LE" : "UTF-16BE";
    const auto unit = [&](std::size_t i) -> std::uint32_t {
        return little ? byte(i) | byte(i + 1) << 8 : byte(i) << 8 | byte(i + 1);
    };
    std::string out;
    out.reserve(std::min(text.size() / 2 * 3, maxBytes + 4));
    for (std::size_t i = at; i + 1 < text.size(); i += 2) {
        if (out.size() >= maxBytes) {
            cut = true;
            plat::cutUtf8(out, maxBytes);  // never inside a character
            break;
        }
        std::uint32_t cp = unit(i);
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 3 < text.size() && unit(i + 2) >= 0xDC00 && unit(i + 2) <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
            i += 2;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        appendUtf8(cp, out);
    }
    return out;
}

void tally(std::vector<std::pair<std::string, std::size_t>>& counts, const std::string& why, std::size_t n = 1) {
    const auto it = std::find_if(counts.begin(), counts.end(), [&why](const auto& t) { return t.first == why; });
    if (it == counts.end()) counts.emplace_back(why, n);
    else it->second += n;
}

struct Card {
    Person person;
    std::optional<std::string> fn;
    bool hasN = false;
    bool unreadableName = false;
    bool nameCut = false;
    std::string unknownEncoding;  // of a name left out
    std::string encodingPastBound;  // of a name left out: the file had opened its share
    std::string pictureLeftOut;  // why the card's picture is not kept
    std::string error;  // a fault of the whole card; a card with one is skipped
    // Lines that did not read and numbers past a bound, per reason; the card keeps the rest.
    std::vector<std::pair<std::string, std::size_t>> linesLeftOut, numbersLeftOut;
    bool agentFollows = false;  // an AGENT without a value: the next card is its value
    std::size_t nested = 0;  // inside an embedded agent's card, this deep
};

bool isLine(std::string_view line, std::string_view word) {
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.front()))) line.remove_prefix(1);
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.remove_suffix(1);
    return equalsNoCase(line, word);
}

// One property line of a card.
void take(Card& card, std::string_view line, bool inUtf16File, Decoders& decoders) {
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
    if (colon == std::string_view::npos) return tally(card.linesLeftOut, "a line without a value");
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
        if (p.rfind("CHARSET=", 0) == 0) charset = std::string_view(p).substr(8);
    }
    std::string decoded;
    if (qp) {
        auto text = quotedPrintable(value);
        if (!text) return tally(card.linesLeftOut, "a broken quoted-printable value");
        decoded = std::move(*text);
        value = decoded;
    }
    if (name == "VERSION") {
        const std::string v = trim(value);
        if (v != "2.1" && v != "3.0" && v != "4.0" && card.error.empty()) card.error = "an unknown version";
    } else if (name == "AGENT") {
        // The older cards hold the agent's card on the lines that follow (or begin it here).
        if (trim(value).empty()) card.agentFollows = true;
        else if (isLine(value, "BEGIN:VCARD")) card.nested = 1;
    } else if (name == "N" || name == "FN") {
        const std::string encoding = charset.empty() ? std::string() : encodingName(charset);
        if (!charset.empty() && encoding.empty()) {
            card.unknownEncoding = "?";  // no name iconv could know, not shown as it stands
            return;
        }
        // A name that reads as no text leaves the card unnamed; its numbers stay.
        std::string text;
        switch (textOf(value, encoding, inUtf16File, decoders, text)) {
        case NameText::Read: break;
        case NameText::Unreadable: card.unreadableName = true; return;
        case NameText::UnknownEncoding: card.unknownEncoding = encoding; return;
        case NameText::EncodingPastBound: card.encodingPastBound = encoding; return;
        }
        auto clean = [&card](const std::string& part) {
            std::string cleaned = trim(withoutControls(part));
            if (cleaned.size() > VCardReader::kMaxName) card.nameCut = true;
            cutUtf8(cleaned, VCardReader::kMaxName);
            return cleaned;
        };
        if (name == "FN") {
            card.fn = clean(components(text, std::nullopt).front());
            return;
        }
        const auto parts = components(text, ';');
        card.hasN = true;
        card.person.familyName = clean(parts[0]);
        card.person.givenName = parts.size() > 1 ? clean(parts[1]) : std::string();
    } else if (name == "TEL") {
        std::string number = trim(withoutControls(components(value, std::nullopt).front()));
        if (number.size() >= 4 && equalsNoCase(std::string_view(number).substr(0, 4), "tel:")) number = number.substr(4);
        if (number.empty()) return;
        if (number.size() > 64) return tally(card.numbersLeftOut, "longer than 64 bytes");
        if (!isValidUtf8(number)) return tally(card.numbersLeftOut, "not text");
        if (card.person.phoneNumbers.size() >= VCardReader::kMaxPhones)
            return tally(card.numbersLeftOut, "past " + std::to_string(VCardReader::kMaxPhones) + " in a card");
        card.person.phoneNumbers.push_back(number);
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
    // The book is bounded by the text it holds: UTF-16 takes up to twice the bytes of the same
    // text in UTF-8, so its file may be that much larger.
    if (text.size() > kMaxFileBytes) {
        text = text.substr(0, kMaxFileBytes);
        result.truncated = true;
    }
    const char* utf16 = nullptr;
    bool cut = false;
    const std::optional<std::string> fromWide = fromUtf16(text, utf16, kMaxBytes, cut);
    if (fromWide) {
        text = *fromWide;
        result.encoding = utf16;
        if (cut) result.truncated = true;
    } else if (text.size() > kMaxBytes) {
        text = text.substr(0, kMaxBytes);
        result.truncated = true;
    }

    std::optional<Card> card;
    Decoders decoders;
    // Reasons are a fixed handful of texts, so the tallies stay small whatever the text holds.
    auto skip = [&](const std::string& why) {
        ++result.skipped;
        tally(result.skippedWhy, why);
        card.reset();
    };
    auto finish = [&] {
        if (!card->error.empty()) return skip(card->error);
        Person& p = card->person;
        if (card->unreadableName) ++result.unreadableNames;
        if (card->nameCut) ++result.namesCut;
        if (!card->unknownEncoding.empty()) {
            ++result.namesInUnknownEncodings;
            auto& names = result.unknownEncodings;
            if (names.size() < 8 && std::find(names.begin(), names.end(), card->unknownEncoding) == names.end())
                names.push_back(card->unknownEncoding);
        }
        if (!card->encodingPastBound.empty()) {
            ++result.namesInEncodingsPastBound;
            auto& names = result.encodingsPastBound;
            if (names.size() < 8 && std::find(names.begin(), names.end(), card->encodingPastBound) == names.end())
                names.push_back(card->encodingPastBound);
        }
        for (const auto& [why, n] : card->linesLeftOut) {
            result.linesLeftOut += n;
            tally(result.linesLeftOutWhy, why, n);
        }
        for (const auto& [why, n] : card->numbersLeftOut) {
            result.numbersLeftOut += n;
            tally(result.numbersLeftOutWhy, why, n);
        }
        if (!card->pictureLeftOut.empty()) {
            ++result.picturesLeftOut;
            tally(result.picturesLeftOutWhy, card->pictureLeftOut);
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
            if (isLine(line, "BEGIN:VCARD")) {
                card.emplace();
                ++result.cards;
            }
            return;
        }
        const bool begins = isLine(line, "BEGIN:VCARD"), ends = isLine(line, "END:VCARD");
        const bool agentBegins = begins && card->agentFollows;
        card->agentFollows = false;
        // An embedded agent's card belongs to its person: read as none of its own.
        if (card->nested > 0 || agentBegins) {
            if (ends) --card->nested;
            else if (agentBegins) ++card->nested;
            else if (begins) skip("no END before the next card");
            else if (line.size() <= kMaxLine && equalsNoCase(line.substr(0, std::min<std::size_t>(line.size(), 6)), "AGENT:") &&
                     trim(line.substr(6)).empty())
                card->agentFollows = true;
            if (begins && !agentBegins) {
                card.emplace();
                ++result.cards;
            }
            return;
        }
        if (ends) return finish();
        if (begins) {
            skip("no END before the next card");
            card.emplace();
            ++result.cards;
            return;
        }
        if (line.size() > kMaxLine) return tally(card->linesLeftOut, "a line longer than " + std::to_string(kMaxLine) + " bytes");
        take(*card, line, fromWide.has_value(), decoders);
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
    static constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    std::size_t pos = 0;
    // Lines end in LF, CR LF, CR alone (older exports) or LF CR. Each of the two is looked for
    // with memchr, again only once passed: a photo's megabyte line costs one scan.
    auto next = [&text](char c, std::size_t from) {
        const std::size_t at = text.find(c, from);
        return at == std::string_view::npos ? text.size() : at;
    };
    std::size_t nextLf = next('\n', 0), nextCr = next('\r', 0);
    while (pos < text.size() && result.people.size() < kMaxPeople) {
        if (nextLf < pos) nextLf = next('\n', pos);
        if (nextCr < pos) nextCr = next('\r', pos);
        const std::size_t end = std::min(nextLf, nextCr);
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        // CR CR LF (a CR LF file whose LFs were made CR LF again) ends one line, not two.
        if (pos + 1 < text.size() && text[end] == '\r' && text[pos] == '\r' && text[pos + 1] == '\n') pos += 2;
        else if (pos < text.size() && (text[pos] == '\r' || text[pos] == '\n') && text[pos] != text[end]) ++pos;
        // Files joined one after the other bring their byte-order marks along.
        while (line.substr(0, 3) == kByteOrderMark) line.remove_prefix(3);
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
        if (tooLong) current.assign(kMaxLine + 1, ' ');  // marks the line, without holding it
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

namespace {

// "3 cards skipped (2 no END before the next card, 1 a line without a value)"
std::string counted(std::size_t n, const char* one, const char* many, const char* what,
                    const std::vector<std::pair<std::string, std::size_t>>& why) {
    std::string out = std::to_string(n) + " " + (n == 1 ? one : many) + " " + what;
    if (why.empty()) return out;
    out += " (";
    for (std::size_t i = 0; i < why.size(); ++i) out += (i ? ", " : "") + std::to_string(why[i].second) + " " + why[i].first;
    return out + ")";
}

}  // namespace

std::string VCardReader::Result::summary() const {
    std::vector<std::string> parts;
    if (skipped) parts.push_back(counted(skipped, "card", "cards", "skipped", skippedWhy));
    if (linesLeftOut) parts.push_back(counted(linesLeftOut, "line", "lines", "left out", linesLeftOutWhy));
    if (unreadableNames)
        parts.push_back(counted(unreadableNames, "name", "names", "in no known encoding (kept unnamed)", {}));
    if (namesInUnknownEncodings) {
        std::string names;
        for (const auto& e : unknownEncodings) names += (names.empty() ? "" : ", ") + e;
        parts.push_back(counted(namesInUnknownEncodings, "name", "names", "in an unknown encoding left out", {}) +
                        " (" + names + ")");
    }
    if (namesInEncodingsPastBound) {
        std::string names;
        for (const auto& e : encodingsPastBound) names += (names.empty() ? "" : ", ") + e;
        parts.push_back(counted(namesInEncodingsPastBound, "name", "names",
                                ("in encodings past the " + std::to_string(VCardReader::kMaxEncodings) + " one book may use left out").c_str(),
                                {}) +
                        " (" + names + ")");
    }
    if (namesCut) parts.push_back(counted(namesCut, "name", "names", ("cut to " + std::to_string(kMaxName) + " bytes").c_str(), {}));
    if (numbersLeftOut) parts.push_back(counted(numbersLeftOut, "number", "numbers", "left out", numbersLeftOutWhy));
    if (picturesLeftOut) parts.push_back(counted(picturesLeftOut, "picture", "pictures", "left out", picturesLeftOutWhy));
    if (truncated)
        parts.push_back("only the first " + std::to_string(kMaxPeople) + " people or " + std::to_string(kMaxBytes) +
                        " bytes are read");
    std::string out;
    for (const auto& p : parts) out += (out.empty() ? "" : "; ") + p;
    return out;
}

VCardReader::Result VCardReader::readFile(const std::string& path) {
    std::string why;
    bool cut = false;
    const auto bytes = file::readRegular(path, kMaxFileBytes, &why, &cut);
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
