#include "platform/device/VCardReader.h"

#include "platform/foundation/File.h"
#include "platform/foundation/Utf8.h"

#include <algorithm>
#include <cctype>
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

// A value's components split at unescaped separators, with \n \, \; \\ undone.
std::vector<std::string> components(std::string_view value, char sep) {
    std::vector<std::string> parts(1);
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c == '\\' && i + 1 < value.size()) {
            const char n = value[++i];
            parts.back() += (n == 'n' || n == 'N') ? '\n' : n;
        } else if (c == sep) {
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

struct Card {
    Person person;
    std::optional<std::string> fn;
    bool hasN = false;
    std::string error;  // the first fault found; a card with one is skipped
};

// One property line of a card.
void take(Card& card, std::string_view line) {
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
    for (std::size_t i = 1; i < params.size(); ++i) {
        const std::string p = upper(params[i]);
        if (p == "ENCODING=B" || p == "ENCODING=BASE64" || p == "BASE64") b64 = true;
        if (p == "ENCODING=QUOTED-PRINTABLE" || p == "QUOTED-PRINTABLE") qp = true;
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
        if (!isValidUtf8(value) || value.size() > VCardReader::kMaxName) {
            if (card.error.empty()) card.error = "a name that is not UTF-8 or too long";
            return;
        }
        if (name == "FN") {
            card.fn = trim(components(value, '\0').front());
            return;
        }
        const auto parts = components(value, ';');
        card.hasN = true;
        card.person.familyName = trim(parts[0]);
        card.person.givenName = parts.size() > 1 ? trim(parts[1]) : std::string();
    } else if (name == "TEL") {
        std::string number = trim(components(value, '\0').front());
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
        if (bytes && bytes->size() <= VCardReader::kMaxPicture) card.person.picture = std::move(bytes);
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
            if (equalsNoCase(trim(line), "BEGIN:VCARD")) card.emplace();
            return;
        }
        if (equalsNoCase(trim(line), "END:VCARD")) return finish();
        if (equalsNoCase(trim(line), "BEGIN:VCARD")) {
            skip("no END before the next card");
            card.emplace();
            return;
        }
        if (line.size() > kMaxLine) {
            if (card->error.empty()) card->error = "a line longer than " + std::to_string(kMaxLine) + " bytes";
            return;
        }
        take(*card, line);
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
    if (const std::string summary = result.summary(); !summary.empty())
        std::fprintf(stderr, "plat: contacts: %s: %zu people; %s\n", path.c_str(), result.people.size(),
                     summary.c_str());
    return result;
}

}  // namespace plat
