#pragma once
// What a script answers in place of a person outside the client (the chat app's pay screen, a
// microblog's sign-in, the address book's permission question) and of the outside services
// themselves (a microblog's friend list). Each kind of question keeps a list of answers taken
// in order; the last one stays for every later question of that kind. Main thread only.
#include <cstddef>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace plat {

class SdkAnswers {
public:
    static constexpr std::size_t kMaxTextBytes = 4096;

    static SdkAnswers& shared();

    // "kind=answer[,answer...][;kind=...]", kinds and answers of letters, digits, '.', '_' and
    // '-'. A malformed or oversized text changes nothing and answers false with the reason.
    bool load(const std::string& text, std::string* error = nullptr);
    // Whether load would take the text; the reason when not.
    static bool readable(const std::string& text, std::string* error = nullptr);
    void set(const std::string& kind, std::vector<std::string> answers);
    // The next answer for the kind; none when the script has none.
    std::optional<std::string> take(const std::string& kind);
    void reset() { answers_.clear(); }

private:
    SdkAnswers() = default;
    using Parsed = std::map<std::string, std::deque<std::string>>;
    static bool parse(const std::string& text, Parsed& parsed, std::string* error);
    std::map<std::string, std::deque<std::string>> answers_;
};

}  // namespace plat
