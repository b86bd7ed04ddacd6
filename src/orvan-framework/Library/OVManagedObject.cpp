/*
 * Holds a record's attribute values in one object-valued plat::Value keyed by attribute name, and
 * checks each write against the type the entity gives that attribute. setValueForKey converts or
 * rejects the value, does nothing for a write that changes nothing, and for a saved record notes
 * the key as changed and tells the context, which queues the record for the next save. The typed
 * getters and setters are thin wrappers over valueForKey and setValueForKey that also convert
 * between numbers and booleans.
 */
#include "orvan-framework/Library/OVManagedObject.h"

#include <fmt/format.h>

#include "orvan-framework/Library/OVManagedObjectContext.h"
#include "orvan-framework/Library/OVManagedObjectModel.h"

std::string OVManagedObject::entityName() const { return entity_ ? entity_->name() : std::string(); }

plat::Value OVManagedObject::valueForKey(const std::string& key) const {
    auto it = values_.find(key);
    return it == values_.end() ? plat::Value() : *it;
}

bool OVManagedObject::setValueForKey(const std::string& key, const plat::Value& value) {
    if (!entity_) return false;
    const OVAttributeDescription* attr = entity_->attribute(key);
    if (!attr) return false;
    plat::Value v;
    // A null value skips the type checks and leaves v null, so the stored value is cleared.
    if (!value.is_null()) {
        switch (attr->type) {
            case OVAttributeType::String:
                if (!value.is_string()) return false;
                v = value;
                break;
            case OVAttributeType::Boolean:
                // Any number is taken for a boolean: 2.5 becomes true, 0 becomes false.
                if (value.is_boolean()) v = value;
                else if (value.is_number()) v = value.get<double>() != 0;
                else return false;
                break;
            case OVAttributeType::Integer:
                // true becomes 1, while a fractional number such as 1.5 is rejected rather than
                // rounded.
                if (value.is_boolean()) v = static_cast<std::int64_t>(value.get<bool>());
                else if (value.is_number_integer()) v = value;
                else return false;
                break;
            case OVAttributeType::Double:
                if (!value.is_number()) return false;
                // Integers are stored as doubles, so 3 becomes 3.0.
                v = value.get<double>();
                break;
        }
    }
    // Writing an equal value returns true without marking the key, so the record is not queued for
    // saving.
    if (valueForKey(key) == v) return true;
    values_[key] = std::move(v);
    // Only saved records track single keys: an inserted record sends all its values at save, and
    // other states track nothing.
    if (state_ == State::Saved) {
        changedKeys_.insert(key);
        if (auto ctx = context_.lock()) ctx->objectDidChange(shared_from_this());
    }
    return true;
}

bool OVManagedObject::hasChanges() const {
    return state_ == State::Inserted || state_ == State::Deleted || !changedKeys_.empty();
}

std::string OVManagedObject::description() const {
    return fmt::format("<{}: {}>", entity_ ? entity_->name() : "OVManagedObject",
                       static_cast<const void*>(this));
}

std::optional<std::string> OVManagedObject::textValue(const std::string& key) const {
    auto v = valueForKey(key);
    if (!v.is_string()) return std::nullopt;
    return v.get<std::string>();
}

std::optional<bool> OVManagedObject::boolValue(const std::string& key) const {
    auto v = valueForKey(key);
    if (v.is_boolean()) return v.get<bool>();
    // Mirrors the setter's rule: any nonzero number reads as true.
    if (v.is_number()) return v.get<double>() != 0;
    return std::nullopt;
}

std::optional<std::int64_t> OVManagedObject::integerValue(const std::string& key) const {
    auto v = valueForKey(key);
    if (v.is_number_integer()) return v.get<std::int64_t>();
    // A stored double such as 2.0 yields nullopt here, since only integers and booleans count.
    if (v.is_boolean()) return v.get<bool>() ? 1 : 0;
    return std::nullopt;
}

std::optional<double> OVManagedObject::doubleValue(const std::string& key) const {
    auto v = valueForKey(key);
    if (!v.is_number()) return std::nullopt;
    return v.get<double>();
}

void OVManagedObject::setTextValue(const std::string& key, const std::optional<std::string>& v) {
    setValueForKey(key, v ? plat::Value(*v) : plat::Value());
}

void OVManagedObject::setBoolValue(const std::string& key, std::optional<bool> v) {
    setValueForKey(key, v ? plat::Value(*v) : plat::Value());
}

void OVManagedObject::setIntegerValue(const std::string& key, std::optional<std::int64_t> v) {
    setValueForKey(key, v ? plat::Value(*v) : plat::Value());
}

void OVManagedObject::setDoubleValue(const std::string& key, std::optional<double> v) {
    setValueForKey(key, v ? plat::Value(*v) : plat::Value());
}
