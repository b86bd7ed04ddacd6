#pragma once
// A fetch condition: comparisons of an attribute with a value, joined by AND, OR and NOT.
// A condition keeps its values as values; the store binds them as query parameters, so no
// value ever becomes part of a query's text.
//
//   OVPredicate::comparison("phone", OVPredicate::Operator::BeginsWith, "138");
//   OVPredicate::parse("name == 'O\\'Brien' AND status == YES");
//   OVPredicate::parse("name = '%@' AND phone = '%@'", {name, phone});  // values kept apart
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Value.h"

class OVPredicate {
public:
    enum class Kind { Comparison, And, Or, Not, Constant };
    enum class Operator {
        EqualTo,
        NotEqualTo,
        LessThan,
        LessThanOrEqualTo,
        GreaterThan,
        GreaterThanOrEqualTo,
        In,          // the value is a list
        Contains,    // texts, case-sensitive
        BeginsWith,
        EndsWith,
        Like,        // "*" any run of characters, "?" one character
        Matches,     // the whole text matches the regular expression
    };

    // Each level of nesting costs stack here and in the query it becomes, whose parser takes
    // about 26 levels of "(a OR (b AND (...". The store refuses condition trees deeper than
    // kMaxLevels (AND, OR and NOT one inside another), however they were built; the text form
    // takes at most kMaxNesting NOTs and parentheses one inside another, which keeps what it
    // reads within kMaxLevels (AND and OR add up to two levels per parenthesis).
    static constexpr int kMaxLevels = 24;
    static constexpr int kMaxNesting = (kMaxLevels - 2) / 2;

    static OVPredicate comparison(std::string key, Operator op, plat::Value value);
    static OVPredicate andPredicate(std::vector<OVPredicate> parts);  // none: true
    static OVPredicate orPredicate(std::vector<OVPredicate> parts);   // none: false
    static OVPredicate notPredicate(OVPredicate part);
    static OVPredicate constant(bool value);

    // The text form. Keys are attribute names; values are quoted texts ('...' or "...", a
    // backslash escapes the next character), numbers, YES/TRUE, NO/FALSE, NIL/NULL, or lists
    // {a, b}. Operators: == = != <> < <= > >= IN CONTAINS BEGINSWITH ENDSWITH LIKE MATCHES;
    // AND/&&, OR/||, NOT/!, parentheses, TRUEPREDICATE, FALSEPREDICATE. A comparison always
    // has its key on the left. nullopt when the text is not a condition or nests deeper than
    // kMaxNesting (error tells why).
    static std::optional<OVPredicate> parse(std::string_view text, std::string* error = nullptr);

    // The text form with "%@" placeholders filled from args in order, the way a format
    // fills them, except that an argument is never read as condition text: inside quotes
    // ('%@') it becomes the quoted text as it is; in place of a key it must be an attribute
    // name; in place of a value it is that value. "%%" is a percent sign inside quotes.
    static std::optional<OVPredicate> parse(std::string_view format,
                                            const std::vector<plat::Value>& args,
                                            std::string* error = nullptr);

    Kind kind() const;
    // Comparison.
    const std::string& key() const;
    Operator op() const;
    const plat::Value& value() const;
    // And, Or (the parts), Not (one part).
    const std::vector<OVPredicate>& subpredicates() const;
    // Constant.
    bool constantValue() const;

private:
    struct Node;
    explicit OVPredicate(std::shared_ptr<const Node> node);
    std::shared_ptr<const Node> node_;
};
