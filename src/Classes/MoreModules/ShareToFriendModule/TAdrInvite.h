#pragma once
// A contact invited from the address book: one record per name and number invited.
#include <optional>
#include <string>
#include <string_view>

#include "orvan-framework/Library/OVManagedObject.h"

class TAdrInvite : public OVManagedObject {
public:
    static constexpr std::string_view kEntityName = "TAdrInvite";

    std::optional<std::string> name() const { return textValue("name"); }
    void setName(const std::optional<std::string>& v) { setTextValue("name", v); }
    std::optional<std::string> phone() const { return textValue("phone"); }
    void setPhone(const std::optional<std::string>& v) { setTextValue("phone", v); }
    std::optional<bool> status() const { return boolValue("status"); }
    void setStatus(std::optional<bool> v) { setBoolValue("status", v); }
};
