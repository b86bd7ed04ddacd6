#pragma once
// The JSON library's own parser, bounded in nesting as the client's reader is, and an exact
// comparison of two values (kinds too: 1, 1u and 1.0 differ). Tests and the fuzz target hold
// the client's reader to what the library accepts and builds.
#include <cstddef>
#include <cstring>
#include <optional>
#include <string_view>

#include "platform/foundation/Value.h"

namespace tuka::test {

class BoundedDocument : public nlohmann::detail::json_sax_dom_parser<plat::Value> {
    using Base = nlohmann::detail::json_sax_dom_parser<plat::Value>;

public:
    BoundedDocument(plat::Value& root, std::size_t maxDepth) : Base(root, /*allow_exceptions=*/false), maxDepth_(maxDepth) {}

    bool start_object(std::size_t elements) { return enter() && Base::start_object(elements); }
    bool end_object() { --depth_; return Base::end_object(); }
    bool start_array(std::size_t elements) { return enter() && Base::start_array(elements); }
    bool end_array() { --depth_; return Base::end_array(); }

private:
    bool enter() { return ++depth_ <= maxDepth_; }

    std::size_t maxDepth_;
    std::size_t depth_ = 0;
};

inline std::optional<plat::Value> libraryParse(std::string_view text, std::size_t maxDepth = plat::kMaxJsonDepth) {
    try {
        plat::Value v;
        BoundedDocument document(v, maxDepth);
        const bool ok = plat::Value::sax_parse(text.begin(), text.end(), &document,
                                               nlohmann::detail::input_format_t::json, /*strict=*/true);
        if (!ok || document.is_errored()) return std::nullopt;
        return v;
    } catch (...) {
        return std::nullopt;
    }
}

// Same kinds, same texts, the same bits of every double (so -0.0 and 0.0 differ).
inline bool sameValue(const plat::Value& a, const plat::Value& b) {
    if (a.type() != b.type()) return false;
    switch (a.type()) {
        case plat::Value::value_t::object: {
            const auto& x = a.get_ref<const plat::Value::object_t&>();
            const auto& y = b.get_ref<const plat::Value::object_t&>();
            if (x.size() != y.size()) return false;
            for (auto i = x.begin(), j = y.begin(); i != x.end(); ++i, ++j)
                if (i->first != j->first || !sameValue(i->second, j->second)) return false;
            return true;
        }
        case plat::Value::value_t::array: {
            const auto& x = a.get_ref<const plat::Value::array_t&>();
            const auto& y = b.get_ref<const plat::Value::array_t&>();
            if (x.size() != y.size()) return false;
            for (std::size_t i = 0; i < x.size(); ++i)
                if (!sameValue(x[i], y[i])) return false;
            return true;
        }
        case plat::Value::value_t::number_float: {
            const double x = a.get<double>(), y = b.get<double>();
            return std::memcmp(&x, &y, sizeof x) == 0;
        }
        default:
            return a == b;
    }
}

}  // namespace tuka::test
