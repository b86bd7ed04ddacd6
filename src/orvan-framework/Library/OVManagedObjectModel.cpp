/*
 * Builds a read-only data model from a property-list value. `load` reads the file and hands the
 * parsed value to `fromValue`. `fromValue` requires every entity and attribute name to be an
 * identifier and every attribute type to be one of four type words, and stops with a message at
 * the first problem. The finished model is shared as const, and `entity` and `attribute` find
 * names by a linear scan for an exact, case-sensitive match.
 */
#include "orvan-framework/Library/OVManagedObjectModel.h"

#include <cctype>
#include <utility>

#include "platform/foundation/PropertyList.h"

namespace {

// Entity and attribute names become table and column names: plain identifiers only.
bool isIdentifier(const std::string& s) {
    // The first character must be a letter or underscore, so "_tmp" passes and "9lives" fails. An
    // empty name fails before `s[0]` is read.
    if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
    for (char c : s)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
    // Rejecting the key column's own name keeps an attribute from colliding with the key column
    // the store creates in every table, and so the key can never be named as an attribute.
    return s != kOVPrimaryKeyColumn;
}

// Returns nullopt for a non-string value or an unknown word, which `fromValue` turns into an
// error. Matching is exact, so "String" or "int" are rejected.
std::optional<OVAttributeType> typeNamed(const plat::Value& v) {
    if (!v.is_string()) return std::nullopt;
    const auto& t = v.get_ref<const std::string&>();
    if (t == "string") return OVAttributeType::String;
    if (t == "integer") return OVAttributeType::Integer;
    if (t == "double") return OVAttributeType::Double;
    if (t == "boolean") return OVAttributeType::Boolean;
    return std::nullopt;
}

}  // namespace

OVEntityDescription::OVEntityDescription(std::string name, std::vector<OVAttributeDescription> attributes)
    : name_(std::move(name)), attributes_(std::move(attributes)) {}

// Returns a pointer into `attributes_`, which stays valid only while this entity exists unchanged.
// Returns nullptr when no attribute has that name.
const OVAttributeDescription* OVEntityDescription::attribute(const std::string& name) const {
    for (const auto& a : attributes_)
        if (a.name == name) return &a;
    return nullptr;
}

OVManagedObjectModel::OVManagedObjectModel(std::vector<OVEntityDescription> entities)
    : entities_(std::move(entities)) {}

std::shared_ptr<const OVManagedObjectModel> OVManagedObjectModel::load(const std::string& path,
                                                                       std::string* error) {
    auto v = plat::plist::readFile(path);
    if (!v) {
        if (error) *error = "cannot read the model file " + path;
        return nullptr;
    }
    return fromValue(*v, error);
}

std::shared_ptr<const OVManagedObjectModel> OVManagedObjectModel::fromValue(const plat::Value& model,
                                                                            std::string* error) {
    // Writes the reason only when the caller passed an error slot, and always yields nullptr.
    auto fail = [&](std::string why) -> std::shared_ptr<const OVManagedObjectModel> {
        if (error) *error = std::move(why);
        return nullptr;
    };
    if (!model.is_object() || !model.contains("entities") || !model["entities"].is_object())
        return fail("the model has no entities");
    std::vector<OVEntityDescription> entities;
    // An entity whose attributes are an empty object passes and gets a table holding only the key
    // column.
    for (const auto& [name, attrs] : model["entities"].items()) {
        if (!isIdentifier(name)) return fail("bad entity name '" + name + "'");
        if (!attrs.is_object()) return fail("entity " + name + " has no attributes");
        std::vector<OVAttributeDescription> attributes;
        for (const auto& [attr, type] : attrs.items()) {
            if (!isIdentifier(attr)) return fail("bad attribute name '" + attr + "' in " + name);
            auto t = typeNamed(type);
            if (!t) return fail("attribute " + name + "." + attr + " has an unknown type");
            attributes.push_back({attr, *t});
        }
        entities.emplace_back(name, std::move(attributes));
    }
    // The constructor is private, so the object is made with `new` here rather than through
    // `make_shared`.
    return std::shared_ptr<const OVManagedObjectModel>(new OVManagedObjectModel(std::move(entities)));
}

// Linear scan with an exact match. Returns nullptr for an unknown name, which `fetch` and `save`
// report as an invalid query.
const OVEntityDescription* OVManagedObjectModel::entity(const std::string& name) const {
    for (const auto& e : entities_)
        if (e.name() == name) return &e;
    return nullptr;
}
