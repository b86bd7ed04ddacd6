#pragma once
// A model's fields listed once: each row names the member, its key in replies and how the reply's
// value is read, its key in archives, in the saved dictionary (toData) and in the description.
// A key left nullptr keeps the field out of that form. Reading, archiving, saving and describing
// then walk the one table, so no form can miss a field. Fields with rules of their own (defaults
// other than none or 0, links made on demand, nested models) stay hand-written beside the table.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "Classes/Model/Base/TKModelCoding.h"
#include "Classes/Model/Base/TKModelText.h"
#include "orvan-framework/Library/OVExtension.h"
#include "platform/foundation/Archive.h"
#include "platform/foundation/UserDefaultsJournal.h"
#include "platform/foundation/Value.h"

namespace tkmodel {

// How a reply's value becomes the member.
enum class Read : std::uint8_t {
    None,       // not read from replies
    Text,       // the text as sent, a number as its decimal text; absent: none
    Int,        // a number or numeric text; otherwise 0
    Float,      // as Int, narrowed to a float
    Double,     // as Int, as a double
    Bool,       // a number or "YES"/"true"/digits text; otherwise false
    IntOfText,  // a text (or a number's text) read as an integer; absent: 0
    FloatText,  // a number kept as its "%f" text; absent: "0.000000"
    IntText,    // a number kept as its decimal text; absent: "0"
};

template <class M>
using Member = std::variant<std::optional<std::string> M::*, std::int32_t M::*, float M::*, double M::*, bool M::*>;

template <class M>
struct Field {
    Member<M> member;
    const char* json = nullptr;  // key in replies
    Read read = Read::None;
    const char* archive = nullptr;  // key in archives
    const char* data = nullptr;     // key of the saved dictionary
    const char* label = nullptr;    // name in the description
    // A text shown through its getter (made on first use) when archived, saved or described.
    const std::optional<std::string>& (M::*shown)() const = nullptr;
};

template <class M>
using Fields = std::span<const Field<M>>;

namespace detail {

inline std::optional<std::string> readText(const plat::Value& json, const char* key, Read read) {
    switch (read) {
        case Read::FloatText: return fmtF(doubleValueForKey(json, key, 0));
        case Read::IntText: return std::to_string(intValueForKey(json, key, 0));
        default: return stringValueForKey(json, key, std::nullopt, 2);
    }
}

inline std::int32_t readInt(const plat::Value& json, const char* key, Read read) {
    if (read == Read::IntOfText) {
        const std::optional<std::string> text = stringValueForKey(json, key, std::nullopt, 2);
        return text ? textIntValue(*text) : 0;
    }
    return intValueForKey(json, key, 0);
}

template <class M>
const std::optional<std::string>& textOf(const M& m, const Field<M>& f, std::optional<std::string> M::*p) {
    return f.shown ? (m.*f.shown)() : m.*p;
}

}  // namespace detail

template <class M>
void readFields(M& m, const plat::Value& json, Fields<M> fields) {
    for (const Field<M>& f : fields) {
        if (!f.json || f.read == Read::None) continue;
        std::visit(
            [&](auto p) {
                using T = std::remove_cvref_t<decltype(m.*p)>;
                if constexpr (std::is_same_v<T, std::optional<std::string>>) m.*p = detail::readText(json, f.json, f.read);
                if constexpr (std::is_same_v<T, std::int32_t>) m.*p = detail::readInt(json, f.json, f.read);
                if constexpr (std::is_same_v<T, float>) m.*p = floatValueForKey(json, f.json, 0);
                if constexpr (std::is_same_v<T, double>) m.*p = doubleValueForKey(json, f.json, 0);
                if constexpr (std::is_same_v<T, bool>) m.*p = boolValueForKey(json, f.json, false);
            },
            f.member);
    }
}

// The saved dictionary read back: each saved field by the plain rule of its kind.
template <class M>
void readSavedFields(M& m, const plat::Value& dict, Fields<M> fields) {
    for (const Field<M>& f : fields) {
        if (!f.data) continue;
        std::visit(
            [&](auto p) {
                using T = std::remove_cvref_t<decltype(m.*p)>;
                if constexpr (std::is_same_v<T, std::optional<std::string>>)
                    m.*p = stringValueForKey(dict, f.data, std::nullopt, 2);
                if constexpr (std::is_same_v<T, std::int32_t>) m.*p = intValueForKey(dict, f.data, 0);
                if constexpr (std::is_same_v<T, float>) m.*p = floatValueForKey(dict, f.data, 0);
                if constexpr (std::is_same_v<T, double>) m.*p = doubleValueForKey(dict, f.data, 0);
                if constexpr (std::is_same_v<T, bool>) m.*p = boolValueForKey(dict, f.data, false);
            },
            f.member);
    }
}

template <class M>
void encodeFields(const M& m, plat::Coder& coder, Fields<M> fields) {
    for (const Field<M>& f : fields) {
        if (!f.archive) continue;
        std::visit(
            [&](auto p) {
                using T = std::remove_cvref_t<decltype(m.*p)>;
                if constexpr (std::is_same_v<T, std::optional<std::string>>)
                    coder.encode(f.archive, textValue(detail::textOf(m, f, p)));
                else if constexpr (std::is_same_v<T, float>)
                    coder.encode(f.archive, static_cast<double>(m.*p));
                else
                    coder.encode(f.archive, m.*p);
            },
            f.member);
    }
}

template <class M>
void decodeFields(M& m, const plat::Coder& coder, Fields<M> fields) {
    for (const Field<M>& f : fields) {
        if (!f.archive) continue;
        std::visit(
            [&](auto p) {
                using T = std::remove_cvref_t<decltype(m.*p)>;
                if constexpr (std::is_same_v<T, std::optional<std::string>>) m.*p = coder.decodeString(f.archive);
                if constexpr (std::is_same_v<T, std::int32_t>) m.*p = int32Of(coder.decodeInt(f.archive));
                if constexpr (std::is_same_v<T, float>) m.*p = narrow(coder.decodeDouble(f.archive));
                if constexpr (std::is_same_v<T, double>) m.*p = coder.decodeDouble(f.archive);
                if constexpr (std::is_same_v<T, bool>) m.*p = coder.decodeInt(f.archive) != 0;
            },
            f.member);
    }
}

// Texts only when present; numbers as texts ("%f" for fractions), as the server sends them.
// As safeSetValue() stores them, each value made once and moved in: a saved list makes
// thousands of these dictionaries at a time.
template <class M, class Fn>
void savedField(const M& m, const Field<M>& f, Fn&& fn) {
    std::visit(
        [&](auto p) {
            using T = std::remove_cvref_t<decltype(m.*p)>;
            if constexpr (std::is_same_v<T, std::optional<std::string>>) {
                if (const auto& text = detail::textOf(m, f, p)) fn(*text);
            } else if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>) {
                fn(fmtF(m.*p));
            } else {
                fn(std::to_string(m.*p));
            }
        },
        f.member);
}

template <class M>
void saveFields(const M& m, plat::Value& dict, Fields<M> fields) {
    if (dict.is_null()) dict = plat::Value::object();
    if (!dict.is_object()) return;
    auto& entries = dict.get_ref<plat::Value::object_t&>();
    for (const Field<M>& f : fields) {
        if (!f.data) continue;
        savedField(m, f, [&](auto&& text) { entries.insert_or_assign(f.data, plat::Value(std::forward<decltype(text)>(text))); });
    }
}

// The same dictionary written through an encoder, no Value made: its keys in the order a
// dictionary holds them (sorted once per table), so the encoder has nothing to mend.
template <class M>
void encodeSavedFields(const M& m, plat::journal::Encoder& out, Fields<M> fields) {
    // Each saved field's place in the table and its key, in key order.
    static const std::pair<const Field<M>*, std::vector<std::pair<std::size_t, std::string_view>>> sorted = [&] {
        std::vector<std::pair<std::size_t, std::string_view>> order;
        for (std::size_t i = 0; i < fields.size(); ++i)
            if (fields[i].data) order.emplace_back(i, fields[i].data);
        std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
        return std::pair(fields.data(), std::move(order));
    }();
    out.beginDictionary();
    const auto one = [&](const Field<M>& f, std::string_view key) {
        savedField(m, f, [&](const std::string& text) {
            out.key(key);
            out.text(text);
        });
    };
    if (sorted.first == fields.data()) {
        for (const auto& [i, key] : sorted.second) one(fields[i], key);
    } else {
        // Another table than the first: the encoder puts its keys in order.
        for (const Field<M>& f : fields)
            if (f.data) one(f, f.data);
    }
    out.endDictionary();
}

// "label=value" of each described field, joined by commas; "(null)" for an absent text.
template <class M>
std::string describeFields(const M& m, Fields<M> fields) {
    std::string out;
    for (const Field<M>& f : fields) {
        if (!f.label) continue;
        if (!out.empty()) out += ',';
        out += f.label;
        out += '=';
        std::visit(
            [&](auto p) {
                using T = std::remove_cvref_t<decltype(m.*p)>;
                if constexpr (std::is_same_v<T, std::optional<std::string>>)
                    out += obj(detail::textOf(m, f, p));
                else if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>)
                    out += fmtF(m.*p);
                else
                    out += std::to_string(m.*p);
            },
            f.member);
    }
    return out;
}

}  // namespace tkmodel
