/*
 * Builds condition trees from shared, immutable nodes, and reads the text form through a Lexer
 * that turns text into tokens and a recursive-descent Parser that keeps one token of lookahead.
 * The lexer consumes the arguments in order: a bare "%@" becomes an Argument token carrying its
 * value, while a "%@" inside quotes is spliced into the quoted text as plat::describe prints it.
 * The parser ranks OR below AND below NOT below parentheses and comparisons, and counts each NOT
 * and each parenthesis against kMaxNesting. It records the first failure in error_, and run
 * accepts a result only when all the text and every argument have been used.
 */
#include "orvan-framework/Library/OVPredicate.h"

#include <cctype>
#include <charconv>
#include <cstdint>
#include <utility>

// One node shape serves every kind: key, op and value matter for Comparison, parts for And, Or and
// Not, and constant for Constant; the other fields keep their defaults.
struct OVPredicate::Node {
    Kind kind = Kind::Constant;
    std::string key;
    Operator op = Operator::EqualTo;
    plat::Value value;
    std::vector<OVPredicate> parts;
    bool constant = false;
};

// Each factory below passes a freshly made node, so the accessors dereference node_ without a
// check; copies of an OVPredicate share the same const node.
OVPredicate::OVPredicate(std::shared_ptr<const Node> node) : node_(std::move(node)) {}

OVPredicate OVPredicate::comparison(std::string key, Operator op, plat::Value value) {
    auto n = std::make_shared<Node>();
    n->kind = Kind::Comparison;
    n->key = std::move(key);
    n->op = op;
    n->value = std::move(value);
    return OVPredicate(std::move(n));
}

// The parts are kept as given, including an empty list or a single part; only the parser folds a
// single part away.
OVPredicate OVPredicate::andPredicate(std::vector<OVPredicate> parts) {
    auto n = std::make_shared<Node>();
    n->kind = Kind::And;
    n->parts = std::move(parts);
    return OVPredicate(std::move(n));
}

OVPredicate OVPredicate::orPredicate(std::vector<OVPredicate> parts) {
    auto n = std::make_shared<Node>();
    n->kind = Kind::Or;
    n->parts = std::move(parts);
    return OVPredicate(std::move(n));
}

// The one operand is stored as parts[0], so subpredicates() answers a list of exactly one.
OVPredicate OVPredicate::notPredicate(OVPredicate part) {
    auto n = std::make_shared<Node>();
    n->kind = Kind::Not;
    n->parts.push_back(std::move(part));
    return OVPredicate(std::move(n));
}

OVPredicate OVPredicate::constant(bool value) {
    auto n = std::make_shared<Node>();
    n->kind = Kind::Constant;
    n->constant = value;
    return OVPredicate(std::move(n));
}

// Asked on a kind they do not belong to, these answer the node defaults: an empty key, EqualTo, a
// null value, no parts, false.
OVPredicate::Kind OVPredicate::kind() const { return node_->kind; }
const std::string& OVPredicate::key() const { return node_->key; }
OVPredicate::Operator OVPredicate::op() const { return node_->op; }
const plat::Value& OVPredicate::value() const { return node_->value; }
const std::vector<OVPredicate>& OVPredicate::subpredicates() const { return node_->parts; }
bool OVPredicate::constantValue() const { return node_->constant; }

namespace {

// A default Token has type End, which is what next() leaves in place when only whitespace remains.
struct Token {
    enum Type { End, Word, Text, Number, Symbol, Argument } type = End;
    std::string text;   // Word, Text, Symbol
    plat::Value value;  // Number, Argument
};

// The casts to unsigned char keep negative char values, such as bytes of UTF-8 text, out of the
// <cctype> functions, where they are undefined.
bool isWordStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool isWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Used to match keywords without regard to case, so "and", "And" and "AND" all read as AND.
std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// The match is case-insensitive, so "nil" or "Contains" can never be used as an attribute name.
bool isReserved(std::string_view word) {
    static const char* const reserved[] = {
        "AND", "OR", "NOT", "IN", "CONTAINS", "BEGINSWITH", "ENDSWITH", "LIKE", "MATCHES",
        "YES", "NO", "TRUE", "FALSE", "NIL", "NULL", "TRUEPREDICATE", "FALSEPREDICATE"};
    const std::string u = upper(word);
    for (const char* r : reserved)
        if (u == r) return true;
    return false;
}

// Examples: "status" passes; "2x" fails on its first character; "a.b" fails because '.' is not a
// word character; "null" fails as reserved.
bool isKeyName(std::string_view s) {
    if (s.empty() || !isWordStart(s.front())) return false;
    for (char c : s)
        if (!isWordChar(c)) return false;
    return !isReserved(s);
}

// The text of an argument placed inside quotes: what a format prints for it.
std::string argumentText(const plat::Value& v) { return plat::describe(v); }

// Holds only a view of the text, so the text must outlive the lexer. args_ is null for the plain
// parse, and then no placeholder is filled. used_ counts the arguments taken so far, from bare and
// quoted placeholders alike.
class Lexer {
public:
    Lexer(std::string_view text, const std::vector<plat::Value>* args) : s_(text), args_(args) {}

    // Answers true with a token, with an End token at the end of the text, or false with error
    // set; t is reset on every call so no field of the previous token survives.
    bool next(Token& t, std::string& error) {
        t = Token{};
        while (pos_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[pos_]))) ++pos_;
        if (pos_ >= s_.size()) return true;
        const char c = s_[pos_];
        if (c == '\'' || c == '"') return quoted(t, error);
        if (c == '%') return placeholder(t, error);
        // Keywords and attribute names both come out as Word; the parser tells them apart.
        if (isWordStart(c)) {
            const std::size_t start = pos_;
            while (pos_ < s_.size() && isWordChar(s_[pos_])) ++pos_;
            t.type = Token::Word;
            t.text = std::string(s_.substr(start, pos_ - start));
            return true;
        }
        // A number starts with a digit, or with '-', '+' or '.' followed by a digit or '.'. So
        // "-5" and ".5" are numbers, while "- 5" falls through to the symbol table and fails on
        // '-'.
        if (std::isdigit(static_cast<unsigned char>(c)) ||
            ((c == '-' || c == '+' || c == '.') && pos_ + 1 < s_.size() &&
             (std::isdigit(static_cast<unsigned char>(s_[pos_ + 1])) || s_[pos_ + 1] == '.')))
            return number(t, error);
        // The two-character symbols come first, so "<=" is read as one symbol and not as "<"
        // followed by "=". Likewise "a<-3" reads "<" here and then "-3" as a number.
        static const char* const symbols[] = {"==", "!=", "<>", "<=", "=<", ">=", "=>", "&&",
                                              "||", "=",  "<",  ">",  "!",  "(",  ")",  "{",
                                              "}",  ","};
        for (const char* sym : symbols) {
            const std::string_view sv(sym);
            if (s_.substr(pos_, sv.size()) == sv) {
                pos_ += sv.size();
                t.type = Token::Symbol;
                t.text = std::string(sv);
                return true;
            }
        }
        error = "unexpected character '" + std::string(1, c) + "'";
        return false;
    }

    // Lets the parser tell, once the text is done, that arguments were left over.
    bool argumentsLeft() const { return args_ && used_ < args_->size(); }

private:
    bool takeArgument(plat::Value& out, std::string& error) {
        if (!args_ || used_ >= args_->size()) {
            error = "more placeholders than arguments";
            return false;
        }
        out = (*args_)[used_++];
        return true;
    }

    bool quoted(Token& t, std::string& error) {
        const char quote = s_[pos_++];
        std::string text;
        while (pos_ < s_.size()) {
            const char c = s_[pos_++];
            if (c == quote) {
                t.type = Token::Text;
                t.text = std::move(text);
                return true;
            }
            if (c == '\\') {
                // A backslash as the last character leaves the loop and ends in the unterminated
                // error.
                if (pos_ >= s_.size()) break;
                const char e = s_[pos_++];
                text += e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e;
                continue;
            }
            // With args_ null, as in the plain parse, "%@" inside quotes stays literal text. A '%'
            // followed by any other character is also kept as it is.
            if (c == '%' && args_ && pos_ < s_.size()) {
                if (s_[pos_] == '@') {
                    ++pos_;
                    plat::Value arg;
                    if (!takeArgument(arg, error)) return false;
                    // The argument is added as finished text, so whatever it contains is never
                    // read as condition syntax.
                    text += argumentText(arg);
                    continue;
                }
                if (s_[pos_] == '%') {
                    ++pos_;
                    text += '%';
                    continue;
                }
            }
            text += c;
        }
        error = "unterminated quoted text";
        return false;
    }

    // A bare "%@" yields an Argument token; the parser takes its value as a key or as a value,
    // depending on where it stands.
    bool placeholder(Token& t, std::string& error) {
        if (!args_ || s_.substr(pos_, 2) != "%@") {
            error = "unexpected '%'";
            return false;
        }
        pos_ += 2;
        t.type = Token::Argument;
        return takeArgument(t.value, error);
    }

    // The scan accepts digits, '.', and 'e' or 'E' with an optional sign after it, and leaves the
    // checking to from_chars. "1.2.3" is scanned whole, then fails as a bad number because the
    // double parse stops at the second '.'.
    bool number(Token& t, std::string& error) {
        const std::size_t start = pos_;
        if (s_[pos_] == '-' || s_[pos_] == '+') ++pos_;
        bool fractional = false;
        while (pos_ < s_.size()) {
            const char c = s_[pos_];
            if (std::isdigit(static_cast<unsigned char>(c))) {
                ++pos_;
            } else if (c == '.' || c == 'e' || c == 'E') {
                fractional = true;
                ++pos_;
                if ((c == 'e' || c == 'E') && pos_ < s_.size() && (s_[pos_] == '-' || s_[pos_] == '+'))
                    ++pos_;
            } else {
                break;
            }
        }
        std::string_view text = s_.substr(start, pos_ - start);
        // std::from_chars rejects a leading '+', so it is stripped here; a leading '-' stays.
        if (!text.empty() && text.front() == '+') text.remove_prefix(1);
        t.type = Token::Number;
        // Text with no '.' or exponent is tried as int64 first. Text that fails that, such as
        // "9223372036854775808" overflowing with result_out_of_range, is read again as a double.
        if (!fractional) {
            std::int64_t n = 0;
            auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
            if (ec == std::errc() && end == text.data() + text.size()) {
                t.value = n;
                return true;
            }
        }
        double d = 0;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), d);
        if (ec != std::errc() || end != text.data() + text.size()) {
            error = "bad number '" + std::string(text) + "'";
            return false;
        }
        t.value = d;
        return true;
    }

    std::string_view s_;
    const std::vector<plat::Value>* args_;
    std::size_t pos_ = 0;
    std::size_t used_ = 0;
};

// Grammar: or := and {(OR | ||) and}; and := not {(AND | &&) not}; not := (NOT | !) not | primary;
// primary := '(' or ')' | TRUEPREDICATE | FALSEPREDICATE | comparison.
class Parser {
public:
    Parser(std::string_view text, const std::vector<plat::Value>* args) : lexer_(text, args) {}

    // The first advance primes tok_. After the tree is read, the text must be at End and every
    // argument used. For example, parse("a == %@", {1, 2}) fails with "more arguments than
    // placeholders".
    std::optional<OVPredicate> run(std::string& error) {
        if (!advance()) return fail(error);
        auto p = parseOr();
        if (!p) return fail(error);
        if (tok_.type != Token::End) {
            error_ = "unexpected " + describe(tok_);
            return fail(error);
        }
        if (lexer_.argumentsLeft()) {
            error_ = "more arguments than placeholders";
            return fail(error);
        }
        return p;
    }

private:
    std::optional<OVPredicate> fail(std::string& error) {
        error = error_;
        return std::nullopt;
    }

    // A lexer failure writes its message into error_, so every caller only has to return nullopt.
    bool advance() { return lexer_.next(tok_, error_); }

    static std::string describe(const Token& t) {
        switch (t.type) {
            case Token::End: return "end of text";
            case Token::Word:
            case Token::Symbol: return "'" + t.text + "'";
            case Token::Text: return "quoted text";
            case Token::Number: return "number";
            case Token::Argument: return "argument";
        }
        return "token";
    }

    // Counts a level of nesting for the scope of the returned guard; false when too deep.
    struct Level {
        // Built as Level{++depth_}: the depth rises before tooDeep checks it and falls back when
        // the guard leaves scope, on success and on every failing return.
        int& depth;
        ~Level() { --depth; }
    };
    // With kMaxLevels 24, kMaxNesting is 11. Eleven nested parentheses or NOTs pass, and the
    // twelfth brings depth to 12 and fails.
    bool tooDeep(const Level& level) {
        if (level.depth <= OVPredicate::kMaxNesting) return false;
        error_ = "condition nested deeper than " + std::to_string(OVPredicate::kMaxNesting) + " levels";
        return true;
    }

    bool isWord(const char* w) const { return tok_.type == Token::Word && upper(tok_.text) == w; }
    bool isSymbol(const char* s) const { return tok_.type == Token::Symbol && tok_.text == s; }

    // "a OR b OR c" becomes one Or node with three parts rather than nested pairs, which keeps the
    // tree shallow. A single operand comes back without any wrapper.
    std::optional<OVPredicate> parseOr() {
        std::vector<OVPredicate> parts;
        auto first = parseAnd();
        if (!first) return std::nullopt;
        parts.push_back(std::move(*first));
        while (isWord("OR") || isSymbol("||")) {
            if (!advance()) return std::nullopt;
            auto next = parseAnd();
            if (!next) return std::nullopt;
            parts.push_back(std::move(*next));
        }
        if (parts.size() == 1) return std::move(parts.front());
        return OVPredicate::orPredicate(std::move(parts));
    }

    // AND binds tighter than OR: "a OR b AND c" becomes Or[a, And[b, c]].
    std::optional<OVPredicate> parseAnd() {
        std::vector<OVPredicate> parts;
        auto first = parseNot();
        if (!first) return std::nullopt;
        parts.push_back(std::move(*first));
        while (isWord("AND") || isSymbol("&&")) {
            if (!advance()) return std::nullopt;
            auto next = parseNot();
            if (!next) return std::nullopt;
            parts.push_back(std::move(*next));
        }
        if (parts.size() == 1) return std::move(parts.front());
        return OVPredicate::andPredicate(std::move(parts));
    }

    // Each NOT costs one level of depth, and "NOT NOT a" stays as two Not nodes; nothing cancels.
    std::optional<OVPredicate> parseNot() {
        if (isWord("NOT") || isSymbol("!")) {
            const Level level{++depth_};
            if (tooDeep(level)) return std::nullopt;
            if (!advance()) return std::nullopt;
            auto inner = parseNot();
            if (!inner) return std::nullopt;
            return OVPredicate::notPredicate(std::move(*inner));
        }
        return parsePrimary();
    }

    // Parentheses only group: the inner tree is returned as is, with no node of their own, yet
    // they still count toward the depth.
    std::optional<OVPredicate> parsePrimary() {
        if (isSymbol("(")) {
            const Level level{++depth_};
            if (tooDeep(level)) return std::nullopt;
            if (!advance()) return std::nullopt;
            auto inner = parseOr();
            if (!inner) return std::nullopt;
            if (!isSymbol(")")) {
                error_ = "missing ')' before " + describe(tok_);
                return std::nullopt;
            }
            if (!advance()) return std::nullopt;
            return inner;
        }
        if (isWord("TRUEPREDICATE") || isWord("FALSEPREDICATE")) {
            const bool value = isWord("TRUEPREDICATE");
            if (!advance()) return std::nullopt;
            return OVPredicate::constant(value);
        }
        return parseComparison();
    }

    // The key must come first and must be a word; a value on the left, as in "5 == a", fails with
    // "expected a key".
    std::optional<OVPredicate> parseComparison() {
        std::string key;
        // A string argument may stand in for the key, but only when it passes isKeyName, so an
        // argument like "name OR x" is refused rather than parsed.
        if (tok_.type == Token::Word && isKeyName(tok_.text)) {
            key = tok_.text;
        } else if (tok_.type == Token::Argument && tok_.value.is_string() &&
                   isKeyName(tok_.value.get<std::string>())) {
            key = tok_.value.get<std::string>();
        } else {
            error_ = "expected a key, found " + describe(tok_);
            return std::nullopt;
        }
        if (!advance()) return std::nullopt;

        using Op = OVPredicate::Operator;
        std::optional<Op> op;
        if (isSymbol("==") || isSymbol("=")) op = Op::EqualTo;
        else if (isSymbol("!=") || isSymbol("<>")) op = Op::NotEqualTo;
        else if (isSymbol("<")) op = Op::LessThan;
        else if (isSymbol("<=") || isSymbol("=<")) op = Op::LessThanOrEqualTo;
        else if (isSymbol(">")) op = Op::GreaterThan;
        else if (isSymbol(">=") || isSymbol("=>")) op = Op::GreaterThanOrEqualTo;
        else if (isWord("IN")) op = Op::In;
        else if (isWord("CONTAINS")) op = Op::Contains;
        else if (isWord("BEGINSWITH")) op = Op::BeginsWith;
        else if (isWord("ENDSWITH")) op = Op::EndsWith;
        else if (isWord("LIKE")) op = Op::Like;
        else if (isWord("MATCHES")) op = Op::Matches;
        if (!op) {
            error_ = "expected an operator after '" + key + "', found " + describe(tok_);
            return std::nullopt;
        }
        if (!advance()) return std::nullopt;

        // Only this top-level value may be a list; list elements are read with allowList false.
        auto value = parseValue(true);
        if (!value) return std::nullopt;
        // IN needs an array, whether from braces or from an array argument. The six comparisons
        // need a primitive that is not binary. The text operators need a string, so "name CONTAINS
        // 5" is refused.
        if (*op == Op::In) {
            if (!value->is_array()) {
                error_ = "IN needs a list";
                return std::nullopt;
            }
        } else if (*op == Op::EqualTo || *op == Op::NotEqualTo || *op == Op::LessThan ||
                   *op == Op::LessThanOrEqualTo || *op == Op::GreaterThan ||
                   *op == Op::GreaterThanOrEqualTo) {
            if (!value->is_primitive() || value->is_binary()) {
                error_ = "cannot compare '" + key + "' with a list";
                return std::nullopt;
            }
        } else if (!value->is_string()) {
            error_ = "'" + key + "' needs a text to compare with";
            return std::nullopt;
        }
        return OVPredicate::comparison(std::move(key), *op, std::move(*value));
    }

    // Every branch leaves tok_ on the value's last token, and the single advance at the end steps
    // past it, past '}' for a list. Elements are read without lists, so {1, {2}} fails. "{}" is an
    // empty list, while "{1,}" fails on '}'. Any other word, such as a second attribute name, is
    // not a value.
    std::optional<plat::Value> parseValue(bool allowList) {
        plat::Value v;
        if (tok_.type == Token::Text) {
            v = tok_.text;
        } else if (tok_.type == Token::Number || tok_.type == Token::Argument) {
            v = tok_.value;
        } else if (isWord("YES") || isWord("TRUE")) {
            v = true;
        } else if (isWord("NO") || isWord("FALSE")) {
            v = false;
        } else if (isWord("NIL") || isWord("NULL")) {
            v = nullptr;
        } else if (allowList && isSymbol("{")) {
            v = plat::Value::array();
            if (!advance()) return std::nullopt;
            if (!isSymbol("}")) {
                for (;;) {
                    auto element = parseValue(false);
                    if (!element) return std::nullopt;
                    v.push_back(std::move(*element));
                    if (isSymbol("}")) break;
                    if (!isSymbol(",")) {
                        error_ = "expected ',' or '}' in a list, found " + describe(tok_);
                        return std::nullopt;
                    }
                    if (!advance()) return std::nullopt;
                }
            }
        } else {
            error_ = "expected a value, found " + describe(tok_);
            return std::nullopt;
        }
        if (!advance()) return std::nullopt;
        return v;
    }

    Lexer lexer_;
    Token tok_;
    std::string error_;
    // The current count of open NOTs and parentheses, kept in step by the Level guards.
    int depth_ = 0;
};

}  // namespace

// With no arguments, a '%' outside quotes fails as unexpected and one inside quotes is plain text.
// error is written only on failure.
std::optional<OVPredicate> OVPredicate::parse(std::string_view text, std::string* error) {
    std::string message;
    auto p = Parser(text, nullptr).run(message);
    if (!p && error) *error = message;
    return p;
}

std::optional<OVPredicate> OVPredicate::parse(std::string_view format,
                                              const std::vector<plat::Value>& args,
                                              std::string* error) {
    std::string message;
    auto p = Parser(format, &args).run(message);
    if (!p && error) *error = message;
    return p;
}
