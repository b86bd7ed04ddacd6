#pragma once
// The data model of the record store: its entities and their attributes, read from a model
// file of the bundle ("<name>.momd", a property list):
//
//   { "entities": { "TAdrInvite": { "name": "string", "phone": "string", "status": "boolean" } } }
//
// Attribute types: "string", "integer", "double", "boolean".
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"

enum class OVAttributeType { String, Integer, Double, Boolean };

struct OVAttributeDescription {
    std::string name;
    OVAttributeType type = OVAttributeType::String;
};

class OVEntityDescription {
public:
    OVEntityDescription(std::string name, std::vector<OVAttributeDescription> attributes);

    const std::string& name() const { return name_; }
    // In the order of their names.
    const std::vector<OVAttributeDescription>& attributes() const { return attributes_; }
    const OVAttributeDescription* attribute(const std::string& name) const;

private:
    std::string name_;
    std::vector<OVAttributeDescription> attributes_;
};

class OVManagedObjectModel {
public:
    // nullptr when the file is missing or not a model (error tells why).
    static std::shared_ptr<const OVManagedObjectModel> load(const std::string& path,
                                                            std::string* error = nullptr);
    static std::shared_ptr<const OVManagedObjectModel> fromValue(const plat::Value& model,
                                                                 std::string* error = nullptr);

    const OVEntityDescription* entity(const std::string& name) const;
    // In the order of their names.
    const std::vector<OVEntityDescription>& entities() const { return entities_; }

private:
    explicit OVManagedObjectModel(std::vector<OVEntityDescription> entities);
    std::vector<OVEntityDescription> entities_;
};

// The column kept beside the attributes: the record's key in its table.
inline constexpr const char* kOVPrimaryKeyColumn = "Z_PK";
