/*
 * Parses scripted answers from "kind=answer,answer;kind=..." text into a queue per kind and hands
 * them out one at a time. parse() checks the text into a separate map. load() copies that map over
 * the stored answers only once the whole text has passed, and readable() runs the same parse and
 * throws the result away. take() reads from the front of a kind's queue but never pops its last
 * entry, so that answer repeats.
 */
#include "platform/foundation/SdkAnswers.h"

#include "platform/foundation/Services.h"

#include <cctype>

namespace plat {

namespace {

bool isWord(const std::string& s) {
    // The 64-byte cap and the character set keep each kind and answer to a single token; an empty
    // string fails, so "pay=" or "pay=a,,b" is rejected.
    if (s.empty() || s.size() > 64) return false;
    for (char c : s) {
        const auto u = static_cast<unsigned char>(c);
        if (!std::isalnum(u) && c != '.' && c != '_' && c != '-') return false;
    }
    return true;
}

std::vector<std::string> split(const std::string& text, char sep) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    // An empty text, or one with no separator, gives one part; "a;;b" gives "a", "", "b", and the
    // caller decides what an empty part means.
    for (;;) {
        const auto at = text.find(sep, start);
        parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return parts;
        start = at + 1;
    }
}

}  // namespace

SdkAnswers& SdkAnswers::shared() {
    return *Singleton<SdkAnswers>::instance([] { return std::shared_ptr<SdkAnswers>(new SdkAnswers()); });
}

bool SdkAnswers::load(const std::string& text, std::string* error) {
    Parsed parsed;
    if (!parse(text, parsed, error)) return false;
    // Merges: kinds absent from the text keep their earlier answers, and those present are
    // replaced whole.
    for (auto& [kind, list] : parsed) answers_[kind] = std::move(list);
    return true;
}

bool SdkAnswers::readable(const std::string& text, std::string* error) {
    Parsed parsed;
    return parse(text, parsed, error);
}

bool SdkAnswers::parse(const std::string& text, Parsed& parsed, std::string* error) {
    auto fail = [error](std::string why) {
        if (error) *error = std::move(why);
        return false;
    };
    if (text.size() > kMaxTextBytes) return fail("longer than " + std::to_string(kMaxTextBytes) + " bytes");
    for (const auto& entry : split(text, ';')) {
        if (entry.empty()) continue;
        const auto eq = entry.find('=');
        if (eq == std::string::npos) return fail("\"" + entry + "\" has no '='");
        const std::string kind = entry.substr(0, eq);
        if (!isWord(kind)) return fail("\"" + kind + "\" is no kind");
        auto& list = parsed[kind];
        // A kind given twice in one text keeps only its later list.
        list.clear();
        for (const auto& answer : split(entry.substr(eq + 1), ',')) {
            if (!isWord(answer)) return fail("\"" + answer + "\" is no answer for " + kind);
            list.push_back(answer);
        }
    }
    return true;
}

void SdkAnswers::set(const std::string& kind, std::vector<std::string> answers) {
    if (answers.empty()) {
        answers_.erase(kind);
        return;
    }
    answers_[kind] = std::deque<std::string>(answers.begin(), answers.end());
}

std::optional<std::string> SdkAnswers::take(const std::string& kind) {
    auto it = answers_.find(kind);
    if (it == answers_.end() || it->second.empty()) return std::nullopt;
    std::string answer = it->second.front();
    if (it->second.size() > 1) it->second.pop_front();
    return answer;
}

}  // namespace plat
