#pragma once
// Shared bits of the item models: reading a reply's texts and nested objects, archiving nested
// models, and the "%@" of an object and of a list. Texts of fields: Base/TKModelText.h.
#include <cfloat>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "orvan-framework/Library/OVExtension.h"
#include "platform/foundation/Archive.h"
#include "platform/foundation/Value.h"

namespace tkmodel {

// The text as sent (a number as its decimal text, no trimming); absent by default.
inline std::optional<std::string> rawText(const plat::Value& json, const std::string& key) {
    return stringValueForKey(json, key, std::nullopt, 2);
}

// The object under the key, or the JSON null (which every model parses to nothing); a
// reference into json, never a copy.
inline const plat::Value& object(const plat::Value& json, const std::string& key) {
    static const plat::Value kNone;
    const plat::Value* found = dictionaryValueForKey(json, key);
    return found ? *found : kNone;
}
const plat::Value& object(const plat::Value&& json, const std::string& key) = delete;

// A nested model archived under the key; nothing when the model is absent.
template <class Model>
void encodeNested(plat::Coder& coder, const std::string& key, const std::shared_ptr<Model>& model) {
    if (!model) return;
    plat::Coder nested;
    model->encodeWithCoder(nested);
    coder.encodeObject(key, nested);
}

template <class Model>
std::shared_ptr<Model> decodeNested(const plat::Coder& coder, const std::string& key) {
    auto nested = coder.decodeObject(key);
    return nested ? Model::initWithCoder(*nested) : nullptr;
}

// An absent text as nothing, so an archive leaves its key out.
inline plat::Value textValue(const std::optional<std::string>& v) {
    return v ? plat::Value(*v) : plat::Value();
}

// A decoded double as a float; values past the float range become infinite, not undefined.
inline float narrow(double d) {
    if (d > FLT_MAX) return std::numeric_limits<float>::infinity();
    if (d < -FLT_MAX) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(d);
}

// A decoded integer as a 32-bit one (wraps like the platform's narrowing).
inline std::int32_t int32Of(long long v) { return static_cast<std::int32_t>(v); }

// An object's own text: its class and identity.
inline std::string objectText(const std::string& className, const void* self) {
    return fmt::format("<{}: {}>", className, self);
}

// A list printed one entry a line, each entry by its description ("(\n)" when empty).
template <class T>
std::string listText(const std::vector<std::shared_ptr<T>>& list) {
    std::string out = "(";
    for (std::size_t i = 0; i < list.size(); ++i) {
        out += i ? ",\n    " : "\n    ";
        out += list[i] ? list[i]->description() : std::string("(null)");
    }
    return out + "\n)";
}

}  // namespace tkmodel
