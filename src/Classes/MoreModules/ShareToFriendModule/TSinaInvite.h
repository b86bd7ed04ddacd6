/*
 * A stored record of entity "TSinaInvite" with the optional fields link_name, name and status.
 * Each getter and setter pair reads or writes one field by its key through the base object's text
 * or bool storage, so every value goes in and out as an optional.
 */
#pragma once
// Declared in the data model beside the address-book invitations; nothing writes it yet.
#include <optional>
#include <string>
#include <string_view>

#include "orvan-framework/Library/OVManagedObject.h"

class TSinaInvite : public OVManagedObject {
public:
    static constexpr std::string_view kEntityName = "TSinaInvite";

    std::optional<std::string> link_name() const { return textValue("link_name"); }
    void setLink_name(const std::optional<std::string>& v) { setTextValue("link_name", v); }
    std::optional<std::string> name() const { return textValue("name"); }
    void setName(const std::optional<std::string>& v) { setTextValue("name", v); }
    std::optional<bool> status() const { return boolValue("status"); }
    void setStatus(std::optional<bool> v) { setBoolValue("status", v); }
};
