#pragma once
// One record of the store. A record class derives from it and names its entity:
//
//   class TAdrInvite : public OVManagedObject {
//   public:
//       static constexpr std::string_view kEntityName = "TAdrInvite";
//       std::optional<std::string> name() const { return textValue("name"); }
//       void setName(const std::optional<std::string>& v) { setTextValue("name", v); }
//   };
//
// Records are made by a context (insertion or fetch); one record stands for one row per
// context. Used on the context's thread.
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "platform/foundation/Value.h"

class OVEntityDescription;
class OVManagedObjectContext;
class OVManagedObjectModel;

class OVManagedObject : public std::enable_shared_from_this<OVManagedObject> {
public:
    OVManagedObject() = default;
    virtual ~OVManagedObject() = default;
    OVManagedObject(const OVManagedObject&) = delete;
    OVManagedObject& operator=(const OVManagedObject&) = delete;

    // Empty before a context has made the record.
    std::string entityName() const;
    const OVEntityDescription* entity() const { return entity_; }
    // The context the record lives in; null once it has been deleted and saved.
    std::shared_ptr<OVManagedObjectContext> managedObjectContext() const { return context_.lock(); }

    // Null for a missing value or a key the entity does not have.
    plat::Value valueForKey(const std::string& key) const;
    // False (and nothing changes) for a key the entity does not have or a value of another
    // type than the attribute's; null clears the value. Numbers are taken for booleans.
    bool setValueForKey(const std::string& key, const plat::Value& value);

    bool isInserted() const { return state_ == State::Inserted; }
    bool isDeleted() const { return state_ == State::Deleted; }
    bool hasChanges() const;

    // "<TAdrInvite: 0x...>", without the record's values.
    std::string description() const;

protected:
    std::optional<std::string> textValue(const std::string& key) const;
    std::optional<bool> boolValue(const std::string& key) const;
    std::optional<std::int64_t> integerValue(const std::string& key) const;
    std::optional<double> doubleValue(const std::string& key) const;
    void setTextValue(const std::string& key, const std::optional<std::string>& v);
    void setBoolValue(const std::string& key, std::optional<bool> v);
    void setIntegerValue(const std::string& key, std::optional<std::int64_t> v);
    void setDoubleValue(const std::string& key, std::optional<double> v);

private:
    friend class OVManagedObjectContext;
    enum class State { Unattached, Inserted, Saved, Deleted };

    std::shared_ptr<const OVManagedObjectModel> model_;  // keeps entity_ alive
    const OVEntityDescription* entity_ = nullptr;
    std::weak_ptr<OVManagedObjectContext> context_;
    State state_ = State::Unattached;
    std::int64_t primaryKey_ = 0;
    plat::Value values_ = plat::Value::object();
    std::set<std::string> changedKeys_;  // saved records: the values not yet written
};
